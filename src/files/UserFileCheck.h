#pragma once
// The one look at a file a user named (chosen, dropped, given on the
// command line) before anything is read from it or written to it: what the
// name leads to, its size and the system's error. It only looks and reports;
// each caller chooses its own words and decides what it accepts.

#include <QString>

namespace FileProc {

// What a name leads to, links followed.
enum class UserFileKind {
    Missing,     // nothing of that name, or a link that leads nowhere
    Unreachable, // the name cannot be looked up: a folder on the way may not
                 // be searched, links loop, the name is too long
    RegularFile,
    Folder,
    Pipe,        // a FIFO
    Device,      // a character or block device
    Socket,
};

// Whether a regular file is also opened once, to tell whether it can be read.
enum class UserFileOpen { LookOnly, TryReading };

struct UserFileCheck {
    UserFileKind kind = UserFileKind::Missing;
    bool link = false;     // the name itself is a symbolic link; kind is where it leads
    qint64 size = 0;       // the length of a regular file; 0 for anything else
    bool readable = false; // a regular file that opened for reading (TryReading only)
    int error = 0;         // the system's error number: of the look-up (Missing,
                           // Unreachable) or of the open (a regular file that is
                           // not readable); 0 otherwise

    // Something is there that is not a regular file: a folder, a pipe, a
    // device or a socket.
    bool isSpecial() const
    {
        return kind != UserFileKind::Missing && kind != UserFileKind::Unreachable
            && kind != UserFileKind::RegularFile;
    }
    // The system's description of `error`; empty when there is none.
    QString errorText() const;
};

// Looks at the name. A regular file is opened only with TryReading, without
// waiting and without becoming the controlling terminal; nothing else is
// ever opened (that could meet a pipe's writer or start a device). An empty
// name is missing.
[[nodiscard]]
UserFileCheck CheckUserFile(const QString &path, UserFileOpen open = UserFileOpen::LookOnly);

} // namespace FileProc
