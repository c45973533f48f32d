#include "libs/posixio/posixio.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posixio {

namespace {

// Calls writeSome with the count written so far until n bytes are written;
// interrupted calls are repeated. False on a write error.
template <typename WriteSome>
bool writeAll(size_t n, WriteSome writeSome)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t w = writeSome(done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// Overwrites every byte of the open regular file with zeros and flushes it
// to the device, so that unlinking it afterwards leaves nothing readable in
// its blocks. Used on the failure paths of a target that may hold plaintext.
void overwriteOpenFile(int fd, off_t from = 0)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= from)
        return;
    static const unsigned char zeros[65536] = {};
    off_t at = from;
    while (at < st.st_size) {
        const size_t n = static_cast<size_t>(
            std::min<off_t>(st.st_size - at, static_cast<off_t>(sizeof zeros)));
        if (!writeFullAt(fd, zeros, n, at))
            break;
        at += static_cast<off_t>(n);
    }
    ::fsync(fd);
}

} // namespace

Fd::~Fd()
{
    close();
}

int Fd::close()
{
    if (fd_ < 0)
        return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    // A close interrupted by a signal has still released the descriptor.
    if (result != 0 && errno != EINTR)
        return errno;
    return 0;
}

ssize_t readFull(int fd, void *buf, size_t n)
{
    auto *bytes = static_cast<unsigned char *>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, bytes + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

bool writeFull(int fd, const void *buf, size_t n)
{
    const auto *bytes = static_cast<const unsigned char *>(buf);
    return writeAll(n, [&](size_t done) { return ::write(fd, bytes + done, n - done); });
}

bool writeFullAt(int fd, const void *buf, size_t n, off_t offset)
{
    const auto *bytes = static_cast<const unsigned char *>(buf);
    return writeAll(n, [&](size_t done) {
        return ::pwrite(fd, bytes + done, n - done, offset + static_cast<off_t>(done));
    });
}

int openForReading(const char *path, Fd &fd, off_t *size)
{
    if (size)
        *size = 0;
    if (!path || !*path)
        return ENOENT;
    // Opened without waiting for a writer, so a FIFO nobody writes to cannot
    // hang the program; the descriptor then blocks again, and such a FIFO
    // reads as empty at once while one with a writer reads normally.
    int handle;
    do {
        handle = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return errno;
    Fd opened(handle);
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (size)
        *size = S_ISREG(st.st_mode) ? st.st_size : 0;
    fd.reset(opened.release());
    return 0;
}

int openNoFollow(const char *path, int access)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    return ::open(path, access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

int createExclusive(const char *path, mode_t mode)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

TargetFile::TargetFile(const char *path, mode_t mode)
{
    if (!path || !*path)
        return;
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd_ >= 0)
        path_ = path;
}

TargetFile::~TargetFile()
{
    if (fd_ >= 0) {
        // What was written so far may be plaintext: it is overwritten before
        // the name goes, or its blocks would outlive the unlink.
        overwriteOpenFile(fd_);
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

bool TargetFile::commit()
{
    // Flushed before the close, so that a failing device is seen while the
    // descriptor can still overwrite what it wrote.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        overwriteOpenFile(fd_);
        ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        ::unlink(path_.c_str());
        return false;
    }
    return true;
}

WrittenRange::WrittenRange(int fd) : fd_(fd), start_(fd < 0 ? -1 : ::lseek(fd, 0, SEEK_CUR))
{
}

WrittenRange::~WrittenRange()
{
    if (start_ < 0)
        return;
    overwriteOpenFile(fd_, start_);
    while (::ftruncate(fd_, start_) != 0 && errno == EINTR) {
    }
    ::lseek(fd_, start_, SEEK_SET);
}

namespace {

// Keeps an opened descriptor when it is a folder owned by `owner`.
int keptWhenOwnFolder(int fd, uid_t owner)
{
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != owner) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

} // namespace

int openOwnFolderBelow(const std::string &top, const std::string &below, uid_t owner)
{
    if (top.empty() || top.front() != '/' || (!below.empty() && below.front() == '/')) {
        errno = EINVAL;
        return -1;
    }
    int fd = keptWhenOwnFolder(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), owner);
    size_t at = 0;
    while (fd >= 0 && at < below.size()) {
        size_t end = below.find('/', at);
        if (end == std::string::npos)
            end = below.size();
        const std::string name = below.substr(at, end - at);
        at = end + 1;
        if (name.empty())
            continue;
        if (name == "." || name == "..") {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(fd, name.c_str(), flags);
        if (next < 0 && errno == ENOENT && ::mkdirat(fd, name.c_str(), 0700) == 0)
            next = ::openat(fd, name.c_str(), flags);
        const int error = errno;
        ::close(fd);
        errno = error;
        fd = keptWhenOwnFolder(next, owner);
    }
    return fd;
}

void splitAtOwnTop(const std::string &folder, const std::string &home, std::string &top,
                   std::string &below)
{
    if (home.size() > 1 && home.front() == '/' && folder.size() > home.size() + 1
        && folder.compare(0, home.size(), home) == 0 && folder[home.size()] == '/') {
        top = home;
        below = folder.substr(home.size() + 1);
        return;
    }
    top = folder;
    below.clear();
    struct stat st {};
    while (top.size() > 1 && ::stat(top.c_str(), &st) != 0) {
        const size_t slash = top.rfind('/');
        const std::string name = top.substr(slash + 1);
        below = below.empty() ? name : name + '/' + below;
        top = slash == 0 ? std::string("/") : top.substr(0, slash);
    }
}

} // namespace posixio
