#include "text/Registry3.h"

#include "libs/posixio/posixio.h"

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
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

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

// How the settings object's INI reader sees one line of the file: lines end
// at '\n' or '\r', a backslash takes the next character with it, '=' and ';'
// count only outside double quotes, and an unquoted ';' starts a comment.
struct IniLine {
    qsizetype equals = -1;  // the '=' that ends the key, before `end`; -1 when there is none
    qsizetype end = 0;      // where a comment starts, or the line's length
    bool carriedOn = false; // an open quote or a final backslash joins the next line
};

IniLine ScanIniLine(QStringView line)
{
    IniLine scan;
    scan.end = line.size();
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (ch == u'\\') {
            if (++i == line.size())
                scan.carriedOn = true;
        } else if (ch == u'"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && ch == u'=' && scan.equals < 0) {
            scan.equals = i;
        } else if (!inQuotes && ch == u';') {
            scan.end = i;
            return scan;
        }
    }
    scan.carriedOn = scan.carriedOn || inQuotes;
    return scan;
}

int HexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The texts the INI reader makes of a value: spaces and tabs before an item
// and after a closing quote are skipped, an unquoted ',' separates list
// items, and backslash escapes are C-like (\x hex and octal codes wrap at
// 16 bits, an unknown escape gives nothing).
QStringList IniValueItems(QStringView value)
{
    QStringList items;
    QString item;
    bool inQuotes = false;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < value.size() && (value[i] == u' ' || value[i] == u'\t'))
            ++i;
    };
    skipSpaces();
    while (i < value.size()) {
        const QChar ch = value[i++];
        if (ch == u'"') {
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (ch == u',' && !inQuotes) {
            items.append(item);
            item.clear();
            skipSpaces();
        } else if (ch != u'\\') {
            item += ch;
        } else if (i < value.size()) {
            const char16_t escaped = value[i++].unicode();
            static constexpr char16_t kNamed[][2] = {
                {u'a', u'\a'}, {u'b', u'\b'}, {u'f', u'\f'}, {u'n', u'\n'},
                {u'r', u'\r'}, {u't', u'\t'}, {u'v', u'\v'}, {u'"', u'"'},
                {u'?', u'?'},   {u'\'', u'\''}, {u'\\', u'\\'}};
            const auto named = std::find_if(std::cbegin(kNamed), std::cend(kNamed),
                                            [escaped](const auto &e) { return e[0] == escaped; });
            if (named != std::cend(kNamed)) {
                item += QChar((*named)[1]);
            } else if (escaped == u'x') {
                if (i < value.size() && HexDigit(value[i]) >= 0) {
                    char16_t code = 0;
                    for (int d; i < value.size() && (d = HexDigit(value[i])) >= 0; ++i)
                        code = static_cast<char16_t>((code << 4) + d);
                    item += QChar(code);
                }
            } else if (escaped >= u'0' && escaped <= u'7') {
                char16_t code = escaped - u'0';
                for (; i < value.size() && value[i] >= u'0' && value[i] <= u'7'; ++i)
                    code = static_cast<char16_t>((code << 3) + (value[i].unicode() - u'0'));
                item += QChar(code);
            }
        }
    }
    items.append(item);
    return items;
}

// A value the settings object would decode as one of its typed values
// ("@Variant(...)", "@ByteArray(...)", "@Point(...)" and the like). This
// program stores plain strings only, which the settings object writes as
// they are, as "@@..." when they start with '@', or as "@String(...)" when
// they hold a zero character; any other leading '@' is damage. A damaged
// "@Variant(...)" can make the decoder ask for gigabytes.
bool HoldsTypedValue(QStringView value)
{
    const QStringList items = IniValueItems(value);
    return std::any_of(items.cbegin(), items.cend(), [](const QString &item) {
        return item.startsWith(u'@') && !item.startsWith(QLatin1StringView("@@"))
            && !item.startsWith(QLatin1StringView("@String("));
    });
}

// False when the INI reader would take the line on into the next one, or
// would find a typed value in it. Only ' ' and '\t' lead into a line for it.
bool HoldsPlainValue(QStringView line)
{
    while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
        line = line.sliced(1);
    if (line.startsWith(u';'))
        return true;
    const IniLine scan = ScanIniLine(line);
    if (scan.carriedOn)
        return false;
    return scan.equals < 0
        || !HoldsTypedValue(line.sliced(scan.equals + 1, scan.end - scan.equals - 1));
}

// The number spelled by `count` hexadecimal digits at `at`; -1 when there
// are not that many.
int HexNumber(QStringView text, qsizetype at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = HexDigit(text[at + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A key or section name as the settings object reads it: "%XX" and
// "%UXXXX" stand for the character of that code, and '\' separates like '/'.
QString UnescapedName(QStringView name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'%') {
            if (i + 1 < name.size() && name[i + 1] == u'U') {
                if (const int code = HexNumber(name, i + 2, 4); code >= 0) {
                    out += QChar(static_cast<char16_t>(code));
                    i += 5;
                    continue;
                }
            } else if (const int code = HexNumber(name, i + 1, 2); code >= 0) {
                out += QChar(static_cast<char16_t>(code));
                i += 2;
                continue;
            }
        }
        out += name[i] == u'\\' ? QChar(u'/') : name[i];
    }
    return out;
}

// A key or section name with no empty part between its separators. The
// settings object takes the key "a/" (or "a\", or "a%2F") as a group "a" with
// a key without a name, and the section "[a//b]" as the group "a/b", and
// writes them back in a form that it then cannot read.
bool IsPlainKeyName(QStringView name)
{
    const QStringList parts = UnescapedName(name).split(u'/');
    return std::none_of(parts.cbegin(), parts.cend(),
                        [](const QString &part) { return part.trimmed().isEmpty(); });
}

bool IsWellFormed(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return false;
    // A lone '\r' ends a line for the INI reader as well.
    const QStringList lines = text.replace(u'\r', u'\n').split(u'\n');
    return std::all_of(lines.cbegin(), lines.cend(), [](const QString &raw) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            return true;
        // Section and '#' lines too: the INI reader looks for a key in every line.
        if (!HoldsPlainValue(raw))
            return false;
        // A '#' line is no comment for the settings object: with a '=' in
        // it, it is a key like any other.
        if (line.startsWith(u'#')) {
            const qsizetype equals = line.indexOf(u'=');
            return equals < 0 || IsPlainKeyName(QStringView(line).first(equals).trimmed());
        }
        // A section's name ends at its first ']', and nothing may follow.
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            return close > 1 && close == line.size() - 1
                && IsPlainKeyName(QStringView(line).sliced(1, close - 1));
        }
        const qsizetype equals = line.indexOf(u'=');
        return equals > 0 && IsPlainKeyName(line.first(equals).trimmed());
    });
}

enum class StoreState { Absent, Readable, Unreadable, Damaged };

// Reads the settings file once before the settings object does: the settings
// object skips lines it cannot parse and would write the file back without
// them, so a damaged or unreadable file must be recognised first and then
// left alone.
// `contents`, when given, receives the file's bytes.
StoreState CheckStore(const QString &path, QByteArray *contents = nullptr)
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
    if (contents)
        *contents = data;
    return IsWellFormed(data) ? StoreState::Readable : StoreState::Damaged;
}

// Replaces the file's contents by `bytes` through a new file beside it,
// renamed over it only once every byte is written and synced: a write that
// fails (a full disk, a size limit) leaves the file as it was, never cut
// short. The settings object's own saving cannot be relied on for that, as
// it reports a cut-off write as done. The new file keeps the old one's mode.
bool ReplaceWhole(const QString &path, const QByteArray &bytes)
{
    // A settings file that is a link stays one: the file it names is replaced.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QByteArray target = QFile::encodeName(resolved.isEmpty() ? path : resolved);
    QByteArray aside = target + ".XXXXXX";
    const int fd = ::mkstemp(aside.data());
    if (fd < 0)
        return false;
    posixio::Fd file(fd);
    struct stat st {};
    bool written = ::stat(target.constData(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0
                   && posixio::writeFull(fd, bytes.constData(), static_cast<size_t>(bytes.size()))
                   && ::fsync(fd) == 0 && file.close() == 0;
    if (written && ::rename(aside.constData(), target.constData()) == 0)
        return true;
    ::unlink(aside.constData());
    return false;
}

// The settings object writes back what it understood of a file, in its own
// form, and a file it misread can come out in a form that no reader takes.
// Such a rewrite is undone: the file gets its earlier bytes back (or goes,
// when there was none before), so that a damaged file stays as the user left
// it. True when the file is readable afterwards, or untouched.
bool RewriteKeptReadable(const QString &path, StoreState before, const QByteArray &earlier)
{
    QByteArray now;
    const StoreState after = CheckStore(path, &now);
    if (after == StoreState::Readable || (after == before && now == earlier))
        return true;
    if (before == StoreState::Absent) {
        QFile::remove(path);
    } else {
        ReplaceWhole(path, earlier);
    }
    return false;
}

bool KeyExists(const QSettings &settings, const QString &group)
{
    const QString prefix = group + u'/';
    const QStringList keys = settings.allKeys();
    return std::any_of(keys.cbegin(), keys.cend(),
                       [&prefix](const QString &key) { return key.startsWith(prefix); });
}

// Opens (and makes, with mode 0700, where missing) the folder that holds the
// settings file, from $HOME down (posixio::splitAtOwnTop) through folders
// owned by the effective user and never through a link. False when a step
// is not the user's own; errno tells why.
bool OwnSettingsFolder(const QString &folder)
{
    std::string top;
    std::string below;
    const QString home = QDir::cleanPath(QDir::homePath());
    const std::string parent = QFile::encodeName(QFileInfo(folder).path()).toStdString();
    posixio::splitAtOwnTop(parent,
                           QDir::isAbsolutePath(home) ? QFile::encodeName(home).toStdString()
                                                      : std::string(),
                           top, below);
    const std::string name = QFile::encodeName(QFileInfo(folder).fileName()).toStdString();
    below = below.empty() ? name : below + '/' + name;
    const int fd = posixio::openOwnFolderBelow(top, below, ::geteuid());
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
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

    QByteArray earlier;
    const StoreState before = CheckStore(path, &earlier);
    switch (before) {
    case StoreState::Unreadable:
        return KeyNotCreatable(kAccessDenied);
    case StoreState::Damaged:
        return KeyNotCreatable(kStoreDamaged);
    case StoreState::Absent:
    case StoreState::Readable:
        break;
    }
    // The settings folder is reached only through folders of this user, none
    // of them a link: a superuser who kept another account's $HOME after
    // "su" writes nothing there, wherever that account's links point.
    if (!OwnSettingsFolder(QFileInfo(path).absolutePath()))
        return KeyNotCreatable(errno == ENOENT ? kPathNotFound : kAccessDenied);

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
        // The settings object writes the file even when it finds fault with
        // what it read.
        settings.sync();
        if (!RewriteKeptReadable(path, before, earlier))
            return KeyNotCreatable(kStoreDamaged);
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
