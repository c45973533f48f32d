#pragma once
// Waiting without freezing the window. A run of encryption or decryption
// stays on the window's thread, step by step; only its slow calls (key
// derivation, cipher and compression runs) go to a worker thread, one at a
// time, and its short waits (after a temporary name, between deletion
// retries) let the window's events run. Meanwhile the window repaints, its
// clock ticks and its Quit button answers; every other control is disabled
// by the window itself, so no command starts twice.
//
// Qt Core alone: the command-line tool links this library too, and there
// (no application object, or no event loop to turn) a call simply runs here
// and a wait simply sleeps.

#include <functional>

namespace platform {

// Runs `call` to its end on a worker thread while this thread's event loop
// turns, then returns. Nothing is shared with the worker but what `call`
// captures: its inputs go in, its result comes back through them. Called
// off the application's thread, or without an application, the call runs
// here directly.
void RunOffThread(const std::function<void()> &call);

// While one of these exists, the program's waits (platform::sleepMs with the
// real sleep in force) made on the application's thread let its events run
// instead of holding the thread.
class WaitsTurnEvents {
public:
    WaitsTurnEvents();
    ~WaitsTurnEvents();
    WaitsTurnEvents(const WaitsTurnEvents &) = delete;
    WaitsTurnEvents &operator=(const WaitsTurnEvents &) = delete;
};

// Whether waits now turn the event loop (a WaitsTurnEvents exists and this
// is the application's thread).
bool WaitsTurnEventsHere();

// Waits `milliseconds` with this thread's event loop turning.
void WaitTurningEvents(int milliseconds);

} // namespace platform
