#pragma once
// The size limits shared by the engine and the main window, the private work
// folder in which every intermediate file of a run lives, and the wiping of
// the files that held plaintext.

#include <QString>

namespace EncDecMsg2 {

// The values of the three size limits. A value equal to a limit is accepted.
// Largest text file loaded into the message box, in bytes.
inline constexpr qint32 MaxTextLength = 61440;
// Largest file that may be appended, in bytes.
inline constexpr qint32 MaxAppendedFileSize = 2027520;
// Longest name, without its folder, of a file to append, in characters.
inline constexpr qint32 MaxFileNameLength = 990;

// The limits in force, as the program checks them: start-up sets them with
// SetSizeLimits.
extern qint32 lngMaxTextLength;
extern qint32 lngMaxAppendedFileSize;
extern qint32 lngMaxFileNameLength;

// Sets the three limits in force to MaxTextLength, MaxAppendedFileSize and
// MaxFileNameLength.
void SetSizeLimits();

// Folder of the current run, ending in "/". A fresh numbered folder
// "temp_slpNNN" on the work root, or the private last-resort root
// (DiskProc::PrivateFallbackRoot) when no numbered folder could be made;
// empty when not even that could be made.
extern QString strWorkFolder;

// Makes a fresh numbered work folder and sets strWorkFolder; falls back to the
// private last-resort root. Reports nothing.
void PrepareWorkFolder();

// Deletes the work folder of the latest run with everything in it. Only a
// folder that PrepareWorkFolder made is ever deleted, never the fall-back
// folder. Failures are ignored.
void RemoveWorkFolder();

// Name of the lock file inside a work folder. A run holds an exclusive flock
// on it from PrepareWorkFolder to RemoveWorkFolder, so that a folder whose
// lock is free belongs to no running program.
extern const char WorkFolderLockName[];

// Wipes and removes this user's work folders ("temp_slp*" on the work root)
// that no run holds: each regular file in them is overwritten before it is
// unlinked. A folder whose lock file is held is left alone, as is a folder
// without a lock file made less than a minute ago (its run may be about to
// take the lock). Called once at the start of either program.
void RemoveStaleWorkFolders();

// For a signal handler that ends the process: overwrites every regular file
// in the work folder of the run in progress, unlinks it and removes the
// folder, with async-signal-safe calls only. Does nothing between runs.
void WipeWorkFolderFromSignalHandler();

// Overwrites a temporary file that held plaintext or compressed plaintext,
// then deletes it. Returns true when the file is gone.
[[nodiscard]]
bool WipeFile(const QString &path);

// Deletes a temporary file that holds only ciphertext, without overwriting it.
[[nodiscard]]
bool DeleteTempFile(const QString &path);

// The folder that holds `path`, as shown in messages about it.
QString FolderOfPath(const QString &path);

} // namespace EncDecMsg2
