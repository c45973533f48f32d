#include "files/NumberedLock.h"

#include "files/DiskProc.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

NumberedLock::NumberedLock(const QString &base, int count)
{
    QString rootPath;
    const int root = DiskProc::OpenFirstWorkRoot(rootPath);
    if (root < 0)
        return;
    for (int n = 0; n < count && m_fd < 0; ++n) {
        const QByteArray name =
            QFile::encodeName(base + QString::number(n) + QStringLiteral(".lock"));
        // Only a plain file of our own, opened without following a link.
        const int fd = ::openat(root, name.constData(),
                                O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            m_number = n;
        } else {
            ::close(fd);
        }
    }
    ::close(root);
}

NumberedLock::~NumberedLock()
{
    // Closing the descriptor frees the lock; the empty file stays for the
    // next holder (removing it could let two processes hold one number).
    if (m_fd >= 0)
        ::close(m_fd);
}
