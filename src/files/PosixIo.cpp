#include "files/PosixIo.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileProc::detail {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString errorDescription(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

Fd::~Fd()
{
    close();
}

int Fd::close()
{
    if (fd_ < 0)
        return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    // A close interrupted by a signal has still released the descriptor.
    if (result != 0 && errno != EINTR)
        return errno;
    return 0;
}

int openForReading(const QString &path, Fd &fd, qint64 &size)
{
    size = 0;
    if (path.isEmpty())
        return ENOENT;
    const QByteArray native = nativePath(path);
    int handle;
    do {
        handle = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return errno;
    Fd opened(handle);
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    fd.reset(opened.release());
    return 0;
}

int readUpTo(int fd, qint64 count, QByteArray &out)
{
    out.clear();
    if (count <= 0)
        return 0;
    // Lengths in the program are 32-bit; a larger whole-file read is refused.
    if (count > qint64(std::numeric_limits<qint32>::max()) - 64)
        return EFBIG;
    out.resize(qsizetype(count));
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, out.data() + done, size_t(count - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            out.clear();
            return error;
        }
        if (got == 0)
            break;
        done += got;
    }
    out.resize(qsizetype(done));
    return 0;
}

int writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    const qint64 total = bytes.size();
    while (done < total) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(total - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += put;
    }
    return 0;
}

bool nameIsTaken(const QString &path)
{
    struct stat st {};
    if (::lstat(nativePath(path).constData(), &st) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
}

int forEachLine(const QString &path, const std::function<bool(const QByteArray &)> &onLine)
{
    Fd fd;
    qint64 size = 0;
    if (const int error = openForReading(path, fd, size))
        return error;

    QByteArray line;
    bool afterCarriageReturn = false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        const char *p = buffer;
        const char *end = buffer + got;
        while (p < end) {
            if (afterCarriageReturn) {
                afterCarriageReturn = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            const char *stop = p;
            while (stop < end && *stop != '\r' && *stop != '\n')
                ++stop;
            line.append(p, stop - p);
            if (stop == end)
                break;
            afterCarriageReturn = (*stop == '\r');
            p = stop + 1;
            if (!onLine(line))
                return 0;
            line.clear();
        }
    }
    if (!line.isEmpty())
        onLine(line);
    return fd.close();
}

} // namespace FileProc::detail
