#pragma once
// Where the command-line tool takes its key from, and the key rules it
// shares with the key entry dialog.

#include <QString>

namespace cli {

enum class KeySource { Environment, KeyFile, Terminal, None };

// The key as the key dialog would accept it: leading and trailing spaces
// removed and every run of spaces inside made one space.
QString TidyKey(const QString &typed);

// Whether the key has 16 to 64 significant characters (after NormalizeKey).
bool KeyFollowsRules(const QString &key);

// The first line of a key file, without its line break. Returns false and
// sets error when the file cannot be read.
bool ReadKeyFile(const QString &path, QString &key, QString &error);

// Asks for the key on the terminal (/dev/tty) without echoing it. Returns
// false when there is no terminal to ask on.
bool PromptForKey(const QString &prompt, QString &key);

} // namespace cli
