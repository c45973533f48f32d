#pragma once
// The encrypted message file of an encrypt command. Its name is claimed once,
// before the message is read: created exclusively, never through a link. The
// engine then writes through the open descriptor only, so a file or link put
// under the name later is never followed, replaced or truncated.

#include "engine/EndingSignals.h"

#include <QString>

#include <memory>

#include <string>

namespace cli {

// While one of these lives, every signal that would end the process ends a
// run cleanly: the output file held (if any) is removed and the engine's
// work folder is wiped and removed before the signal ends the process.
using EndingSignalsCaught = EncDecMsg2::EndingSignalsCaught;

class NewOutputFile {
public:
    NewOutputFile() = default;
    // A file still held is removed, as after a failed run.
    ~NewOutputFile();
    NewOutputFile(const NewOutputFile &) = delete;
    NewOutputFile &operator=(const NewOutputFile &) = delete;

    // Creates the empty file (mode 0644 before the umask). Returns 0, or the
    // errno value: EEXIST when anything, a dangling link included, has the
    // name. While the file is held, an interrupt or termination removes it
    // before the process ends (see EndingSignalsCaught).
    int create(const QString &path);

    int descriptor() const { return m_fd; }

    // Closes the finished file and keeps it. Returns 0, the errno value of a
    // failed close (the file is then removed), or ENOENT when the name no
    // longer leads to the file written (something removed or replaced it, and
    // whatever is there now is left alone).
    int keep();

    // Closes and removes the file after a failed run; a name that leads
    // elsewhere by now is left alone.
    void discard();

private:
    bool nameLeadsToFile() const;
    void release();

    int m_fd = -1;
    std::string m_path;
    std::unique_ptr<EncDecMsg2::EndingSignalsCaught> m_signals;
};

} // namespace cli
