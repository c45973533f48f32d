/*
 * Folder operations built on POSIX calls. Numbered folders are claimed with mkdir one number at a
 * time. Deletion refuses links, non-folders and protected folders, then empties each level through
 * open folder descriptors, depth first, and removes the emptied root last. Internal steps return 0
 * or an errno value, which only DeleteFolder turns into text.
 */
#include "files/folder.h"

#include "files/DiskProc.h"
#include "files/Paths.h"
#include "files/PosixIo.h"
#include "platform/Services.h"
#include "util/StrProc.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folder {

using FileProc::detail::errorDescription;
using FileProc::detail::Fd;
using FileProc::detail::nativePath;

namespace {

// Folders whose loss would take the work roots or the user's data with them.
QStringList protectedFolders()
{
    // Recomputed on each call; folders that do not exist drop out below because their canonical
    // path is empty.
    QStringList folders{QStringLiteral("/"), DiskProc::FallbackRoot(), QDir::homePath()};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        folders << runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        folders << cache + QStringLiteral("/sealpost");
    QStringList canonical;
    for (const QString &f : folders) {
        const QString c = QFileInfo(f).canonicalFilePath();
        if (!c.isEmpty())
            canonical << c;
    }
    return canonical;
}

bool isOrHoldsProtectedFolder(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    // The trailing '/' keeps "/home/a" from matching "/home/ab", and canonical "/" already ends in
    // '/', so the root holds every protected folder; e.g. path "/home" gives "/home/", which a
    // protected "/home/user" starts with.
    const QString prefix = canonical.endsWith(QLatin1Char('/')) ? canonical
                                                                 : canonical + QLatin1Char('/');
    for (const QString &p : protectedFolders()) {
        if (p == canonical || p.startsWith(prefix))
            return true;
    }
    return false;
}

// Names in an open folder, without "." and "..". 0 or an errno value.
int listNames(int dirFd, QList<QByteArray> &names)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // handed over and the caller's dirFd stays open.
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return errno;
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        const int error = errno;
        ::close(copy);
        return error;
    }
    ::rewinddir(dir);
    // rewinddir is needed because the duplicate shares its read position with dirFd; errno is
    // cleared before each readdir because a null result means either the end or an error.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

// Deletes everything inside the open folder, without following links.
// 0 or the errno value of the first failure.
int removeContents(int dirFd, bool force)
{
    // All names are read before anything is removed, so the folder is not changed while it is
    // being listed.
    QList<QByteArray> names;
    if (const int error = listNames(dirFd, names))
        return error;
    for (const QByteArray &name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A name that vanished since the listing is skipped, as are ENOENT failures of
            // unlinkat below.
            if (errno == ENOENT)
                continue;
            return errno;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW with O_DIRECTORY makes the open fail if the name has become a link or a
            // non-folder since fstatat.
            Fd sub(::openat(dirFd, name.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.valid())
                return errno;
            // One recursion level per subfolder; the first failure anywhere stops the whole
            // deletion, and whatever was already removed stays removed.
            if (const int error = removeContents(sub.get(), force))
                return error;
            sub.close();
            if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                return errno;
        } else {
            // Without force, a regular file lacking the owner write bit ends the deletion with
            // EACCES; links and other entries are unlinked whatever their mode.
            if (!force && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
                return EACCES;
            if (::unlinkat(dirFd, name.constData(), 0) != 0 && errno != ENOENT)
                return errno;
        }
    }
    return 0;
}

int deleteTree(const QString &path, bool force)
{
    if (path.isEmpty())
        return ENOENT;
    const QByteArray native = nativePath(path);
    struct stat st {};
    // lstat, not stat, so a path that is itself a link is not a folder and gives ENOTDIR below.
    if (::lstat(native.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (isOrHoldsProtectedFolder(path))
        return EPERM;
    Fd dir(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid())
        return errno == ELOOP ? ENOTDIR : errno;
    if (const int error = removeContents(dir.get(), force))
        return error;
    dir.close();
    if (::rmdir(native.constData()) != 0)
        return errno;
    return 0;
}

} // namespace

bool FolderExists(const QString &path)
{
    return TS_common::FolderExists(path);
}

QString BrowseForFolder(QWidget *owner, const QString &prompt, bool newStyle)
{
    Q_UNUSED(newStyle);
    QString chosen = platform::services().folderBrowser->browse(owner, prompt, QString());
    // Anything from the first NUL character on is dropped.
    const qsizetype end = chosen.indexOf(QChar(0));
    if (end >= 0)
        chosen.truncate(end);
    return chosen;
}

QString CreateNumberedFolder(const QString &base, bool trailingSeparator)
{
    QString root = DiskProc::FirstFixedDrive();
    if (root.isEmpty()) {
        root = DiskProc::PrivateFallbackRoot();
        if (root.isEmpty() || !TS_common::FolderExists(root))
            return QString();
    }
    // Example: root "/work" and base "msg" give the candidates "/work/msg001" up to
    // "/work/msg999".
    const QString stem = (root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')) + base;
    for (int n = 1; n <= 999; ++n) {
        const QString candidate = stem + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (FileProc::detail::nameIsTaken(candidate))
            continue;
        // mkdir either creates the folder or fails, so a path returned here was made by this call;
        // mode 0700 limits it to the owner.
        if (::mkdir(nativePath(candidate).constData(), 0700) == 0)
            return trailingSeparator ? candidate + QLatin1Char('/') : candidate;
        // Something appeared under this name meanwhile: it is not ours, so it
        // is left alone and the next number is tried.
        if (errno == EEXIST)
            continue;
        // Any failure other than EEXIST, such as an unwritable root, ends the search at once.
        return QString();
    }
    return QString();
}

bool DeleteFolder(const QString &path, QString &errorText, bool force)
{
    errorText.clear();
    QString folderPath = path;
    StrProc::RemoveTrailingBackslashes(folderPath);
    if (const int error = deleteTree(folderPath, force)) {
        errorText = errorDescription(error);
        return false;
    }
    return true;
}

} // namespace folder
