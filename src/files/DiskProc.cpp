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

bool isWritableFolder(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && ::access(native.constData(), W_OK | X_OK) == 0;
}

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
    if (clusterSize < 512 || clusterSize > 65536)
        return -2;
    freeBytes = double(freeClusters) * double(clusterSize);
    return qint32(clusterSize);
}
} // namespace detail

qint32 DiskFreeSpace(const QString &drive, double &freeBytes)
{
    freeBytes = -1;
    if (drive.isEmpty())
        return -1;
    struct statvfs fs {};
    if (::statvfs(nativePath(drive).constData(), &fs) != 0)
        return -1;
    // The fragment size is the file system's allocation unit.
    const qint64 unit = fs.f_frsize ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
    return detail::ClusterSizeResult(unit, qint64(fs.f_bavail), freeBytes);
}

int OpenWorkRoot(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return -1;
    const int fd = ::open(nativePath(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || !(st.st_mode & S_IWUSR) || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int OpenFirstWorkRoot(QString &path)
{
    path.clear();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const int fd = OpenWorkRoot(withoutTrailingSlash(runtime));
        if (fd >= 0) {
            path = withoutTrailingSlash(runtime);
            return fd;
        }
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return -1;
    const QString root = withoutTrailingSlash(cache) + QStringLiteral("/sealpost");
    int fd = OpenWorkRoot(root);
    if (fd < 0 && !isWritableFolder(root)) {
        QDir().mkpath(cache);
        ::mkdir(nativePath(root).constData(), 0700);
        fd = OpenWorkRoot(root);
    }
    if (fd >= 0)
        path = root;
    return fd;
}

QString FirstFixedDrive()
{
    QString path;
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
    static QString made;
    if (!made.isEmpty()) {
        const int fd = OpenWorkRoot(made);
        if (fd >= 0) {
            ::close(fd);
            return made;
        }
        made.clear();
    }
    const QString temp = FallbackRoot();
    QByteArray pattern = nativePath((temp == QLatin1String("/") ? QString() : temp)
                                    + QStringLiteral("/sealpost-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return QString();
    made = QFile::decodeName(pattern);
    return made;
}

bool IsPrivateFallbackName(const QByteArray &name)
{
    return name.size() == 15 && name.startsWith("sealpost-");
}

QByteArray LongToBytes(quint32 n)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((n >> (8 * i)) & 0xFF);
    return bytes;
}

QString LeftIfShorter(const QString &s, qint32 n)
{
    return n <= 0 ? QString() : s.left(n);
}

QByteArray LeftIfShorter(const QByteArray &s, qint32 n)
{
    return n <= 0 ? QByteArray() : s.left(n);
}

double MeasureRandomness(const QByteArray &bytes, qint32 count, qint16 minimumSample)
{
    const qint64 length = qBound<qint64>(0, qint64(count), qint64(bytes.size()));
    return randomness_measure(reinterpret_cast<const unsigned char *>(bytes.constData()), length,
                              minimumSample);
}

} // namespace DiskProc
