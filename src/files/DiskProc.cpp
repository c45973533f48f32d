#include "files/DiskProc.h"

#include "files/PosixIo.h"
#include "libs/fileaux/fileaux.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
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

QString FirstFixedDrive()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isWritableFolder(runtime))
        return withoutTrailingSlash(runtime);

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return QString();
    const QString root = withoutTrailingSlash(cache) + QStringLiteral("/sealpost");
    if (!isWritableFolder(root)) {
        QDir().mkpath(cache);
        ::mkdir(nativePath(root).constData(), 0700);
    }
    return isWritableFolder(root) ? root : QString();
}

QString FallbackRoot()
{
    return withoutTrailingSlash(QDir::tempPath());
}

QString PrivateFallbackRoot()
{
    static QString made;
    if (!made.isEmpty()) {
        struct stat st {};
        if (::lstat(nativePath(made).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == ::geteuid())
            return made;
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
