/*
 * Runs slow calls on a worker thread while the application's thread keeps turning its event loop,
 * and lets short waits turn events instead of sleeping. A process-wide count of live
 * WaitsTurnEvents objects, checked together with the current thread, tells whether waits should
 * turn events here.
 */
#include "platform/EventTurningWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace platform {

namespace {

// Count of live WaitsTurnEvents objects; atomic because any thread may create or destroy one.
std::atomic<int> gTurningScopes{0};

bool OnApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

} // namespace

void RunOffThread(const std::function<void()> &call)
{
    if (!OnApplicationThread()) {
        call();
        return;
    }
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(call));
    // Queued to this thread: the loop quits once it turns after the call's
    // end, however soon the call ends.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    loop.exec();
    // The finished signal may be handled before the thread has fully stopped; waiting keeps the
    // QThread from being destroyed while still running.
    worker->wait();
}

WaitsTurnEvents::WaitsTurnEvents()
{
    ++gTurningScopes;
}

WaitsTurnEvents::~WaitsTurnEvents()
{
    --gTurningScopes;
}

bool WaitsTurnEventsHere()
{
    return gTurningScopes.load() > 0 && OnApplicationThread();
}

void WaitTurningEvents(int milliseconds)
{
    // Zero or negative waits return at once, without turning any events.
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace platform
