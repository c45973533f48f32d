// Help, the publisher's link and quitting: the online help or the help
// file, F1 on the help button, the messages for a target that cannot be
// opened, and the quit sequence with its three answers, from the Quit
// button and from the window's frame.

#include "MainWindowFixture.h"

#include "app/weblink.h"
#include "engine/WorkFolder.h"
#include "support/TestFiles.h"
#include "views/frmView.h"

#include <QLabel>
#include <QPlainTextEdit>

using platform::Button;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

} // namespace

class TestFrmMainHelpQuit : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;
    int m_ended = 0;

    std::unique_ptr<frmMain> start(int language = 0)
    {
        auto w = f.start(language);
        if (w)
            w->EndProgram = [this] { ++m_ended; };
        return w;
    }

private slots:
    void initTestCase() { QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat"))); }
    void init()
    {
        QVERIFY(f.setUp());
        m_ended = 0;
    }
    void cleanup() { QVERIFY(f.tearDown()); }

    // OK opens the online help; F1 released on the button asks the same.
    void onlineHelp_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("F1") << true;
    }

    void onlineHelp()
    {
        QFETCH(bool, byKey);
        auto w = start();
        QVERIFY(w);
        f.services->messageBox.answers.enqueue(Button::Ok);
        if (byKey)
            QTest::keyRelease(w->cmdHelp, Qt::Key_F1);
        else
            QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = f.services->messageBox.shown.first();
        QCOMPARE(box.title, PT(28));
        QCOMPARE(box.buttons, platform::Buttons::OkCancel);
        QCOMPARE(box.text, PT(347) + QLatin1Char('\n') + PT(348) + QLatin1Char('\n') + PT(350)
                               + QLatin1Char('\n') + PT(349));
        QCOMPARE(f.services->shell.targets, QStringList{PT(350)});
    }

    // Cancel shows the help file of the current language in the viewer.
    void helpFile_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << 0 << QStringLiteral("slp_help.txt");
        QTest::newRow("German") << 1 << QStringLiteral("slpg_help.txt");
    }

    void helpFile()
    {
        QFETCH(int, language);
        QFETCH(QString, file);
        auto w = start(language);
        QVERIFY(w);
        f.services->messageBox.answers.enqueue(Button::Cancel);
        QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
        QVERIFY(f.services->shell.targets.isEmpty());
        frmView *viewer = w->Viewer();
        QVERIFY(viewer && viewer->isVisible());
        QVERIFY2(viewer->strFilename.endsWith(QLatin1Char('/') + file), qPrintable(viewer->strFilename));
        QCOMPARE(viewer->windowTitle(), PT(29) + QLatin1Char(' ') + PT(94));
        // The guide itself, not an error.
        QVERIFY(f.services->messageBox.shown.size() == 1);
        QVERIFY(viewer->txbText1->toPlainText().startsWith(
            language ? QStringLiteral("SEALPOST - BENUTZERHANDBUCH")
                     : QStringLiteral("SEALPOST - USER'S GUIDE")));
        viewer->close();
    }

    void otherKeysDoNothing()
    {
        auto w = start();
        QVERIFY(w);
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Escape, Qt::Key_A})
            QTest::keyRelease(w->cmdHelp, key);
        QVERIFY(f.services->messageBox.shown.isEmpty());
    }

    void publisherLink()
    {
        auto w = start();
        QVERIFY(w);
        QTest::mouseClick(w->lblTarrowSystems, Qt::LeftButton);
        QCOMPARE(f.services->shell.targets, QStringList{PT(351)});
        QVERIFY(f.services->messageBox.shown.isEmpty());
    }

    // A target that cannot be opened: the fixed message with the code and
    // what it means.
    void launchFailures_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("no program") << 31 << QStringLiteral("/docs/Help.TXT")
            << QStringLiteral("Error launching web browser, error code = 31.\n\nFile extension "
                              "'txt' is not associated with any application program.");
        QTest::newRow("dot in a folder name") << 31 << QStringLiteral("/a.b/readme")
            << QStringLiteral("Error launching web browser, error code = 31.\n\nFile extension "
                              "'' is not associated with any application program.");
        QTest::newRow("out of memory") << 8 << QStringLiteral("https://x/")
            << QStringLiteral("Error launching web browser, error code = 8.\n\nOut of memory.");
        QTest::newRow("not found") << 2 << QStringLiteral("https://x/")
            << QStringLiteral("Error launching web browser, error code = 2.\n\nPlease try once more.");
        QTest::newRow("other") << 5 << QStringLiteral("https://x/")
            << QStringLiteral("Error launching web browser, error code = 5.");
        QTest::newRow("opened") << 33 << QStringLiteral("https://x/") << QString();
    }

    void launchFailures()
    {
        QFETCH(int, code);
        QFETCH(QString, target);
        QFETCH(QString, message);
        f.services->shell.result = code;
        if (!message.isEmpty())
            f.services->messageBox.answers.enqueue(Button::Ok);
        weblink::OpenDocument(nullptr, target);
        QCOMPARE(f.services->shell.targets, QStringList{target});
        if (message.isEmpty()) {
            QVERIFY(f.services->messageBox.shown.isEmpty());
            return;
        }
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QCOMPARE(f.services->messageBox.shown[0].title, QStringLiteral("Cannot launch web browser"));
        QCOMPARE(f.services->messageBox.shown[0].text, message);
        QCOMPARE(f.services->messageBox.shown[0].icon, platform::Icon::Exclamation);
    }

    // Quitting wipes the key and removes the work folder before it asks
    // about the clipboard; Cancel keeps the program running, from the Quit
    // button as from the window's frame.
    void quit_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<Button>("reply");
        QTest::addColumn<bool>("fromFrame");
        for (const bool frame : {false, true}) {
            const char *how = frame ? "frame" : "button";
            QTest::addRow("%s, empty clipboard", how) << QString() << Button::Ok << frame;
            QTest::addRow("%s, clipboard, Yes", how) << QStringLiteral("secret") << Button::Yes << frame;
            QTest::addRow("%s, clipboard, No", how) << QStringLiteral("secret") << Button::No << frame;
            QTest::addRow("%s, clipboard, Cancel", how) << QStringLiteral("secret") << Button::Cancel << frame;
        }
    }

    void quit()
    {
        QFETCH(QString, clipboard);
        QFETCH(Button, reply);
        QFETCH(bool, fromFrame);
        auto w = start();
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, QStringLiteral("a key of sixteen letters"));
        EncDecMsg2::PrepareWorkFolder();
        const QString left = EncDecMsg2::strWorkFolder + QStringLiteral("stage.tmp");
        QVERIFY(testfiles::writeFile(left, "plaintext left by a run"));
        f.services->clipboard.content = clipboard;
        if (!clipboard.isEmpty())
            f.services->messageBox.answers.enqueue(reply);

        if (fromFrame)
            w->close();
        else
            QTest::mouseClick(w->cmdQuit, Qt::LeftButton);

        QVERIFY(w->strQuickKey.isEmpty());
        QVERIFY(w->txbQuickKey->text().isEmpty());
        QVERIFY(f.workFoldersLeft().isEmpty());
        if (!clipboard.isEmpty()) {
            const fakes::ShownBox box = f.services->messageBox.shown.last();
            QCOMPARE(box.title, PT(178));
            QCOMPARE(box.text, PT(177));
            QCOMPARE(box.buttons, platform::Buttons::YesNoCancel);
        } else {
            QVERIFY(f.services->messageBox.shown.isEmpty());
        }
        const bool ends = reply != Button::Cancel;
        QCOMPARE(m_ended, ends ? 1 : 0);
        QCOMPARE(w->isVisible(), !ends);
        QCOMPARE(f.services->clipboard.content, reply == Button::Yes ? QString() : clipboard);
    }
};

QTEST_MAIN(TestFrmMainHelpQuit)
#include "tst_frmMainHelpQuit.moc"
