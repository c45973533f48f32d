/*
 * Claims an output name exclusively and holds its descriptor until the run ends: create opens the
 * file with ending signals blocked and registers it with the engine's signal handling, keep closes
 * and keeps it, and discard removes it. keep and discard unlink the name only when it still leads
 * to the descriptor's file, and both end in release, which drops the signal registration; the
 * destructor discards whatever is still held.
 */
#include "cli/NewOutputFile.h"

#include "engine/EndingSignals.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// lstat does not follow a link, so a link put under the name later never matches the held file's
// device and inode.
bool SameFile(int fd, const char *path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

} // namespace

NewOutputFile::~NewOutputFile()
{
    discard();
}

int NewOutputFile::create(const QString &path)
{
    // A file still held from an earlier create is removed first.
    discard();
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return ENOENT;
    if (static_cast<size_t>(native.size()) > PATH_MAX)
        return ENAMETOOLONG;

    // The handler is in place before the file exists, and the signals wait
    // while the file is made and recorded, so that no moment leaves it behind.
    m_signals = std::make_unique<EncDecMsg2::EndingSignalsCaught>();
    sigset_t before;
    EncDecMsg2::BlockEndingSignals(before);

    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    // errno is saved here because the pthread_sigmask call below may change it.
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        m_fd = fd;
        m_path = native.toStdString();
        EncDecMsg2::HoldOutputForSignals(fd, native);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        m_signals.reset();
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
    EncDecMsg2::ReleaseOutputForSignals();
    m_signals.reset();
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
    // An interrupted close is counted as done, so the file is kept.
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
    // The comparison needs the open descriptor, so it comes before the close.
    if (nameLeadsToFile())
        ::unlink(m_path.c_str());
    ::close(m_fd);
    release();
}

} // namespace cli
