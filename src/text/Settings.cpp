#include "text/Settings.h"

#include "text/Language.h"
#include "text/Registry3.h"

namespace Settings {

namespace {

// A switch as written in the settings file; `fallback` when it is missing
// or says neither on nor off.
bool ReadSwitch(const QString &name, bool fallback)
{
    QString value;
    const QString status = Registry3::RegistryGetValue(Registry3::HKEY_CURRENT_USER,
                                                       Language::strSettingsKey, name, value);
    if (!status.startsWith(u'0'))
        return fallback;
    const QString word = value.trimmed().toLower();
    for (const char *off : {"0", "off", "no", "false"}) {
        if (word == QLatin1String(off))
            return false;
    }
    for (const char *on : {"1", "on", "yes", "true"}) {
        if (word == QLatin1String(on))
            return true;
    }
    return fallback;
}

} // namespace

bool MailText()
{
    return ReadSwitch(QLatin1String(MailTextName), true);
}

bool SetMailText(bool on)
{
    return Registry3::RegistrySetValue(Registry3::HKEY_CURRENT_USER, Language::strSettingsKey,
                                       QLatin1String(MailTextName),
                                       on ? QStringLiteral("1") : QStringLiteral("0"))
        .startsWith(u'0');
}

} // namespace Settings
