#pragma once
// Drives and byte packing: free space and cluster size, the work root on which
// the private work folders are made, little-endian byte packing, and the
// randomness measure of a byte string.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace DiskProc {

// Cluster size in bytes of the file system that holds `drive` (any existing
// path on it), with the bytes available to the user in freeBytes. freeBytes
// is -1 unless a cluster size is returned. -1 when the file system cannot be
// queried; -2 when the cluster size is below 512 or above 65,536.
qint32 DiskFreeSpace(const QString &drive, double &freeBytes);

// The work root: $XDG_RUNTIME_DIR when it is set and a work root may be
// there (a per-user memory file system, so plaintext never reaches a disk),
// else the per-user cache folder "<cache>/sealpost", made with mode 0700
// when missing, under the same condition. The cache folder is taken only
// when the folders that lead to it are this user's own (see
// detail::OpenOwnFolderBelow): after a plain "su" the superuser keeps
// another account's $HOME, and nothing of ours may land there. No trailing
// "/". Empty when neither can be used.
QString FirstFixedDrive();

// Opens `path` as a work root and returns its descriptor, or -1: only a
// real folder (a link there is refused), owned by the effective user,
// writable by that user and by neither group nor others. Judged on the
// opened descriptor, so a folder swapped after the check is not the one used.
int OpenWorkRoot(const QString &path);

// Like FirstFixedDrive, but the root is also opened and checked
// (OpenWorkRoot): its descriptor, with its path in `path`; -1 and an empty
// path when neither candidate can be used.
int OpenFirstWorkRoot(QString &path);

// The root-level location used when no work folder can be made: the system's
// temporary folder, without a trailing "/" (except for "/" itself).
QString FallbackRoot();

// The last-resort work root: a private folder "sealpost-XXXXXX" made with
// mkdtemp (mode 0700) in the system's temporary folder, never that shared
// folder itself. Made on first use and kept for the process; made anew when
// it has gone. No trailing "/". Empty when it cannot be made.
QString PrivateFallbackRoot();

// Name pattern of PrivateFallbackRoot's folders: "sealpost-" and six
// characters chosen by mkdtemp.
bool IsPrivateFallbackName(const QByteArray &name);

// Four bytes, least significant first.
QByteArray LongToBytes(quint32 n);

// The first n characters (bytes) when 0 < n < length, the whole string when
// n >= length and n > 0, empty when n <= 0.
QString LeftIfShorter(const QString &s, qint32 n);
QByteArray LeftIfShorter(const QByteArray &s, qint32 n);

// The randomness figure of the first `count` bytes (fileaux
// randomness_measure): 0 or more is the figure, negative means none. A count
// beyond the buffer is cut to the buffer's length.
double MeasureRandomness(const QByteArray &bytes, qint32 count, qint16 minimumSample);

namespace detail {
// The result of DiskFreeSpace for a reported cluster size and number of free
// clusters: the cluster size when it lies in 512..65,536 (freeBytes then set),
// else -2 with freeBytes left alone.
qint32 ClusterSizeResult(qint64 clusterSize, qint64 freeClusters, double &freeBytes);

// Opens the folder `top`/`below` when every step to it belongs to `owner`
// (posixio::openOwnFolderBelow): no step through a link, missing ones made
// with mode 0700. The descriptor, or -1.
int OpenOwnFolderBelow(const QString &top, const QString &below, uid_t owner);

// Where the per-user cache folder is, split for OpenOwnFolderBelow: the top
// the ownership check starts from ($HOME when the cache folder lies below
// it, else the deepest folder on the way to it that exists) and the path of
// "<cache>/sealpost" below it. False when there is no absolute cache folder.
bool CacheWorkRootSteps(QString &top, QString &below);
} // namespace detail

} // namespace DiskProc
