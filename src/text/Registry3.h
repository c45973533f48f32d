#pragma once
// The per-user settings store: named string values under a key path, kept in
// an INI file in the user's configuration folder. Every outcome is a status
// string whose first character is a status digit ("0" success).

#include <QString>

namespace Registry3 {

// The current user's branch, the only one the program uses.
constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;

// The INI file that holds the settings: "sealpost/settings.ini" in the user's
// configuration folder; empty when the system names no such folder.
QString SettingsFilePath();

// Stores value under keyPath (key names joined by backslashes, each an INI group),
// creating the key if needed. A settings file that cannot be read or parsed
// is never rewritten, and a rewrite that would leave the file unreadable is
// undone: the key is reported as not creatable instead.
QString RegistrySetValue(quint32 branch, const QString &keyPath, const QString &valueName,
                         const QString &value);
// Reads the value named valueName under keyPath into value; trailing
// characters below code 32 are dropped.
QString RegistryGetValue(quint32 branch, const QString &keyPath, const QString &valueName,
                         QString &value);

} // namespace Registry3
