#pragma once
// Small helpers over the POSIX file calls, shared by the in-house libraries
// and the file procedures: whole reads and writes that ride out interrupted
// calls, a descriptor that closes itself, a target file that is removed
// unless it is completed, and opening a name without following a link there.
// Every helper leaves errno as the failing call set it.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace posixio {

// An open file descriptor that is closed when the holder goes away.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; returns 0 or the errno of a failed close.
    int close();
    // Closes what is held and takes over another descriptor.
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }
    // Gives the descriptor up without closing it.
    int release()
    {
        const int v = fd_;
        fd_ = -1;
        return v;
    }

private:
    int fd_;
};

// Reads up to n bytes from the current position; fewer only at the end of the
// file. Returns the count read, or -1 on a read error.
[[nodiscard]]
ssize_t readFull(int fd, void *buf, size_t n);

// Writes all n bytes at the current position. False on a write error.
[[nodiscard]]
bool writeFull(int fd, const void *buf, size_t n);

// Writes all n bytes at offset, leaving the file position alone. False on a
// write error.
[[nodiscard]]
bool writeFullAt(int fd, const void *buf, size_t n, off_t offset);

// Opens an existing file for reading. A null or empty path fails with ENOENT,
// a folder with EISDIR. The open never waits for a FIFO's writer: a FIFO
// without one reads as empty. On success `size` (when given) holds the length
// of a regular file, 0 for anything else. Returns 0 or an errno value.
[[nodiscard]]
int openForReading(const char *path, Fd &fd, off_t *size = nullptr);

// Opens an existing name without following a link there (a link fails with
// ELOOP) and without waiting on a FIFO. access is O_RDONLY, O_WRONLY or
// O_RDWR. Returns the descriptor, or -1.
[[nodiscard]]
int openNoFollow(const char *path, int access);

// Opens the folder `top`/`below` when every step to it belongs to `owner`:
// `top` itself (reached as its path says: the way to it is the system's)
// and each name of `below` ("a/b", relative), opened one by one relative to
// the one before without following a link. A missing name is made with mode
// 0700. Returns the descriptor of the last folder, or -1 when a step is not
// a folder, is a link, is "." or "..", belongs to another account or cannot
// be opened or made; nothing further down is made then.
[[nodiscard]]
int openOwnFolderBelow(const std::string &top, const std::string &below, uid_t owner);

// Where the ownership check of a per-user folder starts: `home` when
// `folder` lies below it, else the deepest folder on the way to `folder`
// that exists now (`folder` itself when it does). Sets `top` and the rest
// of the way, `below`. Both paths absolute and without "." or "..".
void splitAtOwnTop(const std::string &folder, const std::string &home, std::string &top,
                   std::string &below);

// Creates a new file exclusively: any existing name, a dangling link
// included, makes it fail with EEXIST. Returns the descriptor, or -1.
[[nodiscard]]
int createExclusive(const char *path, mode_t mode);

// The output file of a run, created or truncated. Unless commit() succeeds
// the file is overwritten with zeros, flushed, closed and removed, so a
// failed run never leaves a partial file behind, nor its bytes in the blocks
// of another link to the same file.
class TargetFile {
public:
    TargetFile(const char *path, mode_t mode);
    ~TargetFile();
    TargetFile(const TargetFile &) = delete;
    TargetFile &operator=(const TargetFile &) = delete;
    // The descriptor, or -1 when the file could not be opened.
    int fd() const { return fd_; }
    // Closes the file and keeps it. False (and the file removed) when the
    // close fails, since written data may then be lost.
    bool commit();

private:
    int fd_ = -1;
    std::string path_;
};

// What a run writes into a target its caller holds open, from the position
// the target had when the run began. Unless keep() is called, the written
// part is overwritten with zeros, flushed and cut off again, so a failed run
// leaves the file as it was handed over.
class WrittenRange {
public:
    explicit WrittenRange(int fd);
    ~WrittenRange();
    WrittenRange(const WrittenRange &) = delete;
    WrittenRange &operator=(const WrittenRange &) = delete;
    // False when the target has no position to start from (not open, a pipe).
    bool valid() const { return start_ >= 0; }
    void keep() { start_ = -1; }

private:
    int fd_;
    off_t start_;
};

} // namespace posixio
