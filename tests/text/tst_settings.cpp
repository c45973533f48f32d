// The per-user settings store and the saved language kept in it. Every test
// gets a fresh configuration folder.

#include "libs/fileaux/fileaux.h"
#include "support/Environment.h"
#include "support/TestFiles.h"
#include "text/Language.h"
#include "text/Registry3.h"
#include "text/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <unistd.h>

using Registry3::HKEY_CURRENT_USER;
using Registry3::RegistryGetValue;
using Registry3::RegistrySetValue;

namespace {

const QString kOk = QStringLiteral("The operation completed successfully.\r\n");
// Key path that Language::strSettingsKey must equal after the saved language is read or written,
// so it is the path the saved language lives under; the parts are separated by backslashes, never
// slashes.
const QString kKey = QStringLiteral("Software\\Sealpost\\SLP");
// Status a get returns for a missing or malformed key path, a branch other than HKEY_CURRENT_USER,
// and a settings file that is damaged or cannot be read, so a failing file and an absent key look
// alike to a reader.
const QString kKeyNotFound = QStringLiteral("1 Key not found or is empty.");

// Returns an empty array when the file cannot be opened, so a missing settings file and an empty
// one compare equal; tests that must tell them apart check QFileInfo::exists instead.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates any missing parent folders first, so a test can place a settings file before the store
// has made its folder; true only when the open succeeds and every byte was written.
bool writeAll(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate drops whatever an earlier write left, so the file holds exactly the given bytes.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A null value: the variable unset.
std::optional<QString> Variable(const QString &value)
{
    // Only a null QString becomes nullopt; an empty string stays a value, which lets the data
    // tables tell an unset variable from one set to empty, as the row "empty ones skipped" needs.
    return value.isNull() ? std::nullopt : std::optional<QString>(value);
}

} // namespace

// m_texts lives for the whole run, while m_config is replaced before each test function and row
// and dropped after it, with XDG_CONFIG_HOME pointing into it, so no settings file carries over
// from one test or row to the next.
class TestSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_texts;
    std::unique_ptr<QTemporaryDir> m_config;

    // init checks that this path lies inside the fresh config folder, so every test that writes it
    // stays away from the user's real settings.
    QString settingsFile() const { return Registry3::SettingsFilePath(); }

private slots:
    void initTestCase()
    {
        // Program text 273 differs between the languages on purpose.
        QVERIFY(m_texts.isValid());
        const QString path = m_texts.filePath(QStringLiteral("texts.dat"));
        // Two numbered lines, each holding one text per language, separated by bars.
        QVERIFY(writeAll(path, "273|Software|Programme\n310|Sealpost|Sealpost\n"));
        QCOMPARE(lt(path.toUtf8().constData(), 0), 2);
        Language::RecordProgramIdentity(QStringLiteral("SLP"), QStringLiteral("Sealpost"));
    }

    void init()
    {
        // Assigning a new QTemporaryDir makes an empty folder for this test; each row of a
        // data-driven test passes through init again, so rows start clean too.
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        // XDG_CONFIG_HOME is consulted before HOME for the settings path; the next line confirms
        // the file now resolves inside the new folder.
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
        QVERIFY(settingsFile().startsWith(m_config->path() + QLatin1Char('/')));
        // Puts the language in force back to index 0, the English one per the savedLanguage rows,
        // so a choice made by an earlier test does not leak into this one.
        Language::intLanguage = 0;
    }

    // Deleting the folder removes everything the test wrote; XDG_CONFIG_HOME keeps naming the
    // removed path until the next init replaces it.
    void cleanup() { m_config.reset(); }

    // The mail-text switch as a person writes it into the settings file,
    // beside the language, in the form the help and the README give.
    void mailTextAsWrittenByHand_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("on");
        // A null QByteArray appends no line, so only the language line exists and the switch must
        // default to on.
        QTest::newRow("no line: on") << QByteArray() << true;
        QTest::newRow("0") << QByteArray("Sealpost\\SLP\\MailText=0\n") << false;
        // Spaces around the equals sign and after the value, and mixed case, are all still read as
        // off.
        QTest::newRow("off, any case, spaces") << QByteArray("Sealpost\\SLP\\MailText = Off \n") << false;
        QTest::newRow("no") << QByteArray("Sealpost\\SLP\\MailText=no\n") << false;
        QTest::newRow("1") << QByteArray("Sealpost\\SLP\\MailText=1\n") << true;
        // An empty or unrecognised value counts as on, the same as no line at all.
        QTest::newRow("empty: on") << QByteArray("Sealpost\\SLP\\MailText=\n") << true;
        QTest::newRow("not understood: on") << QByteArray("Sealpost\\SLP\\MailText=perhaps\n") << true;
        // The first key part differs from the one the settings key uses, so this line is not the
        // switch and the default, on, holds.
        QTest::newRow("another program's key") << QByteArray("Other\\SLP\\MailText=0\n") << true;
    }
    void mailTextAsWrittenByHand()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, on);
        // The first part of this key is the section name written below, so the hand-written lines
        // under that section fall under the key that MailText and SetMailText use.
        Language::strSettingsKey = QStringLiteral("SealpostApp\\Sealpost\\SLP");
        QVERIFY(writeAll(settingsFile(), "[SealpostApp]\nSealpost\\SLP\\Language=DE\n" + line));
        QCOMPARE(Settings::MailText(), on);
        // Written by the program, it reads back the same and keeps the language.
        QVERIFY(Settings::SetMailText(!on));
        QCOMPARE(Settings::MailText(), !on);
        QString language;
        // Reading Language after the rewrite shows that the program's write kept the hand-written
        // DE line under the same key.
        RegistryGetValue(HKEY_CURRENT_USER, Language::strSettingsKey, QStringLiteral("Language"), language);
        QCOMPARE(language, QStringLiteral("DE"));
    }

    void firstAndSecondRun()
    {
        // A sentinel value: the comparison below proves a failed get leaves the output argument as
        // it was.
        QString value = QStringLiteral("untouched");
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value),
                 kKeyNotFound);
        QCOMPARE(value, QStringLiteral("untouched"));

        // The first set on an empty folder reports a new key and the second reports an existing
        // one; both carry code 0 and the same success text, and the value read afterwards is the
        // last one written.
        QCOMPARE(RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), QStringLiteral("EN")),
                 "0 New key created.  " + kOk);
        QCOMPARE(RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), QStringLiteral("DE")),
                 "0 Key already exists.  " + kOk);
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value),
                 QStringLiteral("0 OK"));
        QCOMPARE(value, QStringLiteral("DE"));
    }

    // The settings folder below $HOME is written only through this user's
    // own folders: a superuser who kept another account's $HOME after "su"
    // writes nothing there, wherever that account's links point.
    void settingsOnlyThroughOwnFolders_data()
    {
        // The kind of $HOME/.config set up before the write; "missing" leaves it absent, so the
        // store must create the folders itself.
        QTest::addColumn<QString>("config"); // what $HOME/.config is
        QTest::addColumn<bool>("written");
        QTest::newRow("missing, made") << "missing" << true;
        QTest::newRow("own folder") << "folder" << true;
        // A .config or sealpost folder that is a symbolic link is refused even when it points at a
        // folder of the same user.
        QTest::newRow(".config a link to an own folder") << "link" << false;
        QTest::newRow("sealpost a link to an own folder") << "sealpost link" << false;
        QTest::newRow(".config of another account") << "other account" << false;
    }
    void settingsOnlyThroughOwnFolders()
    {
        QFETCH(QString, config);
        QFETCH(bool, written);
        // Only root can hand a folder to another owner, so this row is skipped for other users.
        if (config == QLatin1String("other account") && ::geteuid() != 0)
            QSKIP("giving a folder to another account needs root");
        // home becomes $HOME for the write; elsewhere is the target of any link and must still be
        // empty at the end.
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        const QString dotConfig = home.filePath(QStringLiteral(".config"));
        // These rows need a real .config folder: "sealpost link" puts its link inside it, and
        // "other account" changes its owner.
        if (config == QLatin1String("folder") || config == QLatin1String("sealpost link")
            || config == QLatin1String("other account"))
            QVERIFY(QDir().mkdir(dotConfig));
        if (config == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere.path(), dotConfig));
        if (config == QLatin1String("sealpost link"))
            QVERIFY(QFile::link(elsewhere.path(), dotConfig + QStringLiteral("/sealpost")));
        if (config == QLatin1String("other account"))
            QCOMPARE(::chown(QFile::encodeName(dotConfig).constData(), 65534, 65534), 0);
        // HOME is swapped and XDG_CONFIG_HOME removed so the path falls back to $HOME/.config;
        // both are restored straight after the call, before any QCOMPARE can return early and
        // leave them changed for later tests.
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        const QString status =
            RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), QStringLiteral("EN"));
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());

        // Code 0 at the start of the status means success; every refused row must also leave no
        // settings.ini behind.
        QCOMPARE(status.startsWith(QLatin1Char('0')), written);
        QCOMPARE(QFileInfo::exists(dotConfig + QStringLiteral("/sealpost/settings.ini")), written);
        // Nothing may appear in the link target in any row, even where a link would make the path
        // resolve there.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void keyCreatedBesideExistingOne()
    {
        // Creating A\B makes A an existing key, so A\C is new beside it while A itself already
        // exists, and the sibling's value survives both writes.
        RegistrySetValue(HKEY_CURRENT_USER, QStringLiteral("A\\B"), QStringLiteral("v"), QStringLiteral("1"));
        QCOMPARE(RegistrySetValue(HKEY_CURRENT_USER, QStringLiteral("A\\C"), QStringLiteral("v"), QStringLiteral("2")),
                 "0 New key created.  " + kOk);
        QCOMPARE(RegistrySetValue(HKEY_CURRENT_USER, QStringLiteral("A"), QStringLiteral("v"), QStringLiteral("3")),
                 "0 Key already exists.  " + kOk);
        QString value;
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, QStringLiteral("A\\B"), QStringLiteral("v"), value),
                 QStringLiteral("0 OK"));
        QCOMPARE(value, QStringLiteral("1"));
    }

    void getStatus_data()
    {
        QTest::addColumn<quint32>("branch");
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("value");

        const quint32 user = HKEY_CURRENT_USER;
        QTest::newRow("stored value") << user << kKey << "Language" << "0 OK" << "DE";
        // An empty path or an empty name inside the path is reported as key not found, not as an
        // error of its own.
        QTest::newRow("empty key path") << user << "" << "Language" << kKeyNotFound << "untouched";
        QTest::newRow("unknown key") << user << "Software\\Other" << "Language" << kKeyNotFound << "untouched";
        QTest::newRow("empty key name in path")
            << user << "Software\\\\SLP" << "Language" << kKeyNotFound << "untouched";
        // Any branch other than HKEY_CURRENT_USER is not found, even for a path that exists.
        QTest::newRow("other branch") << 0x80000002u << kKey << "Language" << kKeyNotFound << "untouched";
        // Once the key is found, an empty value name gives code 2 and an absent one gives code 3.
        QTest::newRow("empty value name") << user << kKey << "" << "2 Name not specified." << "untouched";
        QTest::newRow("unknown value name") << user << kKey << "Colour" << "3 Name not found." << "untouched";
        // Values belong to their own key: the parent key exists but does not hold its child's
        // Language.
        QTest::newRow("value of the parent key")
            << user << "Software\\Sealpost" << "Language" << "3 Name not found." << "untouched";
        // A slash in a value name is not taken as a separator leading down into SLP.
        QTest::newRow("value name with separator")
            << user << "Software\\Sealpost" << "SLP/Language" << "3 Name not found." << "untouched";
    }

    void getStatus()
    {
        QFETCH(quint32, branch);
        QFETCH(QString, keyPath);
        QFETCH(QString, valueName);
        QFETCH(QString, status);
        QFETCH(QString, value);

        // Each row first stores DE under kKey, so the outcome depends only on the branch, path and
        // name being read.
        QVERIFY(RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), QStringLiteral("DE"))
                    .startsWith(QLatin1Char('0')));
        QString read = QStringLiteral("untouched");
        QCOMPARE(RegistryGetValue(branch, keyPath, valueName, read), status);
        QCOMPARE(read, value);
    }

    void setRejectsKey_data()
    {
        QTest::addColumn<quint32>("branch");
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<QString>("status");

        // Status for every malformed path; a set reports it where a get reports key not found.
        const QString badPath =
            QStringLiteral("161 Unable to create (or find) key.  The specified path is invalid.\r\n");
        const quint32 user = HKEY_CURRENT_USER;
        QTest::newRow("empty key path") << user << "" << badPath;
        QTest::newRow("empty name inside") << user << "Software\\\\SLP" << badPath;
        QTest::newRow("leading separator") << user << "\\Software" << badPath;
        QTest::newRow("trailing separator") << user << "Software\\" << badPath;
        // Only the backslash separates keys, so a slash inside a name makes the whole path
        // invalid.
        QTest::newRow("slash in a key name") << user << "Software/Sealpost" << badPath;
        QTest::newRow("other branch")
            << 0x80000002u << kKey << "6 Unable to create (or find) key.  The handle is invalid.\r\n";
    }

    void setRejectsKey()
    {
        QFETCH(quint32, branch);
        QFETCH(QString, keyPath);
        QFETCH(QString, status);

        QCOMPARE(RegistrySetValue(branch, keyPath, QStringLiteral("Language"), QStringLiteral("EN")), status);
        // A rejected key must leave the settings file uncreated.
        QVERIFY(!QFileInfo::exists(settingsFile()));
    }

    void setWithEmptyValueNameWritesNothing()
    {
        // With a null value name the status still begins with code 0 and "New key created" but
        // carries the parameter error, so code 0 alone does not prove a value was written.
        QCOMPARE(RegistrySetValue(HKEY_CURRENT_USER, kKey, QString(), QStringLiteral("EN")),
                 QStringLiteral("0 New key created.  The parameter is incorrect.\r\n"));
        QString value;
        // The get finds no key, so the refused set left nothing readable in the file.
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QString(), value), kKeyNotFound);
    }

    void trailingControlCharactersDropped_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");

        // Trailing characters below a space are dropped on reading: CR LF, tab and a NUL each go.
        QTest::newRow("line break") << "EN\r\n" << "EN";
        QTest::newRow("tab") << "DE\t" << "DE";
        QTest::newRow("zero character") << QStringLiteral("FR") + QChar(0) << "FR";
        // The trailing \x1f is dropped, but the space before it is kept because it is printable.
        QTest::newRow("spaces kept") << "  inner  space \x1f" << "  inner  space ";
        // Control characters followed by ordinary text stay; only the run after the last printable
        // character goes, so "a\tb\n" keeps its tab.
        QTest::newRow("inner control kept") << "a\tb\n" << "a\tb";
        // A value made only of control characters reads back empty, still with status 0 OK.
        QTest::newRow("only control characters") << "\r\n" << "";
        QTest::newRow("empty") << "" << "";
    }

    void trailingControlCharactersDropped()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);

        // The set's status is not checked here; the get's status and value are what the rows
        // describe.
        RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), stored);
        QString value = QStringLiteral("untouched");
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value),
                 QStringLiteral("0 OK"));
        QCOMPARE(value, expected);
    }

    void listValueIsNoString()
    {
        // An unquoted comma makes the value a list, not a string: the get reports the data
        // invalid, empties the output, and GetSavedLanguage falls back to 0.
        QVERIFY(writeAll(settingsFile(), "[Software]\nSealpost\\SLP\\Language=EN, DE\n"));
        QString value = QStringLiteral("untouched");
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value),
                 QStringLiteral("4 The data is invalid.\r\n"));
        QCOMPARE(value, QString());
        QCOMPARE(Language::GetSavedLanguage(), 0);
    }

    // A settings file that cannot be parsed is reported, never rewritten.
    void damagedFileLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");

        // The length is given because the literal holds a zero byte that would otherwise end it;
        // all 14 bytes are written.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02 garbage \xff\xfe", 14);
        QTest::newRow("line without a value")
            << QByteArray("[Software]\nSealpost\\SLP\\Language=DE\nbroken line\n");
        // A lone \xE9 byte followed by a line break is not valid UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("[Software]\nSealpost\\SLP\\Language=D\xE9\n");
        QTest::newRow("unterminated section") << QByteArray("[Software\nSealpost\\SLP\\Language=DE\n");
        QTest::newRow("value without a name") << QByteArray("[Software]\n=DE\n");
        // Typed values of the settings object, which this program never
        // writes: decoding them can ask for huge amounts of memory.
        const QByteArray language = "[Software]\nSealpost\\SLP\\Language=";
        QTest::newRow("variant of an unknown type")
            << language + "@Variant(\\0\\0\\0\\x7f\\xff\\xff\\xff\\xff)\n";
        QTest::newRow("byte array") << language + "@ByteArray(DE)\n";
        QTest::newRow("point") << language + "@Point(1 2)\n";
        // The typed-value marker must be refused wherever it could still be decoded: inside
        // quotes, after empty quotes, written as an escape, or as a list item.
        QTest::newRow("typed value in quotes") << language + "\"@ByteArray(DE)\"\n";
        QTest::newRow("typed value after empty quotes") << language + "\"\" @ByteArray(DE)\n";
        QTest::newRow("at sign as an escape") << language + "\\x40Point(1 2)\n";
        QTest::newRow("typed value as a list item") << language + "EN, @ByteArray(DE)\n";
        // A typed value placed behind a hash sign, a lone carriage return, a trailing backslash or
        // an open quote; each must be refused just like a typed value standing on its own line.
        QTest::newRow("typed value behind a hash sign")
            << language + "DE\n#note=@Point(1 2)\n";
        QTest::newRow("line ended by a carriage return alone")
            << language + "DE\rnote=@Point(1 2)\n";
        QTest::newRow("value carried on by a backslash") << language + "\\\nx=@ByteArray(DE)\n";
        QTest::newRow("quotes carried on to the next line") << language + "\"DE\nx=\"\n";
        // Key and section names that the settings object would write back
        // in a form it then cannot read.
        QTest::newRow("key ending in a separator") << language + "DE\nnote/=1\n";
        QTest::newRow("key ending in a backslash") << language + "DE\nnote\\=1\n";
        QTest::newRow("key with an empty part") << language + "DE\na//b=1\n";
        QTest::newRow("section with an empty part")
            << language + "DE\n[Se//x]\nSealpost\\SLP\\Language=EN\n";
        // Escaped forms of the separator count as a separator in a key name.
        QTest::newRow("separator written as an escape") << language + "DE\nnote%2F=1\n";
        QTest::newRow("separator written as a long escape") << language + "DE\nnote%U002f=1\n";
        QTest::newRow("key after a hash sign ending in a separator") << language + "DE\n#note\\=1\n";
        QTest::newRow("section closed before its end")
            << language + "DE\n[Se\\x]y]\nSealpost\\SLP\\Language=EN\n";
    }

    void damagedFileLeftUntouched()
    {
        QFETCH(QByteArray, content);

        // writeAll creates the settings folder, which does not exist yet in a fresh config folder.
        QVERIFY(writeAll(settingsFile(), content));
        QString value = QStringLiteral("untouched");
        // A damaged file reads as key not found, and the output keeps its sentinel.
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value), kKeyNotFound);
        QCOMPARE(value, QStringLiteral("untouched"));
        // A set refuses with code 1009 instead of rewriting the file.
        QCOMPARE(RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), QStringLiteral("EN")),
                 QStringLiteral("1009 Unable to create (or find) key.  "
                                "The settings file cannot be read and was left unchanged.\r\n"));

        // With no language in force, reading a damaged file gives index 0.
        Language::intLanguage = -1;
        QCOMPARE(Language::GetSavedLanguage(), 0);
        Language::intLanguage = 0;
        // Saving a language must not touch the file either; it is compared byte for byte with what
        // was written.
        Language::SaveLanguage();
        QCOMPARE(readAll(settingsFile()), content);
    }

    // A file that passes the check but that the settings object misreads
    // (here: quotes, escapes and a zero character in a key) would come out
    // of a rewrite in a form it cannot read: the rewrite is undone.
    void misreadFilePutBack_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("throughLink");
        // The zero byte is appended on its own because constructing a QByteArray from a string
        // literal stops at the first zero.
        QTest::newRow("zero character in a key")
            << QByteArray("\"(\\f\\(=x]\"\"\"u/p\"\"3\\(f\\\\x=\\(\\fp\"\"\"V]=\"u") + '\0'
                   + QByteArray("=@@\f\n") << false;
        // The settings object finds fault with this one, and writes it anyway.
        QTest::newRow("control characters and brackets in keys") << QByteArray::fromHex(
            "223d785d222222752f702222365c28665c5c783d5c285c66700100085b5365616c706f73744170705d0a536561"
            "6c706f73745c0c222222565d3d225b5365616c706f73744170705d0a5365616c706f73745c534c505c4c616e67"
            "756167653d444c0a5b53293b5b4170705d0a534c674467653d3d440a616167653d75003d5040290e")
            << false;
        // The same bytes as the row above, but the settings path is a symbolic link to kept.ini.
        QTest::newRow("through a link") << QByteArray::fromHex(
            "223d785d222222752f702222365c28665c5c783d5c285c66700100085b5365616c706f73744170705d0a536561"
            "6c706f73745c0c222222565d3d225b5365616c706f73744170705d0a5365616c706f73745c534c505c4c616e67"
            "756167653d444c0a5b53293b5b4170705d0a534c674467653d3d440a616167653d75003d5040290e")
            << true;
    }

    void misreadFilePutBack()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, throughLink);
        // kept.ini sits in the settings folder itself.
        const QString real = QFileInfo(settingsFile()).absolutePath() + QStringLiteral("/kept.ini");
        if (throughLink) {
            QVERIFY(writeAll(real, content));
            // The link is made first, so the write on the next line opens the link path and fills
            // kept.ini through it.
            QVERIFY(QFile::link(real, settingsFile()));
        }
        QVERIFY(writeAll(settingsFile(), content));
        // Read first, as the program reads its language at start.
        const QString key = QStringLiteral("SealpostApp\\Sealpost\\SLP");
        QString value;
        // Its status is not checked; only the refusal of the set that follows matters.
        RegistryGetValue(HKEY_CURRENT_USER, key, QStringLiteral("Language"), value);
        // The rewrite is refused with 1009, and the file must come back byte for byte.
        QCOMPARE(RegistrySetValue(HKEY_CURRENT_USER, key, QStringLiteral("Language"), QStringLiteral("DE")),
                 QStringLiteral("1009 Unable to create (or find) key.  "
                                "The settings file cannot be read and was left unchanged.\r\n"));
        QCOMPARE(readAll(settingsFile()), content);
        // A settings file that is a link stays one, and the file it names is
        // the one put back.
        QCOMPARE(QFileInfo(settingsFile()).isSymLink(), throughLink);
    }

    // When the undo itself cannot be written (here a file-size limit below
    // the earlier file, which held a long comment the settings object drops),
    // the file is never left cut short: it stays as the settings object
    // wrote it, whole.
    void failedUndoLeavesNoCutFile()
    {
        // The misread bytes plus a comment line of 3000 characters, so the earlier file is far
        // over the 1024-byte limit below, while the rewrite, which drops the comment, fits under
        // it.
        const QByteArray content = QByteArray::fromHex(
            "223d785d222222752f702222365c28665c5c783d5c285c66700100085b5365616c706f73744170705d0a536561"
            "6c706f73745c0c222222565d3d225b5365616c706f73744170705d0a5365616c706f73745c534c505c4c616e67"
            "756167653d444c0a5b53293b5b4170705d0a534c674467653d3d440a616167653d75003d5040290e")
            + "\n;" + QByteArray(3000, 'c') + "\n";
        QVERIFY(writeAll(settingsFile(), content));
        const QString key = QStringLiteral("SealpostApp\\Sealpost\\SLP");
        QString value;
        RegistryGetValue(HKEY_CURRENT_USER, key, QStringLiteral("Language"), value);

        QString status;
        {
            // The limit lasts only for this block, so the reads after it and the later tests run
            // without it.
            const testfiles::FileSizeLimit limit(1024);
            QVERIFY(limit.active());
            status = RegistrySetValue(HKEY_CURRENT_USER, key, QStringLiteral("Language"),
                                      QStringLiteral("DE"));
        }

        // The refusal is still reported even though the earlier file could not be put back.
        QVERIFY(status.startsWith(QLatin1String("1009 ")));
        const QByteArray after = readAll(settingsFile());
        // The file is neither empty nor over the limit, so a write of the earlier content cannot
        // have completed.
        QVERIFY(!after.isEmpty() && after.size() < 1024);
        // A file that is a prefix of the earlier content would be a put-back cut off at the limit;
        // on failure the file's bytes are printed.
        QVERIFY2(!content.startsWith(after), after.constData());
    }

    // An at sign is ordinary text unless it starts a value: the settings
    // object writes a leading one doubled, and reads it back single.
    void atSignInOrdinaryValue_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");

        // A doubled leading at sign is read back as one.
        QTest::newRow("doubled leading at sign") << QByteArray("@@DE") << "@DE";
        QTest::newRow("at sign inside") << QByteArray("a@b") << "a@b";
        // Inside quotes and after ordinary text the at sign is plain text, so this value reads
        // back and is not refused as damaged.
        QTest::newRow("typed value inside quotes, after text")
            << QByteArray("\"x, @ByteArray(DE)\"") << "x, @ByteArray(DE)";
        // A semicolon starts a comment, so the typed value behind it is dropped and only DE is
        // read.
        QTest::newRow("typed value in a comment") << QByteArray("DE ;@Point(1 2)") << "DE";
    }

    void atSignInOrdinaryValue()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);

        QVERIFY(writeAll(settingsFile(), "[Software]\nSealpost\\SLP\\Language=" + stored + "\n"));
        QString value;
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value),
                 QStringLiteral("0 OK"));
        QCOMPARE(value, expected);
    }

    void valueStartingWithAtSignRoundTrips()
    {
        // A value beginning with an at sign is stored doubled in the file, and the get removes the
        // doubling again.
        QVERIFY(RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), QStringLiteral("@DE"))
                    .startsWith(QLatin1Char('0')));
        QVERIFY(readAll(settingsFile()).contains("=@@DE"));
        QString value;
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value),
                 QStringLiteral("0 OK"));
        QCOMPARE(value, QStringLiteral("@DE"));
    }

    void unreadableFileLeftUntouched()
    {
        // A folder where the file belongs cannot be read by anyone.
        QVERIFY(QDir().mkpath(settingsFile()));
        QString value;
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value), kKeyNotFound);
        // The get treats the folder as key not found, while the set reports code 5 and leaves the
        // folder in place.
        QCOMPARE(RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), QStringLiteral("EN")),
                 QStringLiteral("5 Unable to create (or find) key.  Access is denied.\r\n"));
        QVERIFY(QFileInfo(settingsFile()).isDir());
    }

    // Reading the saved language at start-up, then writing the started
    // language back as start-up does (anything but German starts in English).
    void savedLanguage_data()
    {
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("savedIndex");
        QTest::addColumn<QString>("writtenBack");

        // savedIndex is what GetSavedLanguage returns: 1 for DE and 2 for ES, and 0 for anything
        // else. Only the exact upper-case code counts, after trailing control characters are
        // dropped, so "DE\r\n" counts and " DE" does not.
        QTest::newRow("DE") << true << "DE" << 1 << "DE";
        QTest::newRow("EN") << true << "EN" << 0 << "EN";
        QTest::newRow("de") << true << "de" << 0 << "EN";
        // ES is read as index 2 but written back as EN, because the start-up below opens in German
        // only for index 1.
        QTest::newRow("ES") << true << "ES" << 2 << "EN";
        QTest::newRow("FR") << true << "FR" << 0 << "EN";
        QTest::newRow("DE with line break") << true << "DE\r\n" << 1 << "DE";
        QTest::newRow("DE with a space") << true << " DE" << 0 << "EN";
        QTest::newRow("empty") << true << "" << 0 << "EN";
        QTest::newRow("none") << false << "" << 0 << "EN";
    }

    void savedLanguage()
    {
        QFETCH(bool, hasValue);
        QFETCH(QString, stored);
        QFETCH(int, savedIndex);
        QFETCH(QString, writtenBack);

        // The "none" row writes nothing, so GetSavedLanguage reads an absent value.
        if (hasValue)
            RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), stored);

        // As at start, before a language is in force.
        Language::intLanguage = -1;
        const int saved = Language::GetSavedLanguage();
        QCOMPARE(saved, savedIndex);
        // After the read, strSettingsKey must equal kKey, even though mailTextAsWrittenByHand
        // pointed it at another path earlier.
        QCOMPARE(Language::strSettingsKey, kKey);

        // Start-up opens German only for index 1; every other saved index, ES included, runs in
        // English.
        Language::intLanguage = saved == 1 ? 1 : 0;
        Language::SaveLanguage();
        QString value;
        QCOMPARE(RegistryGetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), value),
                 QStringLiteral("0 OK"));
        QCOMPARE(value, writtenBack);
    }

    // The key must not depend on the language in force: German saved while
    // German is shown is found again at the next start.
    void germanSavedInGermanIsFoundAgain()
    {
        // Saving while German is in force must still use kKey, or the value would not be found at
        // the next start.
        Language::intLanguage = 1;
        Language::SaveLanguage();
        QCOMPARE(Language::strSettingsKey, kKey);

        Language::intLanguage = -1;
        QCOMPARE(Language::GetSavedLanguage(), 1);
    }

    // The language a start opens in: a saved choice wins; without one, the
    // environment's, from the first of LC_ALL, LC_MESSAGES and LANG that is
    // set and not empty (null: unset). Whether the locale is installed does
    // not matter.
    void startLanguage_data()
    {
        QTest::addColumn<QString>("stored"); // null: nothing saved
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("expected");

        const QString unset;
        // A LANG of de, with or without a region and encoding, counts as German.
        QTest::newRow("LANG German") << unset << unset << unset << "de_DE.UTF-8" << 1;
        QTest::newRow("LANG Austrian German") << unset << unset << unset << "de_AT" << 1;
        QTest::newRow("LANG de alone") << unset << unset << unset << "de" << 1;
        QTest::newRow("LANG English") << unset << unset << unset << "en_GB.UTF-8" << 0;
        QTest::newRow("LANG French") << unset << unset << unset << "fr_FR.UTF-8" << 0;
        QTest::newRow("nothing set") << unset << unset << unset << unset << 0;
        // The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides, so a
        // non-German LC_ALL wins over a German LANG.
        QTest::newRow("LC_ALL before LANG") << unset << "C.UTF-8" << unset << "de_DE.UTF-8" << 0;
        QTest::newRow("LC_ALL German") << unset << "de_DE.UTF-8" << "en_US.UTF-8" << "en_US.UTF-8" << 1;
        QTest::newRow("LC_MESSAGES before LANG") << unset << unset << "de_CH.UTF-8" << "en_US.UTF-8" << 1;
        QTest::newRow("LC_MESSAGES English") << unset << unset << "POSIX" << "de_DE.UTF-8" << 0;
        // Empty LC_ALL and LC_MESSAGES are skipped, so LANG decides.
        QTest::newRow("empty ones skipped") << unset << "" << "" << "de_DE.UTF-8" << 1;
        QTest::newRow("saved EN wins") << "EN" << unset << unset << "de_DE.UTF-8" << 0;
        QTest::newRow("saved DE wins") << "DE" << "C.UTF-8" << unset << "en_US.UTF-8" << 1;
        // Saved ES is index 2, which opens in English even with a German environment.
        QTest::newRow("saved ES opens in English") << "ES" << unset << unset << "de_DE.UTF-8" << 0;
        // A saved value that is not understood counts as nothing saved, so the German LANG
        // decides.
        QTest::newRow("saved value not understood") << "deutsch" << unset << unset << "de_DE.UTF-8" << 1;
    }

    void startLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(int, expected);

        // A null string writes nothing, leaving the environment to decide.
        if (!stored.isNull())
            RegistrySetValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Language"), stored);
        // Each variable is set to the row's value, or unset when the value is null, for the calls
        // below.
        const testfiles::ScopedEnv all("LC_ALL", Variable(lcAll));
        const testfiles::ScopedEnv messages("LC_MESSAGES", Variable(lcMessages));
        const testfiles::ScopedEnv language("LANG", Variable(lang));
        QCOMPARE(Language::StartLanguage(), expected);
        // Without a saved choice, StartLanguage must agree with EnvironmentLanguage.
        if (stored.isNull())
            QCOMPARE(Language::EnvironmentLanguage(), expected);
    }

    void noLanguageChosenSavesNothing()
    {
        // With no language chosen, SaveLanguage must not create a settings file.
        Language::intLanguage = -1;
        Language::SaveLanguage();
        QVERIFY(!QFileInfo::exists(settingsFile()));
    }
};

// Runs the test object under a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
