#include "cli/KeyInput.h"

#include "keys/CRC.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {
constexpr int kMinKeyLength = 16;
constexpr int kMaxKeyLength = 64;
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

static QString FirstLine(const QByteArray &bytes)
{
    qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        end = bytes.size();
    QByteArray line = bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool ReadKeyFile(const QString &path, QString &key, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // A key line is short; the rest of the file is not read.
    const QByteArray head = file.read(64 * 1024);
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    key = FirstLine(head);
    return true;
}

bool PromptForKey(const QString &prompt, QString &key)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios saved {};
    const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
    if (!isTerminal) {
        ::close(fd);
        return false;
    }
    const QByteArray promptBytes = prompt.toUtf8() + ' ';
    if (::write(fd, promptBytes.constData(), static_cast<size_t>(promptBytes.size())) < 0) {
        ::close(fd);
        return false;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);

    QByteArray line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line.append(c);
    ::tcsetattr(fd, TCSAFLUSH, &saved);
    if (::write(fd, "\n", 1) < 0) {
        // The newline only tidies the terminal; the key was read.
    }
    ::close(fd);
    key = FirstLine(line);
    line.fill('\0');
    return true;
}

} // namespace cli
