#pragma once
// Existence tests for folders and files, shared by the whole program.

#include <QString>

namespace TS_common {

// True when the path, with leading and trailing spaces removed, names an
// existing folder (a link to a folder counts).
bool FolderExists(const QString &path);

// True when the path names something that exists and is not a folder (links
// are followed); false for an empty path, without asking the file system.
bool IsExistingFile(const QString &path);

} // namespace TS_common
