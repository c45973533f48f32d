#include "engine/WorkFolder.h"

#include "files/DiskProc.h"
#include "files/FileProc.h"
#include "engine/EndingSignals.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

constexpr char kWorkFolderBase[] = "temp_slp";

// The work folder of the run, held open: the root it was made in, the
// folder itself and its name in the root. Everything inside is reached
// through gFolderFd; the folder is removed through gRootFd.
int gRootFd = -1;
int gFolderFd = -1;
QByteArray gFolderName;
// The last-resort root that holds the folder, removed with it; empty when
// the folder is on a regular work root.
QString gFallbackRoot;
// The lock file of the current work folder, held open for the run.
int workFolderLock = -1;

// The same, for a signal handler: written before gArmed is set, and read
// only while it is.
int gArmedRootFd = -1;
int gArmedFolderFd = -1;
char gArmedName[32];
char gArmedFallback[PATH_MAX + 1];
volatile sig_atomic_t gArmed = 0;

void Arm()
{
    gArmed = 0;
    gArmedRootFd = gRootFd;
    gArmedFolderFd = gFolderFd;
    std::memcpy(gArmedName, gFolderName.constData(), static_cast<size_t>(gFolderName.size()) + 1);
    const QByteArray fallback = QFile::encodeName(gFallbackRoot);
    if (static_cast<size_t>(fallback.size()) > PATH_MAX)
        gArmedFallback[0] = '\0';
    else
        std::memcpy(gArmedFallback, fallback.constData(), static_cast<size_t>(fallback.size()) + 1);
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

bool IsWorkFolderName(const char *name)
{
    const size_t base = sizeof kWorkFolderBase - 1;
    if (std::strncmp(name, kWorkFolderBase, base) != 0 || std::strlen(name) != base + 3)
        return false;
    for (size_t i = base; i < base + 3; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

// The names in an open folder, without "." and "..".
QList<QByteArray> NamesIn(int dirFd)
{
    QList<QByteArray> names;
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

// A folder opened relative to its parent, never through a link, and kept
// only when it is a real folder of the effective user that neither group
// nor others may write to. The descriptor, or -1.
int OpenOwnFolderAt(int parentFd, const char *name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Overwrites every regular file in the open folder and unlinks it, through
// the folder's descriptor and without following a link; anything else there
// is left alone.
void WipeRegularFiles(int dirFd)
{
    for (const QByteArray &name : NamesIn(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode))
            continue;
        const int fd =
            ::openat(dirFd, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // One that cannot be overwritten is still unlinked.
            (void)FileProc::OverwriteFile(fd, 1000);
            ::close(fd);
        }
        ::unlinkat(dirFd, name.constData(), 0);
    }
}

// Takes the lock of a folder just made: the lock file is made and locked
// under another name first, so that a start-up sweep never finds it free.
int HoldNewFolder(int folderFd)
{
    const int fd = ::openat(folderFd, ".lock.new",
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX) != 0
        || ::renameat(folderFd, ".lock.new", folderFd, WorkFolderLockName) != 0) {
        ::unlinkat(folderFd, ".lock.new", 0);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Lets go of the current work folder without removing it.
void CloseWorkFolder()
{
    gArmed = 0;
    if (workFolderLock >= 0)
        ::close(workFolderLock);
    workFolderLock = -1;
    if (gFolderFd >= 0)
        ::close(gFolderFd);
    if (gRootFd >= 0)
        ::close(gRootFd);
    gFolderFd = gRootFd = -1;
    gFolderName.clear();
    gFallbackRoot.clear();
    strWorkFolder.clear();
}

// Makes, opens and locks a fresh numbered folder in the open root. Takes
// over `root` on success.
bool MakeNumberedFolder(int root, const QString &rootPath)
{
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%03d", kWorkFolderBase, n);
        if (::mkdirat(root, name, 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const int folder = OpenOwnFolderAt(root, name);
        if (folder < 0)
            continue;
        const int lock = HoldNewFolder(folder);
        if (lock < 0) {
            ::close(folder);
            ::unlinkat(root, name, AT_REMOVEDIR);
            return false;
        }
        gRootFd = root;
        gFolderFd = folder;
        gFolderName = name;
        workFolderLock = lock;
        strWorkFolder = rootPath + QLatin1Char('/') + QString::fromLatin1(name) + QLatin1Char('/');
        return true;
    }
    return false;
}

// Wipes and removes the work folders in an open root that no run holds.
// Returns how many were removed.
int SweepRoot(int root)
{
    int removed = 0;
    for (const QByteArray &name : NamesIn(root)) {
        if (!IsWorkFolderName(name.constData()))
            continue;
        const int folder = OpenOwnFolderAt(root, name.constData());
        if (folder < 0)
            continue;
        const int lock = ::openat(folder, WorkFolderLockName,
                                  O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (lock >= 0 && ::fstat(lock, &st) == 0 && S_ISREG(st.st_mode)
            && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            WipeRegularFiles(folder);
            if (::unlinkat(root, name.constData(), AT_REMOVEDIR) == 0)
                ++removed;
        }
        if (lock >= 0)
            ::close(lock);
        ::close(folder);
    }
    return removed;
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
    // The ending signals wait until the new folder is known to the handler
    // that wipes it, so that none leaves it behind unnoticed.
    sigset_t before;
    BlockEndingSignals(before);
    CloseWorkFolder();
    QString rootPath;
    int root = DiskProc::OpenFirstWorkRoot(rootPath);
    bool made = root >= 0 && MakeNumberedFolder(root, rootPath);
    if (!made) {
        if (root >= 0)
            ::close(root);
        // The last resort: a private folder in the system's temporary
        // folder, with a numbered folder inside it like any other root.
        const QString fallback = DiskProc::PrivateFallbackRoot();
        root = DiskProc::OpenWorkRoot(fallback);
        made = root >= 0 && MakeNumberedFolder(root, fallback);
        if (made)
            gFallbackRoot = fallback;
        else if (root >= 0)
            ::close(root);
    }
    if (made)
        Arm();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void RemoveWorkFolder()
{
    if (gFolderFd < 0)
        return;
    // A run that ended early (or is ended by quitting) may have left a
    // stage behind; whatever is left is overwritten before it goes.
    // The lock file goes too: it is held until the folder is gone.
    WipeRegularFiles(gFolderFd);
    if (::unlinkat(gRootFd, gFolderName.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return;
    if (!gFallbackRoot.isEmpty())
        ::rmdir(QFile::encodeName(gFallbackRoot).constData());
    CloseWorkFolder();
}

int WorkFolderDescriptor()
{
    return gFolderFd;
}

void WipeWorkFolderFromSignalHandler()
{
    if (!gArmed)
        return;
    const int dir = gArmedFolderFd;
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
    ::unlinkat(gArmedRootFd, gArmedName, AT_REMOVEDIR);
    if (gArmedFallback[0] != '\0')
        ::rmdir(gArmedFallback);
    gArmed = 0;
}

void RemoveStaleWorkFolders()
{
    QString rootPath;
    const int root = DiskProc::OpenFirstWorkRoot(rootPath);
    if (root >= 0) {
        SweepRoot(root);
        ::close(root);
    }
    // Last-resort roots of earlier runs: each is removed once the work
    // folder it held is gone.
    const int temp = ::open(QFile::encodeName(DiskProc::FallbackRoot()).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp < 0)
        return;
    const QByteArray current = QFile::encodeName(QFileInfo(gFallbackRoot).fileName());
    for (const QByteArray &name : NamesIn(temp)) {
        if (!DiskProc::IsPrivateFallbackName(name) || name == current)
            continue;
        const int fallback = OpenOwnFolderAt(temp, name.constData());
        if (fallback < 0)
            continue;
        const bool swept = SweepRoot(fallback) > 0;
        ::close(fallback);
        if (swept)
            ::unlinkat(temp, name.constData(), AT_REMOVEDIR);
    }
    ::close(temp);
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
