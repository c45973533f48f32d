/*
 * Wraps the posixio calls with Qt types: paths are encoded with QFile::encodeName, and each
 * function returns 0 or an errno value, read right after the failing call so that later calls
 * cannot overwrite it. Reads are bounded by the 32-bit lengths used elsewhere, and forEachLine
 * streams a file through a fixed buffer, joining line parts across reads.
 */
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

int openForReading(const QString &path, Fd &fd, qint64 &size)
{
    off_t length = 0;
    int error = posixio::openForReading(nativePath(path).constData(), fd, &length);
    // A socket cannot be opened by a name; standard input is one when the
    // program that started us talks to it that way, so its descriptor is
    // read itself.
    if (error == ENXIO && path == QLatin1String("/dev/stdin")) {
        struct stat st {};
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISSOCK(st.st_mode)) {
            // The copy is at least descriptor 3 and closes on exec, so fd owns and later closes
            // only the copy, never standard input itself; length stays 0 because a socket has no
            // size.
            const int copy = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
            error = copy < 0 ? errno : 0;
            fd.reset(copy);
            length = 0;
        }
    }
    size = qint64(length);
    return error;
}

int readUpTo(int fd, qint64 count, QByteArray &out)
{
    out.clear();
    // A count of 0 or below leaves out empty and succeeds without reading.
    if (count <= 0)
        return 0;
    // Lengths in the program are 32-bit; a larger whole-file read is refused.
    if (count > qint64(std::numeric_limits<qint32>::max()) - 64)
        return EFBIG;
    // The buffer is sized to count and then shrunk to the bytes actually read.
    out.resize(qsizetype(count));
    const ssize_t got = posixio::readFull(fd, out.data(), size_t(count));
    if (got < 0) {
        const int error = errno;
        out.clear();
        return error;
    }
    out.resize(qsizetype(got));
    return 0;
}

int readToEnd(int fd, qint64 limit, QByteArray &out)
{
    out.clear();
    constexpr qint64 largest = qint64(std::numeric_limits<qint32>::max()) - 64;
    // A limit of 0 or below, or one at or above largest, becomes largest + 1, so reading one byte
    // past largest reveals a source that is too large, which the check below turns into EFBIG;
    // with limit 100 a single 100-byte read is made.
    const qint64 bound = (limit > 0 && limit < largest) ? limit : largest + 1;
    constexpr qint64 chunk = 65536;
    for (;;) {
        const qint64 want = qMin(chunk, bound - qint64(out.size()));
        if (want <= 0)
            break;
        const qsizetype had = out.size();
        out.resize(had + qsizetype(want));
        const ssize_t got = posixio::readFull(fd, out.data() + had, size_t(want));
        if (got < 0) {
            const int error = errno;
            out.clear();
            return error;
        }
        out.resize(had + qsizetype(got));
        // A short read means end of file; a full chunk loops again, so a source of exactly 65536
        // bytes takes a second read that returns 0 bytes.
        if (got < want)
            break;
    }
    if (qint64(out.size()) > largest) {
        out.clear();
        return EFBIG;
    }
    return 0;
}

int writeAll(int fd, const QByteArray &bytes)
{
    return posixio::writeFull(fd, bytes.constData(), size_t(bytes.size())) ? 0 : errno;
}

bool nameIsTaken(const QString &path)
{
    struct stat st {};
    if (::lstat(nativePath(path).constData(), &st) == 0)
        return true;
    // Any lstat failure other than a missing entry counts as taken, for example EACCES on a parent
    // folder.
    return errno != ENOENT && errno != ENOTDIR;
}

int forEachLine(const QString &path, const std::function<bool(const QByteArray &)> &onLine)
{
    Fd fd;
    qint64 size = 0;
    if (const int error = openForReading(path, fd, size))
        return error;

    QByteArray line;
    // Carried across reads, so a CR at the end of one buffer and an LF at the start of the next
    // still form one line end and not an extra empty line.
    bool afterCarriageReturn = false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = posixio::readFull(fd.get(), buffer, sizeof buffer);
        if (got < 0)
            return errno;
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
            // The line end lies beyond this buffer, so the partial line is kept and more is read.
            if (stop == end)
                break;
            afterCarriageReturn = (*stop == '\r');
            p = stop + 1;
            // A false from onLine returns 0 at once; the Fd still closes the file as it goes out
            // of scope.
            if (!onLine(line))
                return 0;
            line.clear();
        }
    }
    // The last line without a line end is delivered; its return value is ignored because reading
    // is over.
    if (!line.isEmpty())
        onLine(line);
    // The result of closing the file is the result of the whole read.
    return fd.close();
}

} // namespace FileProc::detail
