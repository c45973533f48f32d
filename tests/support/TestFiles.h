#pragma once
// File helpers for the tests: writing fixtures, reading results back and
// making random content.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

namespace testfiles {

// Writes bytes into a new or truncated file; true when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes);

// The whole file, or an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// The arguments a stand-in program recorded, each ended by a NUL, read as
// file names (UTF-8); empty when nothing was recorded.
QStringList readRecordedArguments(const QString &path);

// n random bytes, the same ones for the same seed.
QByteArray randomBytes(qsizetype n, quint32 seed);

// n random bytes from the global generator, different on every call.
QByteArray randomBytes(qsizetype n);

// While it lives, no file of this process may grow past `bytes`: a write
// past that fails (EFBIG) instead of ending the process, as SIGXFSZ is
// ignored meanwhile. The earlier limit and handling come back with its end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // Whether the limit is in force.
    bool active() const { return m_active; }

private:
    bool m_active = false;
    struct rlimit m_limit {};
    struct sigaction m_action {};
};

} // namespace testfiles
