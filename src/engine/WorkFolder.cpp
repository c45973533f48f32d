#include "engine/WorkFolder.h"

#include "files/DiskProc.h"
#include "files/FileProc.h"
#include "files/folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace EncDecMsg2 {

qint32 lngMaxTextLength = MaxTextLength;
qint32 lngMaxAppendedFileSize = MaxAppendedFileSize;
qint32 lngMaxFileNameLength = MaxFileNameLength;

QString strWorkFolder;

const char WorkFolderLockName[] = ".lock";

namespace {
// True while strWorkFolder names a folder that PrepareWorkFolder made. The
// fall-back folder is shared with other programs and is never deleted.
bool workFolderIsOurs = false;
// The lock file of the current work folder, held open for the run.
int workFolderLock = -1;

// Opens (creating it when missing) the lock file of `folder` and takes an
// exclusive lock on it without waiting. Returns the descriptor, or -1 when
// the lock is held elsewhere or cannot be taken.
int LockFolder(const QString &folder)
{
    const QByteArray path =
        QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(WorkFolderLockName)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The work folder of the run in progress, for a signal handler: written
// before gArmed is set, and read only while it is.
char gArmedFolder[PATH_MAX + 1];
volatile sig_atomic_t gArmed = 0;

void Arm(const QString &folder)
{
    gArmed = 0;
    const QByteArray native = QFile::encodeName(folder);
    if (native.isEmpty() || static_cast<size_t>(native.size()) > PATH_MAX)
        return;
    std::memcpy(gArmedFolder, native.constData(), static_cast<size_t>(native.size()) + 1);
    gArmed = 1;
}

// One entry as the kernel's getdents64 lays it out.
struct KernelDirent {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Overwrites the open file with zeros up to its length and flushes it. Only
// async-signal-safe calls.
void ZeroOpenFile(int fd)
{
    static const char zeros[4096] = {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::lseek(fd, 0, SEEK_SET) != 0)
        return;
    off_t left = st.st_size;
    while (left > 0) {
        const size_t n = left < static_cast<off_t>(sizeof zeros) ? static_cast<size_t>(left)
                                                                 : sizeof zeros;
        const ssize_t w = ::write(fd, zeros, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        left -= w;
    }
    ::fsync(fd);
}

// Takes the lock of a folder just made: the lock file is made and locked
// under another name first, so that a start-up sweep never finds it free.
int HoldNewFolder(const QString &folder)
{
    const QByteArray made = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".lock.new")));
    const QByteArray lock =
        QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(WorkFolderLockName)));
    const int fd = ::open(made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX) != 0 || ::rename(made.constData(), lock.constData()) != 0) {
        ::unlink(made.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

void ReleaseLock()
{
    if (workFolderLock >= 0)
        ::close(workFolderLock);
    workFolderLock = -1;
}

// Overwrites every regular file in `folder`, unlinks it, then deletes the
// folder with whatever else is left in it.
void WipeFolder(const QString &folder)
{
    const QFileInfoList left =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : left) {
        // A file that resists is deleted with the folder below, and the
        // folder still being there is what tells the caller.
        (void)WipeFile(file.filePath());
    }
    QString error;
    (void)folder::DeleteFolder(folder, error, true);
}
} // namespace

void SetSizeLimits()
{
    lngMaxTextLength = MaxTextLength;
    lngMaxAppendedFileSize = MaxAppendedFileSize;
    lngMaxFileNameLength = MaxFileNameLength;
}

void PrepareWorkFolder()
{
    // The signals that end a run wait until the new folder is known to the
    // handler that wipes it, so that none leaves it behind unnoticed.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    const QString made = folder::CreateNumberedFolder(QStringLiteral("temp_slp"), true);
    if (!made.isEmpty()) {
        strWorkFolder = made.endsWith(QLatin1Char('/')) ? made : made + QLatin1Char('/');
        workFolderIsOurs = true;
        ReleaseLock();
        workFolderLock = HoldNewFolder(strWorkFolder);
        Arm(strWorkFolder);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // Never the shared temporary folder itself: with no private folder at
    // hand the run has no work folder, and its first temporary file fails.
    QString root = DiskProc::PrivateFallbackRoot();
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    strWorkFolder = root;
    workFolderIsOurs = false;
}

void RemoveWorkFolder()
{
    if (!workFolderIsOurs || strWorkFolder.isEmpty())
        return;
    if (folder::FolderExists(strWorkFolder)) {
        // A run that ended early (or is ended by quitting) may have left a
        // stage behind; whatever is left is overwritten before it goes.
        WipeFolder(strWorkFolder);
    }
    if (!QFileInfo::exists(strWorkFolder)) {
        workFolderIsOurs = false;
        gArmed = 0;
        ReleaseLock();
    }
}

void WipeWorkFolderFromSignalHandler()
{
    if (!gArmed)
        return;
    const int dir = ::open(gArmedFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    // Entries unlinked while the folder is read may hide others, so the
    // folder is read again until a pass finds nothing left.
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 8; ++pass) {
        bool found = false;
        if (::lseek(dir, 0, SEEK_SET) != 0)
            break;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const auto *entry = reinterpret_cast<const KernelDirent *>(buffer + at);
                at += entry->d_reclen;
                const char *name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                found = true;
                const int fd =
                    ::openat(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ZeroOpenFile(fd);
                    ::close(fd);
                }
                ::unlinkat(dir, name, 0);
            }
        }
        if (!found)
            break;
    }
    ::close(dir);
    ::rmdir(gArmedFolder);
    gArmed = 0;
}

void RemoveStaleWorkFolders()
{
    const QString root = DiskProc::FirstFixedDrive();
    if (root.isEmpty())
        return;
    const QFileInfoList folders = QDir(root).entryInfoList(
        {QStringLiteral("temp_slp*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString current = QFileInfo(strWorkFolder).absoluteFilePath();
    for (const QFileInfo &info : folders) {
        const QString path = info.absoluteFilePath();
        if (workFolderIsOurs && path == current)
            continue;
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        // Only real folders of this user; a link is never followed.
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        const QByteArray lockPath =
            QFile::encodeName(QDir(path).filePath(QString::fromLatin1(WorkFolderLockName)));
        struct stat lockSt {};
        if (::lstat(lockPath.constData(), &lockSt) != 0
            && std::time(nullptr) - st.st_mtime < 60)
            continue;
        const int lock = LockFolder(path);
        if (lock < 0)
            continue;
        WipeFolder(path);
        ::close(lock);
    }
}

bool WipeFile(const QString &path)
{
    // A file that cannot be overwritten is still deleted: its name and its
    // length at least go with it.
    (void)FileProc::OverwriteFile(path, 1000, true, false);
    return FileProc::RemoveFile(path, true, true, true);
}

bool DeleteTempFile(const QString &path)
{
    return FileProc::RemoveFile(path, true, true, true);
}

QString FolderOfPath(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace EncDecMsg2
