/*
 * Looks at what a user-given name leads to without reading or writing it. A separate lstat sets
 * the link flag, and stat, which follows links, sets the kind or records the look-up error. For a
 * regular file it also records the size and, with TryReading, opens the file once and closes it to
 * decide readability.
 */
#include "files/UserFileCheck.h"

#include "files/PosixIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileProc {

QString UserFileCheck::errorText() const
{
    // Zero means no error, so the text stays empty rather than describing error number 0.
    return error == 0 ? QString() : detail::errorDescription(error);
}

UserFileCheck CheckUserFile(const QString &path, UserFileOpen open)
{
    UserFileCheck check;
    if (path.isEmpty()) {
        check.error = ENOENT;
        return check;
    }
    const QByteArray native = detail::nativePath(path);
    struct stat own {};
    check.link = ::lstat(native.constData(), &own) == 0 && S_ISLNK(own.st_mode);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        check.error = errno;
        // ENOENT and ENOTDIR mean no such name, which covers a link whose target is gone; any
        // other failure, such as EACCES or ELOOP, is Unreachable.
        check.kind = check.error == ENOENT || check.error == ENOTDIR ? UserFileKind::Missing
                                                                     : UserFileKind::Unreachable;
        return check;
    }
    if (S_ISDIR(st.st_mode)) {
        check.kind = UserFileKind::Folder;
    } else if (S_ISFIFO(st.st_mode)) {
        check.kind = UserFileKind::Pipe;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        check.kind = UserFileKind::Device;
    } else if (S_ISSOCK(st.st_mode)) {
        check.kind = UserFileKind::Socket;
    } else {
        check.kind = UserFileKind::RegularFile;
        check.size = static_cast<qint64>(st.st_size);
        if (open == UserFileOpen::TryReading) {
            int fd;
            do {
                // The open is retried while a signal interrupts it; a failure leaves kind
                // RegularFile with readable false and the error set.
                fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                check.error = errno;
            } else {
                check.readable = true;
                ::close(fd);
            }
        }
    }
    return check;
}

} // namespace FileProc
