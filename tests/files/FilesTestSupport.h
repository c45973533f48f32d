#pragma once
// Helpers for the file, folder and text-detection tests: writing fixtures,
// reading results back, setting environment variables for one test, and
// telling whether permission checks apply (they do not for the superuser).

#include "support/Environment.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <thread>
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

using testfiles::ScopedEnv;

// Makes a FIFO (named pipe); false when that fails.
inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs `work`, which opens the FIFO at fifoPath, on a thread and waits at
// most `seconds` for it. A call still waiting for a writer then is released
// (a writer comes and goes) so that the test fails instead of hanging.
// True when `work` finished in time.
inline bool finishesWithoutWriter(const QString &fifoPath, const std::function<void()> &work,
                                  int seconds = 5)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        work();
        done.set_value();
    });
    const bool inTime =
        finished.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifoPath).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    worker.join();
    return inTime;
}

} // namespace filestest
