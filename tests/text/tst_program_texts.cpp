// The program-text loader and lookup, the load-failure messages and loading
// the program's own text file.

#include "libs/fileaux/fileaux.h"
#include "support/FakeServices.h"
#include "text/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Gives count lines that carry no text, so a text written after commentLines(n) sits on line n +
// 1.
QByteArray commentLines(int count)
{
    return QByteArray("# filler\n").repeated(count);
}

} // namespace

// Every load goes through one file in one temporary folder. Tests also set the shared
// Language::intLanguage, which init and cleanup save and restore around each test function.
class TestProgramTexts : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Restored in cleanup, so a test that switches language does not change the language of the
    // next one.
    int m_savedLanguage = 0;

    // Writes content under name in the temporary folder, replacing what was there. Returns an
    // empty path when the file cannot be opened.
    QString writeFixture(const QByteArray &content, const QString &name = QStringLiteral("texts.dat"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(content);
        return path;
    }

    int32_t load(const QByteArray &content)
    {
        // Always uses texts.dat, so each call replaces the previous fixture. The path goes to lt
        // as UTF-8 bytes with 0 as the second argument, and lt's value comes back unchanged.
        return lt(writeFixture(content).toUtf8().constData(), 0);
    }

private slots:
    // Every fixture is written into m_dir, so a folder that could not be made would fail each
    // later test without a visible cause.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { m_savedLanguage = Language::intLanguage; }
    void cleanup() { Language::intLanguage = m_savedLanguage; }

    void loadResult_data()
    {
        // Each row holds the content, the value load must return, and the line lt_fault_line must
        // report, with 0 where no line applies.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("faultLine");

        const QByteArray longText(1025, 'x');
        const QByteArray fullText(1024, 'x');
        QByteArray fullUmlauts;
        for (int i = 0; i < 1024; ++i)
            fullUmlauts += "\xC3\xA4"; // one character, two bytes

        // A positive result is the number of texts read; a Spanish text may follow as a fourth
        // field.
        QTest::newRow("two texts, one with Spanish") << QByteArray("1|One|Eins\n2|Two|Zwei|Dos\n") << 2 << 0;
        // A line of spaces counts as blank, and an indented "#" line still counts as a comment.
        QTest::newRow("comments and blank lines carry no text")
            << QByteArray("# head\n\n   \n  # indented\n1|a|b\n") << 1 << 0;
        QTest::newRow("CR LF line ends") << QByteArray("1|a|b\r\n2|c|d\r\n") << 2 << 0;
        // A leading UTF-8 byte order mark must not spoil the first number.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF" "1|a|b\n") << 1 << 0;
        QTest::newRow("no final line break") << QByteArray("1|a|b") << 1 << 0;
        QTest::newRow("text of exactly 1024 characters") << "1|" + fullText + "|b\n" << 1 << 0;
        QTest::newRow("1024 characters of two bytes each") << "1|a|" + fullUmlauts + "\n" << 1 << 0;

        // An empty file and one holding only the byte order mark give the same result. A file of
        // only comments gives 0 texts and no fault line.
        QTest::newRow("empty file") << QByteArray() << -6 << 0;
        QTest::newRow("byte order mark only") << QByteArray("\xEF\xBB\xBF") << -6 << 0;
        QTest::newRow("only comments") << QByteArray("# nothing here\n\n") << 0 << 0;

        QTest::newRow("missing German") << QByteArray("# head\n\n3|Three\n") << -503 << 3;
        QTest::newRow("missing English") << QByteArray("1|a|b\n5||F\xC3\xBC" "nf\n") << -502 << 2;
        QTest::newRow("number only") << QByteArray("7\n") << -501 << 1;
        QTest::newRow("empty Spanish field") << QByteArray("1|a|b|\n") << -501 << 1;
        QTest::newRow("English too long") << "1|a|b\n2|" + longText + "|b\n" << -1002 << 2;
        QTest::newRow("Spanish too long") << "1|a|b|" + longText + "\n" << -1001 << 1;
        QTest::newRow("duplicate after comment lines")
            << QByteArray("1|a|b\n# c\n\n1|c|d\n") << -1504 << 4;
        QTest::newRow("duplicate written differently") << QByteArray("7|a|b\n007|c|d\n") << -1502 << 2;
        QTest::newRow("not UTF-8") << QByteArray("1|a|b\n2|\xC3\x28|b\n") << -4 << 2;
        // These rows share one result and differ only in the line that lt_fault_line reports.
        QTest::newRow("no number") << QByteArray("one|a|b\n") << -12 << 1;
        QTest::newRow("number beyond 16 bits") << QByteArray("40000|a|b\n") << -12 << 1;
        QTest::newRow("pipe inside a text") << QByteArray("1|a|b|c|d\n") << -12 << 1;

        // The loader reads at most 8 MiB, plus one byte to tell a longer file.
        const QByteArray text = "1|a|b\n";
        // The fixture totals 6 + (8,388,608 − 6 − 1) + 1 = 8,388,608 bytes, exactly 8 MiB. The
        // extra "\n" in the next row makes it 8,388,609 bytes, one past the bound.
        const QByteArray filling(8 * 1024 * 1024 - text.size() - 1, '#');
        QTest::newRow("exactly the size bound") << text + filling + "\n" << 1 << 0;
        QTest::newRow("one byte past the size bound") << text + filling + "\n\n" << -3 << 0;

        QTest::newRow("too long at line 500") << commentLines(499) + "1|" + longText + "|b\n" << -1500 << 500;
        QTest::newRow("too long at line 501") << commentLines(500) + "1|" + longText + "|b\n" << -10 << 501;
        QTest::newRow("missing at line 500") << commentLines(499) + "9|only\n" << -1000 << 500;
        QTest::newRow("missing at line 600") << commentLines(599) + "9|only\n" << -11 << 600;
        QTest::newRow("duplicate at line 700")
            << "1|a|b\n" + commentLines(698) + "1|c|d\n" << -2200 << 700;
    }

    void loadResult()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        QFETCH(int, faultLine);

        // Texts of an earlier load must not survive a failed one.
        QVERIFY(load("1|stale|alt\n") == 1);
        // Both the result and the fault line must match the row before any lookup is tried.
        QCOMPARE(load(content), result);
        QCOMPARE(lt_fault_line(), faultLine);
        if (result < 1) {
            // Language 0 reads English, so a "stale" text left over from the load above would
            // differ from the empty string.
            Language::intLanguage = 0;
            QCOMPARE(Language::ProgramText(1), QString());
        }
    }

    // System files report a size of 0 and still hold text: a child's
    // environment, seen through /proc, holds one program text here.
    void loadFileThatReportsNoSize()
    {
        // Skipped where the system offers no /proc.
        if (!QFileInfo(QStringLiteral("/proc/self/environ")).exists())
            QSKIP("no /proc here");
        QProcess child;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("#"), QStringLiteral("\n1|a|b\n#"));
        child.setProcessEnvironment(environment);
        // sleep keeps the child alive long enough for its environ file to be read.
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        const QByteArray environ = "/proc/" + QByteArray::number(child.processId()) + "/environ";
        // A size of 0 is what makes this a test of reading past the reported size.
        QCOMPARE(QFileInfo(QString::fromLatin1(environ)).size(), 0);
        // The parent learns of the exec a moment before the kernel records
        // where the new environment lies; until then the file reads empty.
        const auto environRead = [&environ] {
            QFile file(QString::fromLatin1(environ));
            return file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty();
        };
        // Polls until the file reads non-empty or QTRY_VERIFY's timeout runs out.
        QTRY_VERIFY(environRead());
        QCOMPARE(lt(environ.constData(), 0), 1);
        // Kills and reaps the child so it does not outlive the test.
        child.kill();
        child.waitForFinished();
    }

    void loadUnreadable()
    {
        // A missing file, a folder and a null path all give -1.
        QCOMPARE(lt(m_dir.filePath(QStringLiteral("absent.dat")).toUtf8().constData(), 0), -1);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.dat")));
        QCOMPARE(lt(m_dir.filePath(QStringLiteral("folder.dat")).toUtf8().constData(), 0), -1);
        QCOMPARE(lt(nullptr, 0), -1);
        // A device that never ends is read no further than the bound.
        QCOMPARE(lt("/dev/zero", 0), -3);
        // A FIFO that nobody writes to reads as empty instead of hanging.
        const QByteArray fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("fifo.dat")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // A FIFO gives the same result as an empty file.
        QCOMPARE(lt(fifo.constData(), 0), -6);
    }

    void lookup_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");

        QTest::newRow("English") << 1 << 0 << "One";
        QTest::newRow("German") << 1 << 1 << "Eins";
        // Language -1 reads the English field, while 3 and -2 give an empty text.
        QTest::newRow("start-up gives English") << 1 << -1 << "One";
        // Text 1 has no fourth field, so Spanish gives an empty text instead of English.
        QTest::newRow("no Spanish given") << 1 << 2 << "";
        QTest::newRow("Spanish") << 6 << 2 << "Hola";
        QTest::newRow("unknown language") << 1 << 3 << "";
        QTest::newRow("negative language") << 1 << -2 << "";
        // A lone "~" reads as empty, while "~~" and " ~" come back as written, as do the spaces
        // around text 7.
        QTest::newRow("tilde is empty") << 2 << 0 << "";
        QTest::newRow("two tildes kept") << 3 << 1 << "~~";
        QTest::newRow("space and tilde kept") << 4 << 0 << " ~";
        QTest::newRow("spaces kept") << 7 << 1 << "  Leerzeichen  ";
        QTest::newRow("unknown number") << 99 << 0 << "";
        QTest::newRow("number 0 not in file") << 0 << 0 << "";
        // -5 is loaded and looked up like any other number, while 0, absent from the file, gives
        // an empty text.
        QTest::newRow("negative number") << -5 << 1 << "Negativ";
        QTest::newRow("non-ASCII text") << 8 << 1 << QString::fromUtf8("Schl\xC3\xBCssel \xE2\x82\xAC");
    }

    void lookup()
    {
        QFETCH(int, number);
        QFETCH(int, language);
        QFETCH(QString, expected);

        // The eight text lines must all load before any lookup is trusted.
        QCOMPARE(load("1|One|Eins\n"
                      "2|~|~\n"
                      "3|~~|~~\n"
                      "4| ~|~ \n"
                      "6|Hello|Hallo|Hola\n"
                      "7|  spaced  |  Leerzeichen  \n"
                      "-5|Negative|Negativ\n"
                      "8|Key|Schl\xC3\xBCssel \xE2\x82\xAC\n"),
                 8);
        Language::intLanguage = language;
        QCOMPARE(Language::ProgramText(number), expected);
    }

    void failureMessage_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("faultLine");
        QTest::addColumn<QString>("expected");

        QTest::newRow("0") << 0 << 0 << "No program text was read.";
        // The open failure adds CR LF and the path handed to the message.
        QTest::newRow("-1") << -1 << 0
                            << "Cannot open file containing program text.\r\n/opt/sealpost/slp.dat";
        QTest::newRow("-2") << -2 << 0 << "Particular memory allocation error.";
        QTest::newRow("-3") << -3 << 0 << "Too much program text.";
        QTest::newRow("-4") << -4 << 2 << "Text not recovered.";
        // -5, -9 and -500 have no message of their own and read "Error" followed by the number.
        QTest::newRow("-5") << -5 << 0 << "Error -5";
        QTest::newRow("-6") << -6 << 0 << "File is empty.";
        QTest::newRow("-7") << -7 << 0 << "Error reading file.";
        QTest::newRow("-8") << -8 << 0 << "General memory allocation error.";
        QTest::newRow("-9") << -9 << 0 << "Error -9";
        QTest::newRow("-500") << -500 << 0 << "Error -500";
        QTest::newRow("-501") << -501 << 0 << "Missing string at line 1.";
        QTest::newRow("-1000") << -1000 << 0 << "Missing string at line 500.";
        QTest::newRow("-1001") << -1001 << 0 << "String too long at line 1.";
        QTest::newRow("-1500") << -1500 << 0 << "String too long at line 500.";
        QTest::newRow("-1501") << -1501 << 0 << "Duplicate in program text at line 1.";
        QTest::newRow("-2200") << -2200 << 0 << "Duplicate in program text at line 700.";
        // -10, -11 and -12 take their line from the third argument. With 0 they read "Error -10"
        // and the like, and -99 ignores a given line.
        QTest::newRow("-10 with its line") << -10 << 501 << "String too long at line 501.";
        QTest::newRow("-11 with its line") << -11 << 600 << "Missing string at line 600.";
        QTest::newRow("-12 with its line") << -12 << 3 << "Malformed program text at line 3.";
        QTest::newRow("-10 without a line") << -10 << 0 << "Error -10";
        QTest::newRow("-99 ignores a line") << -99 << 7 << "Error -99";
        // A positive result gives an empty message.
        QTest::newRow("success") << 5 << 0 << "";
    }

    void failureMessage()
    {
        QFETCH(int, result);
        QFETCH(int, faultLine);
        QFETCH(QString, expected);

        const QString path = QStringLiteral("/opt/sealpost/slp.dat");
        QCOMPARE(Language::LoadFailureMessage(result, path, faultLine), expected);
        // Without a line, the two-argument overload must give the same message as passing 0.
        if (faultLine == 0)
            QCOMPARE(Language::LoadFailureMessage(result, path), expected);
    }

    // The message a fault past line 500 gives names the line the loader found.
    void failureMessageFromLoader()
    {
        const int32_t result = load(commentLines(650) + "12|" + QByteArray(2000, 'y') + "|z\n");
        QCOMPARE(Language::LoadFailureMessage(result, QString(), lt_fault_line()),
                 QStringLiteral("String too long at line 651."));
    }

    void programFilePath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");

        // The folder and name are joined with exactly one "/", for the root folder and for a
        // trailing separator alike.
        QTest::newRow("folder") << "/opt/sealpost" << "/opt/sealpost/slp.dat";
        QTest::newRow("root folder") << "/" << "/slp.dat";
        QTest::newRow("folder with separator") << "/opt/sealpost/" << "/opt/sealpost/slp.dat";
    }

    void programFilePath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(Language::ProgramFilePath(folder, QStringLiteral("slp.dat")), expected);
    }

    // An installed program finds its data folder from its own folder, the
    // same way wherever the installation lies.
    void installedDataFolder()
    {
        // The build's relative data path is applied to the bin folder and cleaned, so no ".."
        // remains, even with a trailing "/" or a space in the path.
        QCOMPARE(Language::InstalledDataFolder(QStringLiteral("/opt/sealpost/bin")),
                 QDir::cleanPath(QStringLiteral("/opt/sealpost/bin/" SEALPOST_DATA_DIR_RELATIVE)));
        QCOMPARE(Language::InstalledDataFolder(QStringLiteral("/home/a b/sealpost/bin/")),
                 QDir::cleanPath(QStringLiteral("/home/a b/sealpost/bin/" SEALPOST_DATA_DIR_RELATIVE)));
        QVERIFY(!Language::InstalledDataFolder(QStringLiteral("/opt/sealpost/bin")).contains(u".."));
        // An empty folder gives an empty result, not a path relative to the current folder.
        QCOMPARE(Language::InstalledDataFolder(QString()), QString());
    }

    // A prefix of the test's own, laid out as an installation: the programs'
    // folder and the data folder beside it.
    void dataFolderOfMovedInstallation()
    {
        // The prefix lies inside m_dir and its name holds spaces; QTemporaryDir replaces XXXXXX to
        // make the name unique.
        QTemporaryDir prefix(m_dir.filePath(QStringLiteral("moved prefix XXXXXX")));
        QVERIFY(prefix.isValid());
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        const QString data = Language::InstalledDataFolder(bin);
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(data));
        // The data folder must stay inside the prefix, so the lookup moves with the installation.
        QVERIFY(data.startsWith(prefix.path() + u'/'));
        const QString name = QStringLiteral("sealpost-lookup-test.dat");

        // Neither folder has it: the program's folder is named.
        QCOMPARE(Language::DataFolderFor(bin, name), bin);

        // Writes the six-byte fixture "1|a|b\n" under name in folder and reports whether all six
        // bytes were written.
        const auto place = [&name](const QString &folder) {
            QFile file(Language::ProgramFilePath(folder, name));
            return file.open(QIODevice::WriteOnly) && file.write("1|a|b\n") == 6;
        };

        // Only the data folder has it.
        QVERIFY(place(data));
        QCOMPARE(Language::DataFolderFor(bin, name), data);
        // A trailing "/" on the program's folder must not change the outcome.
        QCOMPARE(Language::DataFolderFor(bin + u'/', name), data);
        // Another name is still looked for in the program's folder.
        QCOMPARE(Language::DataFolderFor(bin, QStringLiteral("other-") + name), bin);

        // A copy beside the program (the build tree) comes first.
        QVERIFY(place(bin));
        // With a copy in each folder, the program's folder wins.
        QCOMPARE(Language::DataFolderFor(bin, name), bin);
    }

    void missingFileShowsMessage()
    {
        fakes::FakeServices services;
        // One Ok answer is queued for the one message box that is expected.
        services.messageBox.answers.enqueue(platform::Button::Ok);

        const QString name = QStringLiteral("no-such-texts.dat");
        // Neither folder holds the file, so the load fails after showing its message.
        QVERIFY(!Language::LoadProgramText(name));

        QCOMPARE(services.messageBox.shown.size(), 1);
        const fakes::ShownBox &box = services.messageBox.shown.first();
        QCOMPARE(box.title, QString());
        QCOMPARE(box.icon, platform::Icon::Critical);
        QCOMPARE(box.buttons, platform::Buttons::Ok);
        // The path named is the test program's own folder plus the name, which is the folder
        // DataFolderFor gives when neither folder holds the file.
        QCOMPARE(box.text, "Cannot open file containing program text.\r\n" +
                               QCoreApplication::applicationDirPath() + "/" + name);
    }

    // The program's own text file, copied beside the test by the build.
    void programTextFileLoads()
    {
        fakes::FakeServices services; // any message box fails the test
        // The build places slp.dat beside the test, so the folder found is the application's own.
        QCOMPARE(Language::ProgramFolderFor(QStringLiteral("slp.dat")),
                 QCoreApplication::applicationDirPath());
        QVERIFY(Language::LoadProgramText(QStringLiteral("slp.dat")));
        QVERIFY(services.messageBox.shown.isEmpty());

        Language::intLanguage = 0;
        QCOMPARE(Language::ProgramText(310), QStringLiteral("Sealpost"));
        // The captions of 380 are the same ones the file check requires in English and German.
        QCOMPARE(Language::ProgramText(380), QStringLiteral("Show"));
        const QString englishKeyRoot = Language::ProgramText(273);
        QVERIFY(!englishKeyRoot.isEmpty());
        Language::intLanguage = 1;
        QCOMPARE(Language::ProgramText(380), QStringLiteral("Zeigen"));
        // Language -1 must give the same English text as language 0.
        Language::intLanguage = -1;
        QCOMPARE(Language::ProgramText(273), englishKeyRoot);
    }
};

QTEST_GUILESS_MAIN(TestProgramTexts)
#include "tst_program_texts.moc"
