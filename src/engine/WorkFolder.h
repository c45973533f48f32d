#pragma once
// The size limits shared by the engine and the main window, the private work
// folder in which every intermediate file of a run lives, and the wiping of
// the files that held plaintext.

#include <QString>

namespace EncDecMsg2 {

// Largest text file loaded into the message box, in bytes.
extern qint32 lngMaxTextLength;
// Largest file that may be appended, in bytes.
extern qint32 lngMaxAppendedFileSize;
// Longest name, without its folder, of a file to append, in characters.
extern qint32 lngMaxFileNameLength;

// Sets the three limits: 61,440 bytes, 2,027,520 bytes and 990 characters.
// A value equal to a limit is accepted.
void SetSizeLimits();

// Folder of the current run, ending in "/". A fresh numbered folder
// "temp_slpNNN" on the work root, or the system's temporary folder when no
// numbered folder could be made.
extern QString strWorkFolder;

// Makes a fresh numbered work folder and sets strWorkFolder; falls back to the
// system's temporary folder. Reports nothing.
void PrepareWorkFolder();

// Deletes the work folder of the latest run with everything in it. Only a
// folder that PrepareWorkFolder made is ever deleted, never the fall-back
// folder. Failures are ignored.
void RemoveWorkFolder();

// Overwrites a temporary file that held plaintext or compressed plaintext,
// then deletes it. Returns true when the file is gone.
bool WipeFile(const QString &path);

// Deletes a temporary file that holds only ciphertext, without overwriting it.
bool DeleteTempFile(const QString &path);

// The folder that holds `path`, as shown in messages about it.
QString FolderOfPath(const QString &path);

} // namespace EncDecMsg2
