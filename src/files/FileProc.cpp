/*
 * Carries out whole-file reads and writes, deletions, overwrites and temporary-name claims on
 * POSIX descriptors, turning each errno into a description with errorDescription. Two process-wide
 * hooks, the unlink replacement and the fault function, let tests make a deletion fail or make a
 * read, write, name search, buffer allocation or library run fail; both stay null in normal use.
 * The path-based functions open through the detail helpers and close through Fd, while the
 * descriptor-based variants leave the caller's descriptor open. The permission and kind checks
 * made before deleting or overwriting look at the file through descriptors opened without
 * following a link.
 */
#include "files/FileProc.h"

#include "files/DiskProc.h"
#include "files/Paths.h"
#include "files/PosixIo.h"
#include "files/UserFileCheck.h"
#include "libs/fileaux/fileaux.h"
#include "platform/Services.h"
#include "util/StrProc.h"

#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileProc {

using detail::errorDescription;
using detail::Fd;
using detail::nativePath;

namespace {

// Null means the system unlink; a test installs a replacement through detail::SetUnlinkFunction,
// and both RemoveFile and RemoveFileAt consult it.
detail::UnlinkFunction unlinkFunction = nullptr;
// Null means no injected failures; it is consulted through detail::InjectedFault.
detail::FaultFunction faultFunction = nullptr;

int unlinkName(const QByteArray &native)
{
    return unlinkFunction ? unlinkFunction(native.constData()) : ::unlink(native.constData());
}

// Opens (creating when needed) a file for writing; 0 or an errno value.
int openForWriting(const QString &path, bool append, Fd &fd)
{
    // An empty path gets ENOENT, and with it the usual description, without a call to open.
    if (path.isEmpty())
        return ENOENT;
    // O_APPEND keeps the existing bytes, O_TRUNC cuts the file to zero; with O_CREAT and 0666 the
    // final permissions are left to the process umask.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int handle;
    // Retried while a signal interrupts open, so EINTR never reaches the caller as a failure.
    do {
        handle = ::open(nativePath(path).constData(), flags, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return errno;
    // Ownership passes to fd, which closes the handle on each return of the caller.
    fd.reset(handle);
    return 0;
}

// Writes the pieces one after the other into a created or truncated (or
// appended-to) file and closes it; "" or the error's description. A non-zero
// `fault` fails the first write with that error.
QString writePieces(const QString &path, bool append, std::initializer_list<QByteArray> pieces,
                    int fault = 0)
{
    Fd fd;
    if (const int error = openForWriting(path, append, fd))
        return errorDescription(error);
    // The fault is applied after the open, so an injected write failure still leaves the file
    // created and, unless appending, empty.
    if (fault)
        return errorDescription(fault);
    for (const QByteArray &piece : pieces) {
        if (const int error = detail::writeAll(fd.get(), piece))
            return errorDescription(error);
    }
    // The close result is checked because a write error may be reported only when the descriptor
    // is closed; success means the close succeeded too.
    if (const int error = fd.close())
        return errorDescription(error);
    return QString();
}

QString decodeLine(const QByteArray &bytes, bool oneBytePerCharacter)
{
    if (!oneBytePerCharacter) {
        // A stateless decoder judges the line on its own; any invalid sequence sets hasError and
        // the whole line falls back to Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    // Latin-1 maps each byte to one character and cannot fail: the bytes C3 A9 become two
    // characters here, not one.
    return QString::fromLatin1(bytes);
}

// The owner's write permission given back to a read-only regular file. Never
// follows a link: the file is opened without following one and changed
// through its descriptor.
void giveBackWritePermission(const QByteArray &native)
{
    Fd fd(posixio::openNoFollow(native.constData(), O_RDONLY));
    if (!fd.valid())
        return;
    struct stat st {};
    // Only a regular file without owner write permission is changed; the 07777 mask keeps its
    // other permission bits, setuid, setgid and sticky included.
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ::fchmod(fd.get(), (st.st_mode & 07777) | S_IWUSR);
}

} // namespace

namespace detail {
UnlinkFunction SetUnlinkFunction(UnlinkFunction function)
{
    // Swaps the hook and returns the old one so that a test can restore it afterwards.
    const UnlinkFunction previous = unlinkFunction;
    unlinkFunction = function;
    return previous;
}

FaultFunction SetFaultFunction(FaultFunction function)
{
    const FaultFunction previous = faultFunction;
    faultFunction = function;
    return previous;
}

int InjectedFault(Operation operation, const QString &path)
{
    return faultFunction ? faultFunction(operation, path) : 0;
}
} // namespace detail

bool ReadBinaryFile(const QString &path, QByteArray &destination, qint32 maxLength,
                    QString &errorText)
{
    // The error number is collected and then discarded.
    int errorNumber = 0;
    return ReadBinaryFile(path, destination, maxLength, errorText, errorNumber);
}

namespace {

// Both whole-file reads: the first maxLength bytes (all when 0), then, when
// `readOn` is given, there were that many and it says so, on to at most
// extendedLength in all.
bool readBinaryFile(const QString &path, QByteArray &destination, qint32 maxLength,
                    qint32 extendedLength, const std::function<bool(QByteArrayView)> *readOn,
                    QString &errorText, int &errorNumber)
{
    // Every output is reset first, so a failure leaves destination empty and a success carries no
    // stale error.
    errorText.clear();
    errorNumber = 0;
    destination.clear();
    Fd fd;
    qint64 size = 0;
    int error = detail::openForReading(path, fd, size);
    if (!error)
        error = detail::InjectedFault(detail::Operation::Read, path);
    struct stat st {};
    if (!error && ::fstat(fd.get(), &st) != 0)
        error = errno;
    if (!error && S_ISREG(st.st_mode) && size > 0) {
        // count is the smaller of size and a positive maxLength: a 10,000-byte file with maxLength
        // 4,096 reads 4,096 bytes.
        const qint64 count = (maxLength > 0 && maxLength < size) ? maxLength : size;
        error = detail::readUpTo(fd.get(), count, destination);
    } else if (!error) {
        // A pipe or a device tells no length (nor do some files of the
        // system's own file systems): it is read to its end.
        error = detail::readToEnd(fd.get(), maxLength, destination);
    }
    // The second step needs a full first read: with maxLength 4,096, all 4,096 bytes read,
    // extendedLength 8,192 and readOn returning true, up to 4,096 more bytes are read through the
    // same descriptor, so a pipe goes on where it stopped.
    if (!error && readOn && maxLength > 0 && destination.size() == maxLength
        && extendedLength > maxLength && (*readOn)(destination)) {
        QByteArray rest;
        error = detail::readToEnd(fd.get(), qint64(extendedLength) - maxLength, rest);
        destination += rest;
    }
    if (!error)
        error = fd.close();
    // Any error empties destination, so partial data is never handed back.
    if (error) {
        destination.clear();
        errorText = errorDescription(error);
        errorNumber = error;
        return false;
    }
    return true;
}

} // namespace

bool ReadBinaryFile(const QString &path, QByteArray &destination, qint32 maxLength,
                    QString &errorText, int &errorNumber)
{
    // extendedLength 0 and a null readOn turn the second step off.
    return readBinaryFile(path, destination, maxLength, 0, nullptr, errorText, errorNumber);
}

bool ReadBinaryFile(const QString &path, QByteArray &destination, qint32 maxLength,
                    qint32 extendedLength, const std::function<bool(QByteArrayView)> &readOn,
                    QString &errorText)
{
    int errorNumber = 0;
    return readBinaryFile(path, destination, maxLength, extendedLength, &readOn, errorText,
                          errorNumber);
}

QString WriteBinaryFile(const QByteArray &first, const QString &path, const QByteArray &second)
{
    // An empty first piece is refused before the file is opened, so an existing file is not
    // truncated.
    if (first.isEmpty())
        return QStringLiteral("Nothing to write.");
    // The fault is fetched here but applied inside writePieces, only after the open.
    return writePieces(path, false, {first, second},
                       detail::InjectedFault(detail::Operation::Write, path));
}

bool ReadBinaryFile(int fd, const QString &name, QByteArray &destination, QString &errorText)
{
    errorText.clear();
    destination.clear();
    // For a caller-held descriptor there is no open to come first, so the fault is checked before
    // anything else.
    int error = detail::InjectedFault(detail::Operation::Read, name);
    struct stat st {};
    // Rewinds to the start, so a descriptor left at its end by an earlier write is still read
    // whole.
    if (!error && (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_SET) != 0))
        error = errno;
    // Anything but a regular file is refused with EINVAL.
    if (!error && !S_ISREG(st.st_mode))
        error = EINVAL;
    // A size of zero reads nothing and succeeds with an empty destination.
    if (!error && st.st_size > 0)
        error = detail::readUpTo(fd, static_cast<qint64>(st.st_size), destination);
    if (error) {
        destination.clear();
        errorText = errorDescription(error);
        return false;
    }
    return true;
}

QString WriteBinaryFile(const QByteArray &first, int fd, const QString &name,
                        const QByteArray &second)
{
    if (first.isEmpty())
        return QStringLiteral("Nothing to write.");
    // Truncation comes before the fault check, so an injected failure leaves the file empty, as
    // the path-based write does.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return errorDescription(errno);
    if (const int fault = detail::InjectedFault(detail::Operation::Write, name))
        return errorDescription(fault);
    // The descriptor is left open: the caller holds it and closes it.
    for (const QByteArray *piece : {&first, &second}) {
        if (const int error = detail::writeAll(fd, *piece))
            return errorDescription(error);
    }
    return QString();
}

QString ReadTextFileLines(const QString &path, QString &errorText, int &errorNumber,
                          qint32 &lineCount, bool skipEmpty, qint32 maxLines, bool repair,
                          bool cleanUp, bool joinWithSpace, bool joinWithSlash)
{
    errorText.clear();
    errorNumber = 0;
    lineCount = 0;

    // joinWithSpace wins when both join flags are set.
    const QString separator = joinWithSpace   ? QStringLiteral(" ")
                              : joinWithSlash ? QStringLiteral(" / ")
                                              : QStringLiteral("\r\n");
    QString result;
    bool firstLine = true;
    // Returning false from the lambda stops the reading early.
    const int error = detail::forEachLine(path, [&](const QByteArray &raw) {
        QByteArray bytes = raw;
        // Only the file's first line can carry the byte-order mark; a later line starting with
        // those bytes keeps them.
        if (firstLine && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        firstLine = false;
        // A skipped line is not counted, so maxLines counts only the lines used.
        if (skipEmpty && bytes.isEmpty())
            return true;
        ++lineCount;
        // With repair the line is decoded one byte per character, so RepairUtf8Pairs sees each
        // byte as its own character.
        QString line = decodeLine(bytes, repair);
        if (repair) {
            line = StrProc::RepairUtf8Pairs(line);
            // cleanUp has no effect without repair.
            if (cleanUp)
                line = StrProc::PlainTypographicPunctuation(line);
        }
        // While result is still empty, a line replaces it without a separator, so leading empty
        // lines leave nothing behind: the lines "", "" and "a" give "a".
        if (result.isEmpty())
            result = line;
        else
            result += separator + line;
        // With maxLines 3 the reading stops after the third counted line; 0 or less reads to the
        // end.
        return !(maxLines > 0 && lineCount >= maxLines);
    });
    // A failure discards whatever lines were already joined.
    if (error) {
        errorNumber = error;
        errorText = errorDescription(error);
        return QString();
    }
    return result;
}

QString WriteTextFile(const QString &text, const QString &path, bool print, bool append)
{
    QByteArray record = text.toUtf8();
    // Without print the record is wrapped in quotes: ab becomes "ab" followed by CR LF, with any
    // quotes inside the text written as they are.
    if (!print)
        record = '"' + record + '"';
    record += "\r\n";
    return writePieces(path, append, {record});
}

bool FileExists(const QString &path)
{
    return TS_common::IsExistingFile(path);
}

bool RemoveFile(const QString &path, bool clearHidden, bool clearReadOnly, bool clearSystem)
{
    // Hidden and system attributes have no counterpart on this platform.
    Q_UNUSED(clearHidden);
    Q_UNUSED(clearSystem);
    // An empty path, or a name with nothing under it, succeeds at once without any deletion.
    if (path.isEmpty() || !detail::nameIsTaken(path))
        return true;
    const QByteArray native = nativePath(path);
    struct stat st {};
    // lstat does not follow a link, so a link to a folder is deleted as a link and only a real
    // folder is refused.
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    if (clearReadOnly)
        giveBackWritePermission(native);

    // Up to four unlink attempts with 500 ms between them, at most 1.5 s of waiting; a name that
    // vanished meanwhile also counts as success.
    constexpr int tries = 4;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (unlinkName(native) == 0 || !detail::nameIsTaken(path))
            return true;
        if (attempt < tries)
            platform::sleepMs(500);
    }
    return false;
}

bool OverwriteFile(const QString &path, qint16 count, bool clearReadOnly, bool useClusterSize)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = nativePath(path);
    {
        // Looked at and changed through a descriptor that never follows a
        // link, so a link here cannot make its target writable. A file its
        // owner may not read is held by a path descriptor instead, whose mode
        // is changed through its entry under /proc.
        Fd fd(posixio::openNoFollow(native.constData(), O_RDONLY));
        // EACCES on the no-follow open means the file may not be read, not that it is missing;
        // only then is an O_PATH descriptor tried.
        const bool pathOnly = !fd.valid() && errno == EACCES;
        if (pathOnly)
            fd.reset(::open(native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid())
            return false;
        struct stat st {};
        // A failed fstat, or anything but a regular file, stops here before any mode change.
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        if (!(st.st_mode & S_IWUSR)) {
            if (!clearReadOnly)
                return false;
            const mode_t mode = (st.st_mode & 07777) | S_IWUSR;
            // fchmod cannot change the mode through an O_PATH descriptor, so the change goes
            // through /proc/self/fd, which names the very file the descriptor holds.
            const int changed =
                pathOnly ? ::chmod(QByteArray("/proc/self/fd/" + QByteArray::number(fd.get()))
                                       .constData(),
                                   mode)
                         : ::fchmod(fd.get(), mode);
            if (changed != 0)
                return false;
        }
    }
    int32_t clusterFlag = 0;
    int32_t clusterSize = -1;
    if (useClusterSize) {
        double freeBytes = 0;
        // DiskFreeSpace's -1 and -2 results both leave the flag at 0 and the size at -1.
        const qint32 size = DiskProc::DiskFreeSpace(path, freeBytes);
        // Only a cluster size that the file system really reported is passed on.
        if (size > 0) {
            clusterFlag = 1;
            clusterSize = size;
        }
    }
    // overwrite_file is given the path, not the descriptor checked above.
    return overwrite_file(native.constData(), count, clusterFlag, clusterSize) == 0;
}

bool OverwriteFile(int fd, qint16 count)
{
    // No cluster rounding for a descriptor: flag 0 and size -1, as in the path version without
    // useClusterSize.
    return fileaux_overwrite_fd(fd, count, 0, -1) == 0;
}

bool RemoveFileAt(int folderFd, const QString &path)
{
    // Only the last step is used with the folder descriptor: "/w/run/a.tmp" gives "a.tmp", and a
    // path without "/" is taken whole because lastIndexOf gives -1.
    const QByteArray name = nativePath(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    // An empty, "." or ".." name would stand for the folder itself or its parent, so it is
    // refused.
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    constexpr int tries = 4;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        // A test's replacement sees the whole path; the program's own call
        // goes through the folder's descriptor.
        const int removed = unlinkFunction ? unlinkFunction(nativePath(path).constData())
                                           : ::unlinkat(folderFd, name.constData(), 0);
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW looks for the name itself, a dangling link included; only ENOENT
        // counts as gone, and any other fstatat error leads to another try.
        if (removed == 0
            || (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
                && errno == ENOENT))
            return true;
        if (attempt < tries)
            platform::sleepMs(500);
    }
    return false;
}

PathKind KindOfPath(const QString &path, qint64 &size)
{
    // Pipes, devices and sockets fall through to Other, and Unreachable joins Missing.
    const UserFileCheck check = CheckUserFile(path);
    size = check.size;
    switch (check.kind) {
    case UserFileKind::Missing:
    case UserFileKind::Unreachable: return PathKind::Missing;
    case UserFileKind::RegularFile: return PathKind::RegularFile;
    case UserFileKind::Folder: return PathKind::Folder;
    case UserFileKind::Pipe:
    case UserFileKind::Device:
    case UserFileKind::Socket: break;
    }
    return PathKind::Other;
}

qint32 FileCreatable(const QString &path)
{
    // An empty path yields 0 without calling the library.
    if (path.isEmpty())
        return 0;
    return new_file_creatable(nativePath(path).constData());
}

namespace {

// The folder with exactly one trailing "/".
QString FolderWithSlash(const QString &folder)
{
    QString base = folder;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/');
}

QString DottedExtension(const QString &extension)
{
    // ".txt" and "txt" both give ".txt"; an empty extension gives ".".
    return extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
}

// What both searches for a temporary name check first: the folder exists
// (as the caller judged), and no test fault stops the search. False with the
// error text set.
bool TempNamesMayStart(const QString &folder, bool folderExists, QString &errorText)
{
    errorText.clear();
    if (!folderExists) {
        // With an empty folder the message is only " does not exist.", without a folder name.
        errorText = (folder.isEmpty() ? QString() : FolderWithSlash(folder))
                    + QStringLiteral(" does not exist.");
        return false;
    }
    if (const int fault = detail::InjectedFault(detail::Operation::NewTempName, folder)) {
        errorText = errorDescription(fault);
        return false;
    }
    return true;
}

} // namespace

QString NewTempFileName(const QString &folder, const QString &prefix, const QString &extension,
                        QString &errorText)
{
    const QString base = FolderWithSlash(folder);
    // An empty folder would otherwise become the file-system root.
    if (!TempNamesMayStart(folder, !folder.isEmpty() && TS_common::FolderExists(base),
                           errorText))
        return QString();
    const QString ext = DottedExtension(extension);
    QString candidate;
    // The number is padded to two digits: i = 7 gives "07", so names run from prefix01 to
    // prefix99.
    for (int i = 1; i <= 99; ++i) {
        candidate = base + prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + ext;
        // The quick checks skip names already taken or not creatable; the exclusive creation below
        // still decides.
        if (detail::nameIsTaken(candidate) || FileCreatable(candidate) != 1)
            continue;
        // Claim the name: exclusive creation never follows a link and fails
        // when anything has appeared under the name meanwhile.
        Fd claimed(posixio::createExclusive(nativePath(candidate).constData(), 0600));
        if (!claimed.valid())
            continue;
        // The claimed file stays on disk, empty; only its descriptor is closed.
        claimed.close();
        platform::sleepMs(100);
        return candidate;
    }
    // candidate holds the last name tried, the one named in the message.
    errorText = QStringLiteral("On 99th attempt, ") + candidate + QStringLiteral(" was not creatable.");
    return QString();
}

QString NewTempFileAt(int folderFd, const QString &folder, const QString &prefix,
                      const QString &extension, QString &errorText, int &claimed)
{
    claimed = -1;
    const QString base = FolderWithSlash(folder);
    struct stat st {};
    // The folder is judged on its descriptor with fstat, not on its path.
    if (!TempNamesMayStart(folder,
                           !folder.isEmpty() && folderFd >= 0 && ::fstat(folderFd, &st) == 0
                               && S_ISDIR(st.st_mode),
                           errorText))
        return QString();
    const QString ext = DottedExtension(extension);
    QString candidate;
    for (int i = 1; i <= 99; ++i) {
        const QString name = prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + ext;
        candidate = base + name;
        // Exclusive creation is the test: it fails when anything, a link
        // included, is already there, and never follows one.
        int fd;
        do {
            // Created relative to folderFd, so a rename of the folder's path cannot redirect the
            // file.
            fd = ::openat(folderFd, nativePath(name).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            continue;
        // The caller now owns this descriptor and must close it.
        claimed = fd;
        platform::sleepMs(100);
        return candidate;
    }
    // candidate holds the last name tried, the 99th, as in NewTempFileName.
    errorText = QStringLiteral("On 99th attempt, ") + candidate + QStringLiteral(" was not creatable.");
    return QString();
}

} // namespace FileProc
