// The settings file on any bytes, as the program reads its saved language
// at start and saves a newly chosen one. A file that is read as damaged is
// never rewritten; one that is rewritten gives back the value just saved;
// no file makes the reader ask for a huge amount of memory.

#include "support/FuzzSupport.h"

#include "TestFiles.h"
#include "text/Language.h"
#include "text/Registry3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace {

// The settings object keeps a file's contents while its time and size stay
// the same; executions follow each other within a millisecond, so each file
// gets a time of its own.
void GiveNewTime(const QString &path)
{
    static time_t seconds = 1000000000;
    const timespec times[2] = {{++seconds, 0}, {seconds, 0}};
    FUZZ_CHECK(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::Setup();
    Language::RecordProgramIdentity(QStringLiteral("SLP"), QStringLiteral("Sealpost"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::Setup();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    static const QString path = Registry3::SettingsFilePath();
    FUZZ_CHECK(!path.isEmpty());
    QDir().mkpath(QFileInfo(path).absolutePath());
    fuzzsupport::WriteOrDie(path, bytes);
    GiveNewTime(path);

    const int saved = Language::GetSavedLanguage();
    FUZZ_CHECK(saved >= 0 && saved < Language::intNumLanguages);

    // Save the language that was not read, so that a rewrite always changes it.
    const int chosen = saved == Language::intGerman ? Language::intEnglish : Language::intGerman;
    Language::intLanguage = chosen;
    Language::SaveLanguage();
    const QByteArray after = testfiles::readFile(path);

    QString value;
    const QString status = Registry3::RegistryGetValue(Registry3::HKEY_CURRENT_USER,
                                                       Language::strSettingsKey,
                                                       QStringLiteral("Language"), value);
    if (after == bytes) {
        // Not rewritten, or the rewrite was undone: what is read is what was
        // read before, once the settings object no longer takes the file for
        // the one it wrote itself.
        GiveNewTime(path);
        FUZZ_CHECK(Language::GetSavedLanguage() == saved);
    } else {
        FUZZ_CHECK_MSG(status.startsWith(QLatin1Char('0')), status);
        FUZZ_CHECK(value == Language::strLanguageCodes[chosen]);
        FUZZ_CHECK(Language::GetSavedLanguage() == chosen);
    }
    return 0;
}
