#pragma once
// The per-user settings store: named string values under a key path, kept in
// an INI file in the user's configuration folder. Every outcome is a status
// string whose first character is a status digit ("0" success).

#include <QString>

namespace Registry3 {

// The current user's branch, the only one the program uses.
constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;

QString RegistrySetValue(quint32 branch, const QString &keyPath, const QString &valueName,
                         const QString &value);
QString RegistryGetValue(quint32 branch, const QString &keyPath, const QString &valueName,
                         QString &value);

} // namespace Registry3
