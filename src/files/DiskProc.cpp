/*
 * Answers questions about file systems and picks the work root on which private work folders are
 * made. DiskFreeSpace asks statvfs and leaves the range check to detail::ClusterSizeResult.
 * OpenFirstWorkRoot tries $XDG_RUNTIME_DIR first, then the cache folder reached through
 * detail::CacheWorkRootSteps and detail::OpenOwnFolderBelow. Each candidate's descriptor must pass
 * KeptAsWorkRoot before its path is given back, and FirstFixedDrive keeps only that path.
 * PrivateFallbackRoot keeps its mkdtemp folder in a function-static string and checks it again on
 * every call; the rest are byte and string helpers and a bounded call to the fileaux randomness
 * measure.
 */
#include "files/DiskProc.h"

#include "files/PosixIo.h"
#include "libs/fileaux/fileaux.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DiskProc {

using FileProc::detail::nativePath;

namespace {

// Strips every trailing "/" but keeps a lone "/", so the root stays a path: "/a//" gives "/a",
// while "/" stays "/".
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

namespace detail {
qint32 ClusterSizeResult(qint64 clusterSize, qint64 freeClusters, double &freeBytes)
{
    // A cluster size outside 512..65,536 is refused with -2, and freeBytes keeps the -1 that
    // DiskFreeSpace set first.
    if (clusterSize < 512 || clusterSize > 65536)
        return -2;
    // The product is computed in double so that a large count cannot overflow: 1,000,000 free
    // clusters of 4,096 bytes give 4,096,000,000.
    freeBytes = double(freeClusters) * double(clusterSize);
    return qint32(clusterSize);
}
} // namespace detail

qint32 DiskFreeSpace(const QString &drive, double &freeBytes)
{
    // Set before anything else so that each early return leaves -1 behind.
    freeBytes = -1;
    if (drive.isEmpty())
        return -1;
    struct statvfs fs {};
    if (::statvfs(nativePath(drive).constData(), &fs) != 0)
        return -1;
    // The fragment size is the file system's allocation unit.
    const qint64 unit = fs.f_frsize ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
    // f_bavail counts the free blocks available to unprivileged users, so the product is what this
    // user may still write.
    return detail::ClusterSizeResult(unit, qint64(fs.f_bavail), freeBytes);
}

namespace {

// Keeps an opened folder as a work root, or closes it: a real folder of the
// effective user, writable by that user and by neither group nor others.
int KeptAsWorkRoot(int fd)
{
    // Takes the result of open directly, so a failed open (-1) passes straight through.
    if (fd < 0)
        return -1;
    struct stat st {};
    // Every condition is judged on the descriptor's fstat, not on the path, and any failure closes
    // the descriptor so the caller never has to.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || !(st.st_mode & S_IWUSR) || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

namespace detail {

int OpenOwnFolderBelow(const QString &top, const QString &below, uid_t owner)
{
    return posixio::openOwnFolderBelow(nativePath(top).toStdString(),
                                       nativePath(below).toStdString(), owner);
}

bool CacheWorkRootSteps(QString &top, QString &below)
{
    // Both outputs are emptied first, so a false result leaves nothing stale behind.
    top.clear();
    below.clear();
    const QString cache = withoutTrailingSlash(
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
    // Without an absolute cache location there is no path to walk, so the cache candidate is
    // dropped.
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return false;
    const QString home = withoutTrailingSlash(QDir::cleanPath(QDir::homePath()));
    std::string nativeTop;
    std::string nativeBelow;
    // A home that is not absolute is passed as an empty string rather than as a relative path.
    posixio::splitAtOwnTop(nativePath(cache).toStdString(),
                           QDir::isAbsolutePath(home) ? nativePath(home).toStdString() : std::string(),
                           nativeTop, nativeBelow);
    top = QFile::decodeName(QByteArray::fromStdString(nativeTop));
    below = QFile::decodeName(QByteArray::fromStdString(nativeBelow));
    // The work root itself is never reached through a link either.
    below += below.isEmpty() ? QStringLiteral("sealpost") : QStringLiteral("/sealpost");
    return true;
}

} // namespace detail

int OpenWorkRoot(const QString &path)
{
    // Only absolute paths are opened, so the current directory never decides where the root lies.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return -1;
    // O_NOFOLLOW refuses a link as the last step and O_DIRECTORY refuses anything but a folder;
    // ownership and mode are checked in KeptAsWorkRoot.
    return KeptAsWorkRoot(::open(nativePath(path).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

int OpenFirstWorkRoot(QString &path)
{
    path.clear();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative $XDG_RUNTIME_DIR is ignored just like an unset one.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const int fd = OpenWorkRoot(withoutTrailingSlash(runtime));
        if (fd >= 0) {
            // The path is recorded only after the checks passed, so a refused candidate leaves
            // path empty.
            path = withoutTrailingSlash(runtime);
            return fd;
        }
    }
    // The cache folder, reached step by step from $HOME through folders of
    // this user only; anything else there (a link, another account's folder)
    // leaves the next candidate, the private last-resort root, to the caller.
    QString top;
    QString below;
    if (!detail::CacheWorkRootSteps(top, below))
        return -1;
    // The descriptor from the step-by-step open still goes through KeptAsWorkRoot, so the owner
    // and mode rules apply to the root itself too.
    const int fd = KeptAsWorkRoot(detail::OpenOwnFolderBelow(top, below, ::geteuid()));
    if (fd >= 0)
        path = (top == QLatin1String("/") ? QString() : top) + QLatin1Char('/') + below;
    return fd;
}

QString FirstFixedDrive()
{
    QString path;
    // Opened only to run every check; the descriptor is closed and just the path is kept.
    const int fd = OpenFirstWorkRoot(path);
    if (fd >= 0)
        ::close(fd);
    return path;
}

QString FallbackRoot()
{
    return withoutTrailingSlash(QDir::tempPath());
}

QString PrivateFallbackRoot()
{
    // Kept for the life of the process, so successive runs share one mkdtemp folder.
    static QString made;
    if (!made.isEmpty()) {
        // Reopened and rechecked on each call: a folder that is gone, or whose owner or mode no
        // longer qualifies, is forgotten and a new one is made.
        const int fd = OpenWorkRoot(made);
        if (fd >= 0) {
            ::close(fd);
            return made;
        }
        made.clear();
    }
    const QString temp = FallbackRoot();
    // A temporary folder of "/" gives a template without a doubled slash; mkdtemp replaces the six
    // X characters in place in pattern's buffer.
    QByteArray pattern = nativePath((temp == QLatin1String("/") ? QString() : temp)
                                    + QStringLiteral("/sealpost-XXXXXX"));
    // mkdtemp creates the folder with mode 0700 and never reuses an existing name; on failure the
    // empty string tells the caller there is no root.
    if (!::mkdtemp(pattern.data()))
        return QString();
    made = QFile::decodeName(pattern);
    return made;
}

bool IsPrivateFallbackName(const QByteArray &name)
{
    // 15 is the nine characters of the "sealpost-" prefix plus the six that mkdtemp fills in.
    return name.size() == 15 && name.startsWith("sealpost-");
}

QByteArray LongToBytes(quint32 n)
{
    QByteArray bytes(4, '\0');
    // Byte i holds bits 8i..8i+7: 0x01020304 gives the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((n >> (8 * i)) & 0xFF);
    return bytes;
}

QString LeftIfShorter(const QString &s, qint32 n)
{
    // left already returns the whole string when n is at or beyond the length; a negative n would
    // also give the whole string, so n <= 0 is caught first.
    return n <= 0 ? QString() : s.left(n);
}

QByteArray LeftIfShorter(const QByteArray &s, qint32 n)
{
    return n <= 0 ? QByteArray() : s.left(n);
}

double MeasureRandomness(const QByteArray &bytes, qint32 count, qint16 minimumSample)
{
    // The count is clamped to 0..buffer size: a negative count measures nothing, and a count of
    // 500 on 200 bytes measures all 200.
    const qint64 length = qBound<qint64>(0, qint64(count), qint64(bytes.size()));
    return randomness_measure(reinterpret_cast<const unsigned char *>(bytes.constData()), length,
                              minimumSample);
}

} // namespace DiskProc
