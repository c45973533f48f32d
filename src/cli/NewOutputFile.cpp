#include "cli/NewOutputFile.h"

#include "engine/WorkFolder.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The file held, for the signal handler: only calls that are safe there.
int gHeldFd = -1;
char gHeldPath[PATH_MAX + 1];
struct sigaction gPrevious[std::size(kEndingSignals)];
// How many holders want the ending signals caught; the handler is put in
// place by the first and the previous actions back by the last.
int gCatchers = 0;

bool SameFile(int fd, const char *path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

extern "C" void RemoveHeldFileAndEnd(int signal)
{
    if (gHeldFd >= 0 && SameFile(gHeldFd, gHeldPath))
        ::unlink(gHeldPath);
    // The stages of the run in progress may hold plaintext.
    EncDecMsg2::WipeWorkFolderFromSignalHandler();
    // The signal is blocked while it is handled: it ends the process, as it
    // would have without the handler, as soon as the handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void CatchEndingSignals()
{
    if (gCatchers++ > 0)
        return;
    struct sigaction remove {};
    remove.sa_handler = RemoveHeldFileAndEnd;
    sigemptyset(&remove.sa_mask);
    for (const int signal : kEndingSignals)
        sigaddset(&remove.sa_mask, signal);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &remove, &gPrevious[i]);
}

void ReleaseEndingSignals()
{
    if (--gCatchers > 0)
        return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
}

} // namespace

EndingSignalsCaught::EndingSignalsCaught()
{
    CatchEndingSignals();
}

EndingSignalsCaught::~EndingSignalsCaught()
{
    ReleaseEndingSignals();
}

NewOutputFile::~NewOutputFile()
{
    discard();
}

int NewOutputFile::create(const QString &path)
{
    discard();
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return ENOENT;
    if (static_cast<size_t>(native.size()) > PATH_MAX)
        return ENAMETOOLONG;
    std::memcpy(gHeldPath, native.constData(), static_cast<size_t>(native.size()) + 1);

    // The handler is in place before the file exists, and the signals wait
    // while the file is made and recorded, so that no moment leaves it behind.
    CatchEndingSignals();
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals)
        sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &before);

    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        m_fd = fd;
        m_path = native.toStdString();
        gHeldFd = fd;
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        ReleaseEndingSignals();
        return error;
    }
    return 0;
}

bool NewOutputFile::nameLeadsToFile() const
{
    return m_fd >= 0 && SameFile(m_fd, m_path.c_str());
}

void NewOutputFile::release()
{
    gHeldFd = -1;
    ReleaseEndingSignals();
    m_fd = -1;
    m_path.clear();
}

int NewOutputFile::keep()
{
    if (m_fd < 0)
        return EBADF;
    const int fd = m_fd;
    if (!nameLeadsToFile()) {
        ::close(fd);
        release();
        return ENOENT;
    }
    // Written data can still be lost when the close fails.
    int error = 0;
    if (::close(fd) != 0 && errno != EINTR) {
        error = errno;
        ::unlink(m_path.c_str());
    }
    release();
    return error;
}

void NewOutputFile::discard()
{
    if (m_fd < 0)
        return;
    if (nameLeadsToFile())
        ::unlink(m_path.c_str());
    ::close(m_fd);
    release();
}

} // namespace cli
