#include "cli/KeyInput.h"

#include "keys/CRC.h"

#include <QByteArray>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kMinKeyLength = 16;
constexpr int kMaxKeyLength = 64;
// A key line is short: the rest of a key file is not read. The terminal
// hands over at most 4,095 characters per line.
constexpr size_t kKeyFileHead = 64 * 1024;
constexpr size_t kTerminalLine = 4096;

// Bytes that held a key: overwritten when they go. Sized once, so no
// reallocation leaves a copy behind.
class KeyBuffer {
public:
    explicit KeyBuffer(size_t size) : m_bytes(new (std::nothrow) char[size]), m_size(size) {}
    ~KeyBuffer()
    {
        if (m_bytes)
            sodium_memzero(m_bytes, m_size);
        delete[] m_bytes;
    }
    KeyBuffer(const KeyBuffer &) = delete;
    KeyBuffer &operator=(const KeyBuffer &) = delete;
    char *data() { return m_bytes; }
    size_t size() const { return m_bytes ? m_size : 0; }

private:
    char *m_bytes;
    size_t m_size;
};

// The first line of `length` bytes, without its line break.
QString FirstLine(const char *bytes, size_t length)
{
    const void *newline = std::memchr(bytes, '\n', length);
    size_t end = newline ? static_cast<size_t>(static_cast<const char *>(newline) - bytes) : length;
    if (end > 0 && bytes[end - 1] == '\r')
        --end;
    return QString::fromUtf8(bytes, static_cast<qsizetype>(end));
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The terminal the key is asked on, and its settings before echo was turned
// off, for the signal handler that puts them back.
int gTerminal = -1;
termios gTerminalSettings {};

extern "C" void RestoreTerminalAndExit(int signal)
{
    ::tcsetattr(gTerminal, TCSANOW, &gTerminalSettings);
    const char newline = '\n';
    if (::write(gTerminal, &newline, 1) < 0) {
        // Nothing more can be done on the way out.
    }
    ::_exit(128 + signal);
}

constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

} // namespace

QString TidyKey(const QString &typed)
{
    QString key = typed;
    qsizetype start = 0;
    while (start < key.size() && key.at(start) == QLatin1Char(' '))
        ++start;
    qsizetype end = key.size();
    while (end > start && key.at(end - 1) == QLatin1Char(' '))
        --end;
    key = key.mid(start, end - start);
    while (key.contains(QLatin1String("  ")))
        key.replace(QLatin1String("  "), QLatin1String(" "));
    return key;
}

bool KeyFollowsRules(const QString &key)
{
    const qsizetype significant = CRC::NormalizeKey(key).size();
    return significant >= kMinKeyLength && significant <= kMaxKeyLength;
}

void WipeKey(QString &key)
{
    if (!key.isEmpty())
        sodium_memzero(key.data(), static_cast<size_t>(key.size()) * sizeof(QChar));
    key.clear();
}

bool TakeKeyFromEnvironment(QString &key)
{
    key.clear();
    char *value = std::getenv("SEALPOST_KEY");
    if (!value)
        return false;
    const size_t length = std::strlen(value);
    key = QString::fromLocal8Bit(value, static_cast<qsizetype>(length));
    sodium_memzero(value, length);
    qunsetenv("SEALPOST_KEY");
    return !key.isEmpty();
}

bool ReadKeyFile(const QString &path, QString &key, QString &error, bool &othersCanRead)
{
    othersCanRead = false;
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = SystemError(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        othersCanRead = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;

    KeyBuffer buffer(kKeyFileHead);
    if (!buffer.size()) {
        ::close(fd);
        error = SystemError(ENOMEM);
        return false;
    }
    // Reads up to the first line break: a pipe may hold more, or close late.
    size_t length = 0;
    while (length < buffer.size() && !std::memchr(buffer.data(), '\n', length)) {
        const ssize_t n = ::read(fd, buffer.data() + length, buffer.size() - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = SystemError(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        length += static_cast<size_t>(n);
    }
    ::close(fd);
    key = FirstLine(buffer.data(), length);
    return true;
}

bool PromptForKey(const QString &prompt, QString &key)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios saved {};
    if (::tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        return false;
    }
    KeyBuffer buffer(kTerminalLine);
    if (!buffer.size()) {
        ::close(fd);
        return false;
    }

    // Whatever ends the process while echo is off gives the echo back first.
    gTerminal = fd;
    gTerminalSettings = saved;
    struct sigaction restore {};
    restore.sa_handler = RestoreTerminalAndExit;
    sigemptyset(&restore.sa_mask);
    for (const int signal : kPromptSignals)
        sigaddset(&restore.sa_mask, signal);
    struct sigaction previous[std::size(kPromptSignals)] {};
    for (size_t i = 0; i < std::size(kPromptSignals); ++i)
        ::sigaction(kPromptSignals[i], &restore, &previous[i]);

    // Echo goes off before the prompt shows, so nothing typed after it is seen.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    const QByteArray promptBytes = prompt.toUtf8() + ' ';
    bool asked = ::write(fd, promptBytes.constData(), static_cast<size_t>(promptBytes.size())) >= 0;

    size_t length = 0;
    while (asked && length < buffer.size()) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        buffer.data()[length++] = c;
    }

    ::tcsetattr(fd, TCSAFLUSH, &saved);
    for (size_t i = 0; i < std::size(kPromptSignals); ++i)
        ::sigaction(kPromptSignals[i], &previous[i], nullptr);
    gTerminal = -1;
    if (asked && ::write(fd, "\n", 1) < 0) {
        // The newline only tidies the terminal; the key was read.
    }
    ::close(fd);
    if (!asked)
        return false;
    key = FirstLine(buffer.data(), length);
    return true;
}

} // namespace cli
