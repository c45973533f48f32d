// Help, the publisher's link and quitting: the online help or the help
// file, F1 on the help button, the messages for a target that cannot be
// opened, and the quit sequence with its three answers, from the Quit
// button and from the window's frame.

#include "MainWindowFixture.h"

#include "app/weblink.h"
#include "engine/ArmoredMessage.h"
#include "engine/WorkFolder.h"
#include "forms/TS_common.h"
#include "support/TestFiles.h"
#include "util/BuildInfo.h"
#include "views/frmView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using platform::Button;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

// The help's About line: the version and commit that "--version" names.
QString AboutLine(int language)
{
    return QStringLiteral("Sealpost %1 (%2 %3)")
        .arg(QLatin1String(BuildInfo::Version()),
             language ? QStringLiteral("Commit") : QStringLiteral("commit"),
             QLatin1String(BuildInfo::Commit()));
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

    // Without an online help address the help button and F1, wherever the
    // focus is, show the help file at once: no question, nothing opened.
    void helpFileAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("F1 on the help button") << "cmdHelp";
        QTest::newRow("F1 in the text box") << "txbText";
        QTest::newRow("F1 on the key button") << "cmdQuickKey";
    }

    void helpFileAtOnce()
    {
        QFETCH(QString, how);
        auto w = start();
        QVERIFY(w);
        QVERIFY(f.useAddresses(QString(), QString()));
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (how == QLatin1String("click"))
            QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
        else
            QTest::keyClick(w->findChild<QWidget *>(how), Qt::Key_F1);
        QVERIFY(f.services->messageBox.shown.isEmpty());
        QVERIFY(f.services->shell.targets.isEmpty());
        QVERIFY(w->Viewer() && w->Viewer()->isVisible());
        QVERIFY(w->Viewer()->strFilename.endsWith(QStringLiteral("/slp_help.txt")));
        w->Viewer()->close();
    }

    // An address that can be followed counts; a placeholder on a domain
    // reserved for examples can never lead anywhere and counts as none.
    void usableAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("reserved domain") << "https://sealpost.example/help" << false;
        QTest::newRow("reserved domain, capitals") << "https://Help.EXAMPLE/" << false;
        QTest::newRow("example.org") << "http://www.example.org/x" << false;
        QTest::newRow("real host") << "https://help.test/" << true;
        QTest::newRow("host ending in example") << "https://myexample.org/" << true;
        QTest::newRow("file") << "file:///usr/share/doc/sealpost/help.html" << true;
    }

    void usableAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        QCOMPARE(weblink::UsableAddress(address), usable ? address : QString());
    }

    // The addresses shipped are placeholders: help leads to the help file at
    // once, and the maker's label is no link.
    void shippedAddressesLeadNowhereDead()
    {
        auto w = start();
        QVERIFY(w);
        QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
        QTest::mouseClick(w->lblTarrowSystems, Qt::LeftButton);
        QVERIFY(f.services->messageBox.shown.isEmpty());
        QVERIFY(f.services->shell.targets.isEmpty());
        QVERIFY(w->Viewer() && w->Viewer()->isVisible());
        QCOMPARE(w->lblTarrowSystems->focusPolicy(), Qt::NoFocus);
        w->Viewer()->close();
    }

    // With an address, the question comes first and OK opens it; F1 in any
    // control asks the same.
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
        QVERIFY(f.useAddresses(QStringLiteral("https://help.test/"), QStringLiteral("https://site.test/")));
        f.services->messageBox.answers.enqueue(Button::Ok);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (byKey)
            QTest::keyClick(w->txbText, Qt::Key_F1);
        else
            QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = f.services->messageBox.shown.first();
        QCOMPARE(box.title, PT(28));
        QCOMPARE(box.buttons, platform::Buttons::OkCancel);
        QCOMPARE(box.text, AboutLine(0) + QStringLiteral("\n\n") + PT(347) + QLatin1Char('\n') + PT(348)
                               + QStringLiteral("\nhttps://help.test/\n") + PT(349));
        QCOMPARE(f.services->shell.targets, QStringList{QStringLiteral("https://help.test/")});
        QVERIFY(!w->Viewer() || w->Viewer()->isHidden());
    }

    // Help centres the main window and lays the viewer over it: a quarter of
    // the main window in from its top left corner, four fifths of its size.
    void helpPlacesTheWindows()
    {
        auto w = start();
        QVERIFY(w);
        QVERIFY(f.useAddresses(QString(), QString()));
        w->move(3, 5);
        QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
        frmView *viewer = w->Viewer();
        QVERIFY(viewer && viewer->isVisible());
        const QPoint centred = w->pos();
        QVERIFY(centred != QPoint(3, 5));
        TS_common::CenterForm(w.get());
        QCOMPARE(w->pos(), centred);
        const QRect main = w->frameGeometry();
        QCOMPARE(viewer->pos(), main.topLeft() + QPoint(main.width() / 4, main.height() / 4));
        QCOMPARE(viewer->size(), QSize(main.width() * 4 / 5, main.height() * 4 / 5));
        viewer->close();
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
        QVERIFY(f.useAddresses(QStringLiteral("https://help.test/"), QString()));
        f.services->messageBox.answers.enqueue(Button::Cancel);
        QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
        QVERIFY(f.services->shell.targets.isEmpty());
        frmView *viewer = w->Viewer();
        QVERIFY(viewer && viewer->isVisible());
        QVERIFY2(viewer->strFilename.endsWith(QLatin1Char('/') + file), qPrintable(viewer->strFilename));
        QCOMPARE(viewer->windowTitle(),
                 PT(29) + QLatin1Char(' ') + PT(94) + QStringLiteral(" - ") + AboutLine(language));
        // The guide itself, not an error.
        QVERIFY(f.services->messageBox.shown.size() == 1);
        QVERIFY(viewer->txbText1->toPlainText().startsWith(
            language ? QStringLiteral("SEALPOST - BENUTZERHANDBUCH")
                     : QStringLiteral("SEALPOST - USER'S GUIDE")));
        // Each line of the guide fits the viewer as Help places it, so that
        // none wraps; only the page's checksum, one long word, may. Each line
        // is laid out as the viewer lays it out, in its font and width (the
        // viewer itself lays out only what is on screen).
        QCoreApplication::processEvents();
        const QTextDocument *document = viewer->txbText1->document();
        const qreal width = viewer->txbText1->viewport()->width() - 2 * document->documentMargin();
        QStringList wrapped;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QTextLayout layout(block.text(), viewer->txbText1->font());
            layout.setTextOption(document->defaultTextOption());
            layout.beginLayout();
            int lines = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                ++lines;
            }
            layout.endLayout();
            if (lines > 1 && !block.text().contains(QStringLiteral("SHA-256:")))
                wrapped << QString::number(block.blockNumber() + 1) + QStringLiteral(": ") + block.text();
        }
        QVERIFY2(wrapped.isEmpty(), qPrintable(wrapped.join(QLatin1Char('\n'))));
        viewer->close();
    }

    void otherKeysDoNothing()
    {
        auto w = start();
        QVERIFY(w);
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Escape, Qt::Key_A})
            QTest::keyClick(w->cmdHelp, key);
        QVERIFY(f.services->messageBox.shown.isEmpty());
        QVERIFY(!w->Viewer());
    }

    // The maker's label is a link, reached with Tab, only when there is a
    // web site; without one it is plain text that a click leaves alone.
    void publisherLink_data()
    {
        QTest::addColumn<QString>("site");
        QTest::newRow("no web site") << QString();
        QTest::newRow("web site") << QStringLiteral("https://site.test/");
    }

    void publisherLink()
    {
        QFETCH(QString, site);
        auto w = start();
        QVERIFY(w);
        QVERIFY(f.useAddresses(QString(), site));
        w->SetLanguageDependentProgramText();
        QTest::mouseClick(w->lblTarrowSystems, Qt::LeftButton);
        QCOMPARE(f.services->shell.targets, site.isEmpty() ? QStringList() : QStringList{site});
        QVERIFY(f.services->messageBox.shown.isEmpty());
        QCOMPARE(w->lblTarrowSystems->focusPolicy(), site.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
        QCOMPARE(w->lblTarrowSystems->palette().color(QPalette::Active, QPalette::WindowText),
                 site.isEmpty() ? QColor(Qt::black) : QColor(0, 0, 128));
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

    // The encrypted message copied as text for a mail body, and nothing of
    // ours on the clipboard since: quitting does not offer to clear it (that
    // would throw away what is still to be pasted) but warns that it may
    // go with the program; Cancel goes back. Anything else on the
    // clipboard, our plaintext or a block we did not copy, gets the
    // question as before.
    void quitWithCopiedText_data()
    {
        QTest::addColumn<QString>("afterCopy"); // what the clipboard holds at quit
        QTest::addColumn<Button>("reply");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("warned");
        QTest::newRow("the copied text, OK") << QStringLiteral("copied") << Button::Ok << 0 << true;
        QTest::newRow("the copied text, OK, German")
            << QStringLiteral("copied") << Button::Ok << 1 << true;
        QTest::newRow("the copied text, Cancel")
            << QStringLiteral("copied") << Button::Cancel << 0 << true;
        QTest::newRow("plaintext copied after it, Yes")
            << QStringLiteral("plaintext") << Button::Yes << 0 << false;
        QTest::newRow("plaintext copied after it, Cancel")
            << QStringLiteral("plaintext") << Button::Cancel << 0 << false;
        QTest::newRow("a block this window did not copy, No")
            << QStringLiteral("other block") << Button::No << 0 << false;
    }

    void quitWithCopiedText()
    {
        QFETCH(QString, afterCopy);
        QFETCH(Button, reply);
        QFETCH(int, language);
        QFETCH(bool, warned);
        const QString sent = f.filePath(QStringLiteral("sent.zip"));
        QVERIFY(testfiles::writeFile(sent, testfiles::randomBytes(3000)));
        auto w = start(language);
        QVERIFY(w);
        // Copy as text from the closing report of an encryption, then OK.
        f.services->messageBox.answers << platform::ActionButton(1) << Button::Ok;
        w->showEncryptionReport(QStringLiteral("Title"), QStringLiteral("Report"), sent);
        const QString copied = f.services->clipboard.content;
        QVERIFY(copied.startsWith(QLatin1String("-----BEGIN SEALPOST MESSAGE-----\n")));
        if (afterCopy == QLatin1String("plaintext")) {
            // As the enlarged text box copies the message.
            f.services->clipboard.clear();
            f.services->clipboard.setText(QStringLiteral("Meet me at noon."));
        } else if (afterCopy == QLatin1String("other block")) {
            // Copied from a mail that came in, say.
            f.services->clipboard.setText(
                QString::fromLatin1(Armor::Encode(testfiles::randomBytes(3000))));
        }
        const QString atQuit = f.services->clipboard.content;
        f.services->messageBox.shown.clear();
        f.services->messageBox.answers << reply;

        QTest::mouseClick(w->cmdQuit, Qt::LeftButton);

        QCOMPARE(f.services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = f.services->messageBox.shown.first();
        QCOMPARE(box.title, PT(warned ? 683 : 178));
        QCOMPARE(box.text, PT(warned ? 682 : 177));
        QCOMPARE(box.buttons, warned ? platform::Buttons::OkCancel : platform::Buttons::YesNoCancel);
        if (warned) {
            QCOMPARE(box.icon, platform::Icon::Exclamation);
            QCOMPARE(box.defaultButton, Button::Ok);
        }
        const bool ends = reply != Button::Cancel;
        QCOMPARE(m_ended, ends ? 1 : 0);
        QCOMPARE(w->isVisible(), !ends);
        // The key goes whatever the answer.
        QVERIFY(w->strQuickKey.isEmpty());
        QCOMPARE(f.services->clipboard.content, reply == Button::Yes ? QString() : atQuit);
    }

    // A draft the user has not kept anywhere: quitting asks before anything
    // is wiped, and No keeps the program exactly as it was.
    void quittingOverADraftAsks_data()
    {
        QTest::addColumn<bool>("fromFrame");
        QTest::addColumn<Button>("answer");
        for (const bool frame : {false, true}) {
            const char *how = frame ? "frame" : "button";
            QTest::addRow("%s, Yes", how) << frame << Button::Yes;
            QTest::addRow("%s, No", how) << frame << Button::No;
        }
    }

    void quittingOverADraftAsks()
    {
        QFETCH(bool, fromFrame);
        QFETCH(Button, answer);
        auto w = start();
        QVERIFY(w);
        const QString key = QStringLiteral("a key of sixteen letters");
        MainWindowFixture::enterKey(*w, key);
        MainWindowFixture::typeText(w->txbText, QStringLiteral("Dear Anna"));
        f.services->messageBox.answers.enqueue(answer);

        if (fromFrame)
            w->close();
        else
            QTest::mouseClick(w->cmdQuit, Qt::LeftButton);

        QCOMPARE(f.services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = f.services->messageBox.shown.first();
        QCOMPARE(box.text, PT(432));
        QCOMPARE(box.title, w->cmdQuit->text());
        QCOMPARE(box.buttons, platform::Buttons::YesNo);
        QCOMPARE(box.defaultButton, Button::No);
        const bool ends = answer == Button::Yes;
        QCOMPARE(m_ended, ends ? 1 : 0);
        QCOMPARE(w->isVisible(), !ends);
        if (!ends) {
            QCOMPARE(w->strQuickKey, key);
            QCOMPARE(w->txbQuickKey->text(), key);
            QCOMPARE(w->messageText(), QStringLiteral("Dear Anna"));
        }
    }

    // Cancel in the clipboard question leaves a program without a key, and
    // the key row says so, whether the key was shown or hidden.
    void cancelledQuitShowsNoKey_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("key shown") << false;
        QTest::newRow("key hidden") << true;
    }

    void cancelledQuitShowsNoKey()
    {
        QFETCH(bool, hidden);
        auto w = start();
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, QStringLiteral("a key of sixteen letters"));
        if (hidden)
            QTest::mouseClick(w->cmdHideShowQuickKey, Qt::LeftButton);
        f.services->clipboard.content = QStringLiteral("secret");
        f.services->messageBox.answers.enqueue(Button::Cancel);
        QTest::mouseClick(w->cmdQuit, Qt::LeftButton);
        QCOMPARE(m_ended, 0);
        QVERIFY(w->strQuickKey.isEmpty());
        QVERIFY(w->txbQuickKey->text().isEmpty());
        QVERIFY(w->cmdHideShowQuickKey->isHidden());
        QVERIFY(w->cmdClearQuickKey->isHidden());
        QVERIFY(w->lblNoKeySpecified->isVisible());
        QVERIFY(w->cmdEncryptMessage->toolTip().isEmpty());
        // A click on the empty key field asks for a new key.
        MainWindowFixture::enterKey(*w, QStringLiteral("the next key, long enough"));
        QCOMPARE(w->strQuickKey, QStringLiteral("the next key, long enough"));
    }
};

QTEST_MAIN(TestFrmMainHelpQuit)
#include "tst_frmMainHelpQuit.moc"
