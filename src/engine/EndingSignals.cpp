#include "engine/EndingSignals.h"

#include "engine/WorkFolder.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace EncDecMsg2 {

namespace {

// Every signal whose default action ends the process (with or without a
// core file) and that can be caught; the real-time signals are added apart.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,   SIGXFSZ, SIGVTALRM,
    SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

constexpr int kMaxSignal = 65;
struct sigaction gPrevious[kMaxSignal];
bool gCaught[kMaxSignal];
// How many holders want the signals caught: the first puts the handler in
// place, the last puts the previous actions back.
int gHolders = 0;

// The output held, for the handler: written before gOutputHeld is set.
int gHeldFd = -1;
char gHeldPath[PATH_MAX + 1];
volatile sig_atomic_t gOutputHeld = 0;

template <typename F>
void ForEachEndingSignal(F f)
{
    for (const int signal : kEndingSignals)
        f(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < kMaxSignal; ++signal)
        f(signal);
}

bool SameFile(int fd, const char *path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

extern "C" void CleanUpAndEnd(int signal)
{
    if (gOutputHeld && gHeldFd >= 0 && SameFile(gHeldFd, gHeldPath))
        ::unlink(gHeldPath);
    // The stages of the run in progress may hold plaintext.
    WipeWorkFolderFromSignalHandler();
    // Every ending signal is blocked while this runs: the signal ends the
    // process, as it would have without the handler, once it returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

sigset_t EndingSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    ForEachEndingSignal([&](int signal) { sigaddset(&set, signal); });
    return set;
}

bool IsEndingSignal(int signal)
{
    const sigset_t set = EndingSignalSet();
    return sigismember(&set, signal) == 1;
}

void BlockEndingSignals(sigset_t &before)
{
    const sigset_t set = EndingSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &before);
}

EndingSignalsCaught::EndingSignalsCaught()
{
    if (gHolders++ > 0)
        return;
    struct sigaction cleanUp {};
    cleanUp.sa_handler = CleanUpAndEnd;
    cleanUp.sa_mask = EndingSignalSet();
    ForEachEndingSignal([&](int signal) {
        gCaught[signal] = false;
        struct sigaction current {};
        // Only a signal left to its default action: an ignored one stays
        // ignored, and one another part of the process handles (a
        // sanitizer's fault report) stays with it.
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
            || current.sa_handler != SIG_DFL)
            return;
        gCaught[signal] = ::sigaction(signal, &cleanUp, &gPrevious[signal]) == 0;
    });
}

EndingSignalsCaught::~EndingSignalsCaught()
{
    if (--gHolders > 0)
        return;
    ForEachEndingSignal([&](int signal) {
        if (gCaught[signal])
            ::sigaction(signal, &gPrevious[signal], nullptr);
        gCaught[signal] = false;
    });
}

bool HoldOutputForSignals(int fd, const QByteArray &nativePath)
{
    gOutputHeld = 0;
    if (fd < 0 || nativePath.isEmpty() || static_cast<size_t>(nativePath.size()) > PATH_MAX)
        return false;
    std::memcpy(gHeldPath, nativePath.constData(), static_cast<size_t>(nativePath.size()) + 1);
    gHeldFd = fd;
    gOutputHeld = 1;
    return true;
}

void ReleaseOutputForSignals()
{
    gOutputHeld = 0;
    gHeldFd = -1;
}

} // namespace EncDecMsg2
