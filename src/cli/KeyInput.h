#pragma once
// Where the command-line tool takes its key from, and the key rules it
// shares with the key entry dialog. Every source is read into memory that is
// wiped once the key is taken from it.

#include <QString>

namespace cli {

// The key as the key dialog would accept it: leading and trailing spaces
// removed and every run of spaces inside made one space.
QString TidyKey(const QString &typed);

// Whether the key has 16 to 64 significant characters (after NormalizeKey).
bool KeyFollowsRules(const QString &key);

// Overwrites the key's characters and empties it. Only the copy held by
// `key` is overwritten: other strings that share it must be let go first.
void WipeKey(QString &key);

// Takes the key from SEALPOST_KEY and removes the variable, its value
// overwritten first so that the process's environment no longer shows it.
// False when the variable is not set or empty.
bool TakeKeyFromEnvironment(QString &key);

// The first line of a key file, without its line break. Returns false and
// sets error when the file cannot be read. `othersCanRead` tells whether the
// file can be read by its group or by anyone.
bool ReadKeyFile(const QString &path, QString &key, QString &error, bool &othersCanRead);

// Asks for the key on the terminal (/dev/tty) without echoing it. Returns
// false when there is no terminal to ask on. An interrupt while the key is
// asked for gives the terminal its echo back and ends the process with
// 128 + the signal's number (130 for Ctrl+C).
bool PromptForKey(const QString &prompt, QString &key);

} // namespace cli
