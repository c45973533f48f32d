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

// Folder of the current run, ending in "/": a fresh numbered folder
// "temp_slpNNN" on the work root (DiskProc::OpenFirstWorkRoot), or inside
// the private last-resort root (DiskProc::PrivateFallbackRoot) when none can
// be made there; empty when not even that could be made.
extern QString strWorkFolder;

// Makes, opens and locks a fresh numbered work folder and sets
// strWorkFolder. The root and the folder are held as descriptors for the
// run: the folder is made with mkdirat in the checked root and opened
// without following a link. Reports nothing.
void PrepareWorkFolder();

// The work folder of the run, held open; -1 when there is none. Every file
// of the run is made, opened and unlinked relative to it.
int WorkFolderDescriptor();

// Wipes the regular files of the latest run's work folder and removes it,
// through the descriptors held, and the last-resort root that held it.
// Failures are ignored; a folder that could not be removed stays known for
// the next call.
void RemoveWorkFolder();

// Name of the lock file inside a work folder. A run holds an exclusive flock
// on it from PrepareWorkFolder to RemoveWorkFolder, so that a folder whose
// lock is free belongs to no running program.
extern const char WorkFolderLockName[];

// Wipes and removes this user's work folders that no run holds, on the work
// root and in the last-resort roots of earlier runs: only folders named
// exactly "temp_slp" and three digits, opened without following a link,
// owned by the effective user, holding a lock file that is free. Their
// regular files are overwritten and unlinked through the folder's
// descriptor; nothing else is touched, and a folder with anything else left
// in it stays. A last-resort root is removed once its folder is gone.
// Called once at the start of either program.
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
