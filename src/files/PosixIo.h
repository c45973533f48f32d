#pragma once
// Small helpers over the POSIX file calls shared by the file procedures.
// They keep errno so that callers can tell a permission failure from others
// and report the system's own description of the error.

#include "libs/posixio/posixio.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace FileProc::detail {

// Path as handed to the system calls.
QByteArray nativePath(const QString &path);

// The system's description of an errno value.
QString errorDescription(int errorNumber);

// An open file descriptor that is closed when the holder goes away.
using Fd = posixio::Fd;

// Opens an existing file for reading. Refuses folders (EISDIR). On success
// `size` holds the file's length. Returns 0 or an errno value.
[[nodiscard]]
int openForReading(const QString &path, Fd &fd, qint64 &size);

// Reads up to `count` bytes from the current position; fewer only at the end
// of the file. Returns 0 or an errno value.
[[nodiscard]]
int readUpTo(int fd, qint64 count, QByteArray &out);

// Reads from the current position to the end of the file, for files whose
// length is not known beforehand (a pipe, a device). With `limit` above 0 at
// most `limit` bytes are read; a caller that passes one byte more than it
// accepts can tell a source that is too large. Without a limit more than the
// program's 32-bit lengths fails with EFBIG. Returns 0 or an errno value.
[[nodiscard]]
int readToEnd(int fd, qint64 limit, QByteArray &out);

// Writes every byte. Returns 0 or an errno value.
[[nodiscard]]
int writeAll(int fd, const QByteArray &bytes);

// True when something of that name exists, links included (a dangling
// symbolic link exists). A name that cannot be looked up for lack of
// permission counts as existing too: it cannot be claimed as free.
bool nameIsTaken(const QString &path);

// Calls onLine with each line of the file, without its line end. CR LF, LF
// and a lone CR each end a line; a last line without a line end counts when it
// is not empty. Reading stops when onLine returns false. Returns 0 or an errno
// value.
int forEachLine(const QString &path, const std::function<bool(const QByteArray &)> &onLine);

} // namespace FileProc::detail
