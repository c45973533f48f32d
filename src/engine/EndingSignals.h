#pragma once
// The signals that end a run early. Every signal whose default action ends
// the process, and that a program can catch, is caught while a holder lives:
// the output file being written is removed and the work folder of the run in
// progress is wiped and removed, then the signal takes its default action.
// A signal that was ignored when catching began (a run under nohup) stays
// ignored, and one that something else in the process already handles stays
// with it.

#include <QByteArray>

#include <csignal>

namespace EncDecMsg2 {

class EndingSignalsCaught {
public:
    EndingSignalsCaught();
    ~EndingSignalsCaught();
    EndingSignalsCaught(const EndingSignalsCaught &) = delete;
    EndingSignalsCaught &operator=(const EndingSignalsCaught &) = delete;
};

// The signals caught, as a set.
sigset_t EndingSignalSet();

// Blocks the ending signals; `before` receives the mask to put back.
void BlockEndingSignals(sigset_t &before);

// The output file that an ending signal removes: the descriptor written and
// its name, removed only while the name still leads to that file. False
// (nothing held) when the name is too long to keep.
bool HoldOutputForSignals(int fd, const QByteArray &nativePath);
void ReleaseOutputForSignals();

// Whether `signal` is one of the ending signals caught.
bool IsEndingSignal(int signal);

} // namespace EncDecMsg2
