#pragma once
// Helpers for the file, folder and text-detection tests: writing fixtures,
// reading results back, setting environment variables for one test, and
// telling whether permission checks apply (they do not for the superuser).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <optional>
#include <unistd.h>

namespace filestest {

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size() && f.flush();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// The system's description of an error number, as the procedures report it.
inline QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Sets (or, with std::nullopt, removes) an environment variable until the
// end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QString> &value)
        : name_(name), hadValue_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (hadValue_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    bool hadValue_;
    QByteArray old_;
};

} // namespace filestest
