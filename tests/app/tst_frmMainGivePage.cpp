// What the window hands to the mail program, through the real "xdg-email"
// hand-off with a stand-in on the PATH that records its arguments: the
// browser page for a correspondent (by e-mail with a subject and body in the
// chosen language, or as a saved copy), the mail that carries an encrypted
// message (a subject and body that say what it is, unless the settings turn
// them off) and an output file whose name the hand-off would mangle.

#include "MainWindowFixture.h"

#include "keys/CRC.h"
#include "libs/filecipher/filecipher.h"
#include "platform/ExternalProgram.h"
#include "support/TestFiles.h"
#include "text/Registry3.h"
#include "text/Settings.h"

#include <QPlainTextEdit>
#include <QScopeGuard>

using platform::Button;

namespace {

const QString kKey = QStringLiteral("correct horse battery staple");

// Each argument, ended by a NUL byte, into the file $RECORD; the key
// variable, when it has one, into $RECORD.key.
const char StandIn[] = "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORD\"\n"
                       "if [ -n \"${SEALPOST_KEY+set}\" ]; then printf '%s' \"$SEALPOST_KEY\" > \"$RECORD.key\"; fi\n"
                       "exit 0\n";

QString PT(int number)
{
    return Language::ProgramText(number);
}

QString TextIn(int language, int number)
{
    const int current = Language::intLanguage;
    Language::intLanguage = language;
    const QString text = PT(number);
    Language::intLanguage = current;
    return text;
}

} // namespace

class TestFrmMainGivePage : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;
    QTemporaryDir bin;
    QByteArray savedPath;
    std::unique_ptr<platform::XdgMail> xdgMail;

    QString record() const { return bin.filePath(QStringLiteral("arguments")); }

    QStringList recorded() const { return testfiles::readRecordedArguments(record()); }

    // A page standing in for the installed one.
    QString page() const
    {
        const QString path = f.filePath(QStringLiteral("sealpost.html"));
        if (!QFile::exists(path))
            testfiles::writeFile(path, QByteArray("<!doctype html><title>Sealpost</title>\n\xc3\xa4\x00 bytes", 48));
        return path;
    }

    // Encrypts a message into `out`; `report` answers the closing report and
    // what follows it.
    void encrypt(frmMain &w, const QString &out, const QList<Button> &report)
    {
        MainWindowFixture::enterKey(w, kKey);
        w.txbText->setPlainText(QStringLiteral("The plans for Saturday."));
        w.txbFile[1]->setText(out);
        f.services->messageBox.answers.enqueue(Button::No); // append a file?
        for (Button answer : report)
            f.services->messageBox.answers.enqueue(answer);
        QTest::mouseClick(w.cmdEncryptMessage, Qt::LeftButton);
        QVERIFY(f.services->messageBox.answers.isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(bin.isValid());
        const QString script = bin.filePath(QStringLiteral("xdg-email"));
        QVERIFY(testfiles::writeFile(script, StandIn));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
        qputenv("RECORD", QFile::encodeName(record()));
        QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat")));
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }
    void cleanupTestCase() { qputenv("PATH", savedPath); }
    void init()
    {
        QVERIFY(f.setUp());
        QFile::remove(record());
        // The real hand-off, to the stand-in.
        xdgMail = std::make_unique<platform::XdgMail>();
        platform::Services real = platform::services();
        real.mail = xdgMail.get();
        platform::install(real);
    }
    void cleanup()
    {
        QVERIFY(f.tearDown());
        xdgMail.reset();
    }

    // The page goes attached, with a subject and a body in the chosen
    // language that say what it is, that it needs nothing installed, and
    // how the key is agreed on and checked.
    void pageGoesByMail_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }
    void pageGoesByMail()
    {
        QFETCH(int, language);
        auto w = f.start(language);
        QVERIFY(w);
        const QString installed = page();
        w->BrowserPagePath = [installed] { return installed; };
        f.services->messageBox.answers << platform::ActionButton(0);
        QTest::mouseClick(w->cmdGivePage, Qt::LeftButton);

        QCOMPARE(f.services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = f.services->messageBox.shown.first();
        QCOMPARE(box.title, TextIn(language, 625));
        QCOMPARE(box.text, TextIn(language, 626));
        QCOMPARE(box.actions, (QStringList{TextIn(language, 627), TextIn(language, 628)}));
        const QString body = QStringList{TextIn(language, 631), TextIn(language, 632),
                                         TextIn(language, 633), TextIn(language, 634)}
                                 .join(QLatin1Char('\n'));
        QCOMPARE(recorded(), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                          TextIn(language, 630), QStringLiteral("--body"), body,
                                          QStringLiteral("--attach"), installed}));
        QVERIFY(!body.contains(QStringLiteral("%1").arg(CRC::KeyChecksum(kKey))));
    }

    // A saved copy has the page's bytes, replacing what the chosen file
    // held; a cancelled dialog writes nothing.
    void pageCopySaved_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("new file") << false << false;
        QTest::newRow("over an older copy") << true << false;
        QTest::newRow("cancelled") << false << true;
    }
    void pageCopySaved()
    {
        QFETCH(bool, exists);
        QFETCH(bool, cancel);
        auto w = f.start();
        QVERIFY(w);
        const QString installed = page();
        w->BrowserPagePath = [installed] { return installed; };
        QVERIFY(QDir().mkpath(f.filePath(QStringLiteral("for Ann"))));
        const QString target = f.filePath(QStringLiteral("for Ann/sealpost.html"));
        if (exists)
            QVERIFY(testfiles::writeFile(target, QByteArray(5000, 'x')));
        f.services->messageBox.answers << platform::ActionButton(1);
        if (!cancel) {
            f.services->fileDialog.answers.enqueue({target, QString()});
            f.services->messageBox.answers << Button::Ok;
        }
        QTest::mouseClick(w->cmdGivePage, Qt::LeftButton);

        QCOMPARE(f.services->fileDialog.requests.size(), 1);
        QVERIFY(f.services->fileDialog.requests.first().save);
        QVERIFY(f.services->fileDialog.requests.first().confirmOverwrite);
        QCOMPARE(f.services->fileDialog.requests.first().initialName, QStringLiteral("sealpost.html"));
        QVERIFY(!QFile::exists(record()));
        if (cancel) {
            QVERIFY(!QFile::exists(target));
            QCOMPARE(f.services->messageBox.shown.size(), 1);
            return;
        }
        QCOMPARE(testfiles::readFile(target), testfiles::readFile(installed));
        QCOMPARE(f.services->messageBox.shown.last().text, PT(635) + QLatin1Char('\n') + target);
        QCOMPARE(QDir(f.filePath(QStringLiteral("for Ann"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("sealpost.html")});
    }

    // A copy that cannot be written is reported, never as saved.
    void pageCopyFails()
    {
        auto w = f.start();
        QVERIFY(w);
        const QString installed = page();
        w->BrowserPagePath = [installed] { return installed; };
        const QString target = f.filePath(QStringLiteral("no such folder/sealpost.html"));
        f.services->messageBox.answers << platform::ActionButton(1) << Button::Ok;
        f.services->fileDialog.answers.enqueue({target, QString()});
        QTest::mouseClick(w->cmdGivePage, Qt::LeftButton);
        const fakes::ShownBox told = f.services->messageBox.shown.last();
        QVERIFY(told.text.startsWith(PT(636) + QLatin1Char('\n') + target));
        QCOMPARE(told.icon, platform::Icon::Exclamation);
        QVERIFY(!QFile::exists(target));
    }

    // Without an installed page, the command says so and points to the
    // README; nothing reaches the mail program.
    void noInstalledPage()
    {
        auto w = f.start(1);
        QVERIFY(w);
        w->BrowserPagePath = [] { return QString(); };
        f.services->messageBox.answers << Button::Ok;
        QTest::mouseClick(w->cmdGivePage, Qt::LeftButton);
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QCOMPARE(f.services->messageBox.shown.first().text, TextIn(1, 629));
        QVERIFY(TextIn(1, 629).contains(QStringLiteral("README")));
        QVERIFY(!QFile::exists(record()));
    }

    // The page is found where the build puts it beside the programs, the
    // folder an installation holds it in under its data folder.
    void builtPageIsFound()
    {
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/web/sealpost.html");
        if (!QFile::exists(built))
            QSKIP("this build has no browser page");
        QCOMPARE(frmMain::InstalledBrowserPage(), QFileInfo(built).absoluteFilePath());
    }

    // The closing report offers the page too, and comes back after it.
    void reportOffersThePage()
    {
        auto w = f.start();
        QVERIFY(w);
        const QString installed = page();
        w->BrowserPagePath = [installed] { return installed; };
        const QString out = f.filePath(QStringLiteral("plans.zip"));
        encrypt(*w, out, {platform::ActionButton(3), platform::ActionButton(0), Button::Ok});
        QCOMPARE(recorded().last(), installed);
        QCOMPARE(f.services->messageBox.shown.last().title, w->cmdEncryptMessage->text());
    }

    // "Send by e-mail" after encrypting: a subject and body in the chosen
    // language that say what the attachment is, none when the setting is
    // off; never the key, its checksum or a file name.
    void messageMailSaysWhatItCarries_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("setting"); // empty: not in the settings file
        QTest::addColumn<bool>("described");
        QTest::newRow("English, default") << 0 << QString() << true;
        QTest::newRow("German, default") << 1 << QString() << true;
        QTest::newRow("English, on") << 0 << QStringLiteral("1") << true;
        QTest::newRow("English, off") << 0 << QStringLiteral("0") << false;
        QTest::newRow("German, off as a word") << 1 << QStringLiteral("Off") << false;
        QTest::newRow("not understood: default") << 0 << QStringLiteral("maybe") << true;
    }
    void messageMailSaysWhatItCarries()
    {
        QFETCH(int, language);
        QFETCH(QString, setting);
        QFETCH(bool, described);
        auto w = f.start(language);
        QVERIFY(w);
        if (!setting.isEmpty())
            QVERIFY(Registry3::RegistrySetValue(Registry3::HKEY_CURRENT_USER, Language::strSettingsKey,
                                                QLatin1String(Settings::MailTextName), setting)
                        .startsWith(QLatin1Char('0')));
        const QString out = f.filePath(QStringLiteral("plans-for-saturday.zip"));
        encrypt(*w, out, {platform::ActionButton(0)});

        QStringList expected{QStringLiteral("--utf8")};
        if (described) {
            const QString body = TextIn(language, 621) + QLatin1Char('\n') + TextIn(language, 622);
            expected << QStringLiteral("--subject") << TextIn(language, 620)
                     << QStringLiteral("--body") << body;
            for (const QString &secret : {kKey, QStringLiteral("%1").arg(CRC::KeyChecksum(kKey)),
                                          QStringLiteral("plans"), QStringLiteral("Saturday")})
                QVERIFY2(!body.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
        }
        expected << QStringLiteral("--attach") << out;
        QCOMPARE(recorded(), expected);
    }

    // The mail program's helper is started without the key, even while the
    // variable that hands sealpost-cli a key is set.
    void mailProgramNeverSeesTheKey()
    {
        const QString keyRecord = record() + QStringLiteral(".key");
        QFile::remove(keyRecord);
        qputenv("SEALPOST_KEY", kKey.toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("SEALPOST_KEY"); });
        auto w = f.start();
        QVERIFY(w);
        encrypt(*w, f.filePath(QStringLiteral("plans.zip")), {platform::ActionButton(0)});
        QVERIFY(!recorded().isEmpty());
        QVERIFY2(!QFile::exists(keyRecord), testfiles::readFile(keyRecord).constData());
    }

    // An output file whose name the hand-off would mangle goes as a copy
    // with a safe name, and the user is told the name the correspondent
    // will see.
    void mangledNameIsToldToTheUser()
    {
        auto w = f.start();
        QVERIFY(w);
        const QString out = f.filePath(QStringLiteral("Ann's reply, final.zip"));
        encrypt(*w, out, {platform::ActionButton(0), Button::Ok});
        const QString attached = recorded().last();
        QCOMPARE(QFileInfo(attached).fileName(), QStringLiteral("Ann_s reply_ final.zip"));
        QCOMPARE(testfiles::readFile(attached), testfiles::readFile(out));
        QCOMPARE(f.services->messageBox.shown.last().text,
                 PT(623) + QLatin1Char('\n') + QStringLiteral("Ann_s reply_ final.zip"));
        xdgMail.reset(); // as at the end of the program
        QVERIFY(!QFile::exists(attached));
        QVERIFY(QFile::exists(out));
    }
};

QTEST_MAIN(TestFrmMainGivePage)
#include "tst_frmMainGivePage.moc"
