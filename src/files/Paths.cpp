/*
 * Existence tests that use stat, so links are followed: FolderExists first strips outer spaces
 * from the path, while IsExistingFile takes the path exactly as given.
 */
#include "files/Paths.h"

#include "files/PosixIo.h"

#include <sys/stat.h>

namespace TS_common {

namespace {

// Only the space character is stripped, not tabs or line ends as QString::trimmed would.
QString withoutOuterSpaces(const QString &s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && s.at(last - 1) == QLatin1Char(' '))
        --last;
    return s.mid(first, last - first);
}

} // namespace

bool FolderExists(const QString &path)
{
    const QString trimmed = withoutOuterSpaces(path);
    if (trimmed.isEmpty())
        return false;
    struct stat st {};
    return ::stat(FileProc::detail::nativePath(trimmed).constData(), &st) == 0
           && S_ISDIR(st.st_mode);
}

bool IsExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    // Everything that is not a folder counts, so a device, a FIFO or a socket also gives true.
    return ::stat(FileProc::detail::nativePath(path).constData(), &st) == 0
           && !S_ISDIR(st.st_mode);
}

} // namespace TS_common
