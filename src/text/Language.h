#pragma once
// Program texts and the current language. Every user-visible text is looked up
// by number in the program-text file "slp.dat" beside the program or in its
// installed data folder.

#include <QString>

namespace Language {

// Language table and current language.
extern int intNumLanguages;      // 3
extern int intEnglish;           // 0
extern int intGerman;            // 1
extern int intSpanish;           // 2
extern QString strLanguageCodes[3]; // "EN", "DE", "ES"
extern int intLanguage;          // current language index; -1 during start-up
extern int intPreviousLanguage;  // language last applied to the main window
extern QString strSettingsKey;   // settings key under which the language is kept

// The folder the program's data files are read from: the program's own
// folder, or its installed data folder when the file is not beside it.
// Same as DataFolderFor(QCoreApplication::applicationDirPath(), fileName).
QString ProgramFolderFor(const QString &fileName);

// The folder that holds fileName for a program in programFolder, the first
// that has it of: programFolder itself (the build tree), the installed data
// folder found from programFolder (InstalledDataFolder), and the data folder
// of the prefix the program was built for (SEALPOST_DATA_DIR). programFolder
// when none has it.
QString DataFolderFor(const QString &programFolder, const QString &fileName);

// The data folder of an installed program in programFolder: the installed
// data folder's place relative to the installed program folder
// (SEALPOST_DATA_DIR_RELATIVE, "../share/sealpost" in the usual layout),
// taken from programFolder, so a moved installation finds its files too.
// Empty when programFolder is empty or the build gives no relative place.
QString InstalledDataFolder(const QString &programFolder);

// folder + "/" + fileName, without doubling the separator when the folder
// already ends in one (the root folder "/").
QString ProgramFilePath(const QString &folder, const QString &fileName);

// The fixed English message for a load result below 1 (path is the full path tried).
QString LoadFailureMessage(int ltResult, const QString &path);
// The same, naming the true line of a fault that lies past the lines the
// result itself can encode (faultLine as reported by lt_fault_line(), 0 if none).
QString LoadFailureMessage(int ltResult, const QString &path, int faultLine);

// Loads the program-text file from the program's folder. On failure shows the
// fixed English message (critical icon, OK, empty title) and returns false;
// the caller then ends the program before any window shows.
[[nodiscard]]
bool LoadProgramText(const QString &fileName);

// Text `number` in language intLanguage; empty when missing or stored as "~".
QString ProgramText(int number);

// Records the product code ("SLP") and product-name text (program text 310,
// looked up in English) from which the settings key is built.
void RecordProgramIdentity(const QString &productCode, const QString &productName);

// Index of the saved language, 0 when none is saved or it is not recognised.
int GetSavedLanguage();
// The same, `unsaved` when none is saved or it is not recognised.
int GetSavedLanguage(int unsaved);

// The language the environment asks for: intGerman when the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty starts with "de"
// ("de_DE.UTF-8", "de_AT", "de"), else intEnglish. Taken from the variables
// themselves, not from the system's locale: that falls back to "C" when the
// named locale is not installed, which says nothing of the language the
// user reads.
int EnvironmentLanguage();

// The language a start opens in, 0 (English) or 1 (German): the saved
// choice when there is one, else the environment's. Any other saved
// language, Spanish included, opens in English.
int StartLanguage();

// Writes the code of intLanguage to the settings store; failures are ignored.
void SaveLanguage();

} // namespace Language
