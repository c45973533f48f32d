#include "text/Language.h"

#include "libs/fileaux/fileaux.h"
#include "platform/Services.h"
#include "text/Registry3.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace Language {

int intNumLanguages = 3;
int intEnglish = 0;
int intGerman = 1;
int intSpanish = 2;
QString strLanguageCodes[3] = {QStringLiteral("EN"), QStringLiteral("DE"), QStringLiteral("ES")};
int intLanguage = 0;
int intPreviousLanguage = 0;
QString strSettingsKey;

namespace {

constexpr int kTextBufferLength = 1024;
constexpr int kSettingsRootText = 273;
const QString kLanguageValueName = QStringLiteral("Language");

QString g_productCode;
QString g_productName;

// The settings key: program text 273, the recorded product name and the
// product code. Text 273 is always taken in English, like the recorded
// product name, so the key is the same whatever language is current when the
// language is saved or read back; otherwise a language saved in German would
// be looked for under another key at the next start and never found.
QString BuildSettingsKey()
{
    char16_t buffer[kTextBufferLength];
    const int32_t length = gt(kSettingsRootText, intEnglish, buffer, kTextBufferLength, 1);
    QString root = length > 0 ? QString::fromUtf16(buffer, length) : QString();
    if (root == u"~")
        root.clear();
    return root + u'\\' + g_productName + u'\\' + g_productCode;
}

QString LineMessage(const char *what, int line)
{
    return QString::fromLatin1(what) + u' ' + QString::number(line) + u'.';
}

} // namespace

QString ProgramFilePath(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty())
        return fileName;
    if (folder.endsWith(u'/'))
        return folder + fileName;
    return folder + u'/' + fileName;
}

QString InstalledDataFolder(const QString &programFolder)
{
#ifdef SEALPOST_DATA_DIR_RELATIVE
    if (programFolder.isEmpty())
        return QString();
    return QDir::cleanPath(ProgramFilePath(programFolder, QStringLiteral(SEALPOST_DATA_DIR_RELATIVE)));
#else
    Q_UNUSED(programFolder);
    return QString();
#endif
}

QString DataFolderFor(const QString &programFolder, const QString &fileName)
{
    if (!programFolder.isEmpty() && QFileInfo::exists(ProgramFilePath(programFolder, fileName)))
        return programFolder;
    // An installed program, wherever its installation was moved to.
    const QString installedFolder = InstalledDataFolder(programFolder);
    if (!installedFolder.isEmpty() && QFileInfo::exists(ProgramFilePath(installedFolder, fileName)))
        return installedFolder;
#ifdef SEALPOST_DATA_DIR
    // The data folder of the installation the program was built for.
    const QString dataFolder = QStringLiteral(SEALPOST_DATA_DIR);
    if (QFileInfo::exists(ProgramFilePath(dataFolder, fileName)))
        return dataFolder;
#endif
    // None holds the file: name the program's folder, where it belongs.
    return programFolder;
}

QString ProgramFolderFor(const QString &fileName)
{
    const QString programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return DataFolderFor(programFolder, fileName);
}

QString LoadFailureMessage(int ltResult, const QString &path)
{
    return LoadFailureMessage(ltResult, path, 0);
}

QString LoadFailureMessage(int ltResult, const QString &path, int faultLine)
{
    if (ltResult >= 1)
        return QString();
    if (ltResult < -1500)
        return LineMessage("Duplicate in program text at line", -(ltResult + 1500));
    if (ltResult <= -1001)
        return LineMessage("String too long at line", -(ltResult + 1000));
    if (ltResult <= -501)
        return LineMessage("Missing string at line", -(ltResult + 500));

    switch (ltResult) {
    case 0:
        return QStringLiteral("No program text was read.");
    case -1:
        return QStringLiteral("Cannot open file containing program text.\r\n") + path;
    case -2:
        return QStringLiteral("Particular memory allocation error.");
    case -3:
        return QStringLiteral("Too much program text.");
    case -4:
        return QStringLiteral("Text not recovered.");
    case -6:
        return QStringLiteral("File is empty.");
    case -7:
        return QStringLiteral("Error reading file.");
    case -8:
        return QStringLiteral("General memory allocation error.");
    default:
        break;
    }

    // Faults on lines past those the codes above can carry: the loader tells
    // the true line separately, so the message never names a wrong one.
    if (faultLine > 0) {
        switch (ltResult) {
        case -10:
            return LineMessage("String too long at line", faultLine);
        case -11:
            return LineMessage("Missing string at line", faultLine);
        case -12:
            return LineMessage("Malformed program text at line", faultLine);
        default:
            break;
        }
    }
    return QStringLiteral("Error ") + QString::number(ltResult);
}

bool LoadProgramText(const QString &fileName)
{
    const QString path = ProgramFilePath(ProgramFolderFor(fileName), fileName);
    const int32_t result = lt(path.toUtf8().constData(), 0);
    if (result >= 1)
        return true;
    platform::messageBox(nullptr, QString(), LoadFailureMessage(result, path, lt_fault_line()),
                         platform::Buttons::Ok, platform::Icon::Critical, platform::Button::Ok);
    return false;
}

QString ProgramText(int number)
{
    char16_t buffer[kTextBufferLength];
    const int32_t length = gt(number, intLanguage, buffer, kTextBufferLength, 1);
    if (length <= 0)
        return QString();
    QString text = QString::fromUtf16(buffer, length);
    if (text == u"~")
        return QString();
    return text;
}

void RecordProgramIdentity(const QString &productCode, const QString &productName)
{
    g_productCode = productCode;
    g_productName = productName;
}

int GetSavedLanguage()
{
    return GetSavedLanguage(0);
}

int GetSavedLanguage(int unsaved)
{
    intNumLanguages = 3;
    intEnglish = 0;
    intGerman = 1;
    intSpanish = 2;
    strLanguageCodes[0] = QStringLiteral("EN");
    strLanguageCodes[1] = QStringLiteral("DE");
    strLanguageCodes[2] = QStringLiteral("ES");

    strSettingsKey = BuildSettingsKey();
    QString saved;
    const QString status = Registry3::RegistryGetValue(Registry3::HKEY_CURRENT_USER, strSettingsKey,
                                                       kLanguageValueName, saved);
    if (!status.startsWith(u'0'))
        return unsaved;
    for (int i = 0; i < static_cast<int>(std::size(strLanguageCodes)); ++i) {
        if (saved == strLanguageCodes[i])
            return i;
    }
    return unsaved;
}

int EnvironmentLanguage()
{
    // The order in which the C library looks for the language of messages.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value.startsWith(QLatin1String("de")) ? intGerman : intEnglish;
    }
    return intEnglish;
}

int StartLanguage()
{
    return GetSavedLanguage(EnvironmentLanguage()) == intGerman ? intGerman : intEnglish;
}

void SaveLanguage()
{
    strSettingsKey = BuildSettingsKey();
    if (intLanguage < 0 || intLanguage >= static_cast<int>(std::size(strLanguageCodes)))
        return; // no language chosen yet: nothing to remember
    Registry3::RegistrySetValue(Registry3::HKEY_CURRENT_USER, strSettingsKey, kLanguageValueName,
                                strLanguageCodes[intLanguage]);
}

} // namespace Language
