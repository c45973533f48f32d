#include "text/Registry3.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace Registry3 {

namespace {

// Result codes of the store's operations; their texts come from SystemText.
constexpr int kSuccess = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidData = 13;
constexpr int kInvalidParameter = 87;
constexpr int kBadPathName = 161;
constexpr int kStoreDamaged = 1009;

const QString kKeyNotFound = QStringLiteral("1 Key not found or is empty.");
const QString kNameNotSpecified = QStringLiteral("2 Name not specified.");
const QString kNameNotFound = QStringLiteral("3 Name not found.");

// The system's text for a result code, ending in a line break.
QString SystemText(int code)
{
    switch (code) {
    case kSuccess:
        return QStringLiteral("The operation completed successfully.\r\n");
    case kFileNotFound:
        return QStringLiteral("The system cannot find the file specified.\r\n");
    case kPathNotFound:
        return QStringLiteral("The system cannot find the path specified.\r\n");
    case kAccessDenied:
        return QStringLiteral("Access is denied.\r\n");
    case kInvalidHandle:
        return QStringLiteral("The handle is invalid.\r\n");
    case kInvalidData:
        return QStringLiteral("The data is invalid.\r\n");
    case kInvalidParameter:
        return QStringLiteral("The parameter is incorrect.\r\n");
    case kBadPathName:
        return QStringLiteral("The specified path is invalid.\r\n");
    case kStoreDamaged:
        return QStringLiteral("The settings file cannot be read and was left unchanged.\r\n");
    default:
        return QStringLiteral("Unknown error ") + QString::number(code) + QStringLiteral(".\r\n");
    }
}

QString KeyNotCreatable(int code)
{
    return QString::number(code) + QStringLiteral(" Unable to create (or find) key.") +
           QStringLiteral("  ") + SystemText(code);
}

// A key or value name must be non-empty and hold no separator: the INI file
// nests groups with '/', so such a name would silently land elsewhere.
bool IsValidName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\');
}

// The key path as an INI group path ("a\b" -> "a/b"); empty when the path is
// empty or names an empty or invalid key.
QString GroupFor(const QString &keyPath)
{
    if (keyPath.isEmpty())
        return QString();
    const QStringList names = keyPath.split(u'\\');
    if (!std::all_of(names.cbegin(), names.cend(), IsValidName))
        return QString();
    return names.join(u'/');
}

bool IsWellFormed(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return false;
    const QStringList lines = text.split(u'\n');
    return std::all_of(lines.cbegin(), lines.cend(), [](const QString &raw) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            return true;
        if (line.startsWith(u'['))
            return line.size() > 2 && line.endsWith(u']');
        const qsizetype equals = line.indexOf(u'=');
        return equals > 0 && !line.first(equals).trimmed().isEmpty();
    });
}

enum class StoreState { Absent, Readable, Unreadable, Damaged };

// Reads the settings file once before the settings object does: the settings
// object skips lines it cannot parse and would write the file back without
// them, so a damaged or unreadable file must be recognised first and then
// left alone.
StoreState CheckStore(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return StoreState::Absent;
    if (!info.isFile())
        return StoreState::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return StoreState::Unreadable;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return StoreState::Unreadable;
    return IsWellFormed(data) ? StoreState::Readable : StoreState::Damaged;
}

bool KeyExists(const QSettings &settings, const QString &group)
{
    const QString prefix = group + u'/';
    const QStringList keys = settings.allKeys();
    return std::any_of(keys.cbegin(), keys.cend(),
                       [&prefix](const QString &key) { return key.startsWith(prefix); });
}

} // namespace

QString SettingsFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/sealpost/settings.ini");
}

QString RegistrySetValue(quint32 branch, const QString &keyPath, const QString &valueName,
                         const QString &value)
{
    if (branch != HKEY_CURRENT_USER)
        return KeyNotCreatable(kInvalidHandle);
    const QString group = GroupFor(keyPath);
    if (group.isEmpty())
        return KeyNotCreatable(kBadPathName);
    const QString path = SettingsFilePath();
    if (path.isEmpty())
        return KeyNotCreatable(kPathNotFound);

    switch (CheckStore(path)) {
    case StoreState::Unreadable:
        return KeyNotCreatable(kAccessDenied);
    case StoreState::Damaged:
        return KeyNotCreatable(kStoreDamaged);
    case StoreState::Absent:
    case StoreState::Readable:
        break;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return KeyNotCreatable(kPathNotFound);

    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return KeyNotCreatable(kStoreDamaged);

    const QString status = KeyExists(settings, group) ? QStringLiteral("0 Key already exists.")
                                                      : QStringLiteral("0 New key created.");
    int code = kSuccess;
    if (!IsValidName(valueName)) {
        code = kInvalidParameter;
    } else {
        settings.setValue(group + u'/' + valueName, value);
        settings.sync();
        switch (settings.status()) {
        case QSettings::NoError:
            code = kSuccess;
            break;
        case QSettings::AccessError:
            code = kAccessDenied;
            break;
        case QSettings::FormatError:
            code = kStoreDamaged;
            break;
        }
    }
    return status + QStringLiteral("  ") + SystemText(code);
}

QString RegistryGetValue(quint32 branch, const QString &keyPath, const QString &valueName,
                         QString &value)
{
    if (branch != HKEY_CURRENT_USER)
        return kKeyNotFound;
    const QString group = GroupFor(keyPath);
    if (group.isEmpty())
        return kKeyNotFound;
    const QString path = SettingsFilePath();
    if (path.isEmpty() || CheckStore(path) != StoreState::Readable)
        return kKeyNotFound;

    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !KeyExists(settings, group))
        return kKeyNotFound;
    if (valueName.isEmpty())
        return kNameNotSpecified;
    const QString key = group + u'/' + valueName;
    if (!IsValidName(valueName) || !settings.contains(key))
        return kNameNotFound;

    // A hand-edited file may hold a list ("a, b") or another type where a
    // plain string belongs.
    const QVariant stored = settings.value(key);
    int code = kSuccess;
    QString read;
    if (stored.typeId() == QMetaType::QStringList || !stored.canConvert<QString>())
        code = kInvalidData;
    else
        read = stored.toString();
    while (!read.isEmpty() && read.back().unicode() < 32)
        read.chop(1);
    value = read;

    const QString systemText = SystemText(code);
    if (systemText == QStringLiteral("The system cannot find the file specified.\r\n"))
        return kNameNotFound;
    if (systemText == QStringLiteral("The operation completed successfully.\r\n"))
        return QStringLiteral("0 OK");
    if (!value.isEmpty())
        return QStringLiteral("0 OK probably");
    return QStringLiteral("4 ") + systemText;
}

} // namespace Registry3
