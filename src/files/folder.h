#pragma once
// Folder operations: the folder browser, new numbered folders on the work
// root (the message engine's private work folders) and deleting a folder with
// everything in it. Paths use "/" as the separator. Nothing here shows a
// message.

#include <QString>

class QWidget;

namespace folder {

// The same test as TS_common::FolderExists: the path, without leading and
// trailing spaces, names an existing folder.
bool FolderExists(const QString &path);

// Lets the user choose a folder with the system's folder browser, owned by
// `owner`, with `prompt` as its instruction. The full path of the chosen
// folder, or an empty string when the user cancels. The browser is always
// resizable; newStyle is accepted for callers that ask for it.
QString BrowseForFolder(QWidget *owner, const QString &prompt, bool newStyle);

// Makes the first free folder <work root>/<base>NNN (NNN from 001 to 999,
// three digits) with mode 0700 and returns its path, followed by "/" when
// trailingSeparator is true. A name under which anything exists (file,
// folder or link) is skipped. The work root is DiskProc::FirstFixedDrive, or
// the system's temporary folder when there is none. Empty when no folder
// could be made; a folder that this call did not make is never removed.
QString CreateNumberedFolder(const QString &base, bool trailingSeparator);

// Deletes the folder (trailing "/" removed first) with all files and
// subfolders in it. Links inside are deleted as links, never followed; a path
// that is itself a link is not a folder. Without force a read-only file
// (no owner write permission) stops the deletion. The file-system root, the
// work roots, the system's temporary folder, the home folder and any folder
// that holds one of them are never deleted. True when the folder is gone;
// else false with the error's description in errorText (emptied first).
// Nothing is retried.
[[nodiscard]]
bool DeleteFolder(const QString &path, QString &errorText, bool force);

} // namespace folder
