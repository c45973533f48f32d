// The two modes and the two commands of the main window: what each mode
// switch keeps and shows, the questions asked before a run, the window
// frozen during a run, and the window given back whole after every run,
// whatever the engine made of it.

#include "MainWindowFixture.h"

#include "engine/EncDecMsg2.h"
#include "files/FileProc.h"
#include "views/frmLargeTextbox.h"
#include "forms/Placement.h"
#include "libs/filecipher/filecipher.h"
#include "support/TestFiles.h"
#include "util/StrProc.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cerrno>

using platform::Button;
using platform::Icon;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

const QString kKey = QStringLiteral("the river bank at noon, bring the map");
const QString kOtherKey = QStringLiteral("a quite different key of enough letters");
// Long enough for its randomness to be measured (short texts are too little data).
const QString kLongMessage = QStringLiteral(
    "Dear Anna, the meeting moves to Thursday at ten; bring the plans and the two letters.");

// The key field as it stands after a run: the key (or nothing, when hidden)
// in plain black, left-aligned, not bold.
void VerifyKeyFieldRestored(const frmMain &w, const QString &expected)
{
    QCOMPARE(w.txbQuickKey->text(), expected);
    QCOMPARE(w.txbQuickKey->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    QVERIFY(!w.txbQuickKey->font().bold());
    QVERIFY(w.txbQuickKey->alignment() & Qt::AlignLeft);
}

// Every button, option, the list and every label usable again, but for the
// other mode's command and the randomness button.
void VerifyWindowUsable(const frmMain &w)
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{w.cmdQuickKey, w.optEncrypt, w.optDecrypt, w.cboLanguage,
                                          w.cmdSpecifyFile[0], w.cmdHelp, w.cmdQuit,
                                          w.lblLanguage, w.lblNoKeySpecified, w.cmdClearTextbox,
                                          w.cmdHideShowQuickKey, w.cmdClearQuickKey})
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    QCOMPARE(w.cmdEncryptMessage->isEnabled(), w.blnEncrypt);
    QCOMPARE(w.cmdDecryptMessage->isEnabled(), !w.blnEncrypt);
}

// A message box that lets the clock tick while it is open, as the event
// loop of a real modal box does, and notes whether the text-box buttons
// were usable then.
class TickingMessageBox final : public platform::MessageBoxService {
public:
    frmMain *window = nullptr;
    QList<bool> clearUsable;

    platform::Button show(QWidget *, const QString &, const QString &, platform::Buttons buttons,
                          platform::Icon, platform::Button) override
    {
        window->Clock_Timer();
        clearUsable << window->cmdClearTextbox->isEnabled();
        return buttons == platform::Buttons::YesNo ? Button::No : Button::Ok;
    }
};

} // namespace

class TestFrmMainCommands : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

    // A window in encrypt mode with a key, a message and an output file.
    std::unique_ptr<frmMain> readyToEncrypt(const QString &message, const QString &out)
    {
        auto w = f.start();
        if (!w)
            return nullptr;
        MainWindowFixture::enterKey(*w, kKey);
        w->txbText->setPlainText(message);
        f.services->fileDialog.answers.enqueue({out, QString()});
        QTest::mouseClick(w->cmdSpecifyFile[1], Qt::LeftButton);
        return w;
    }

    // A message file made through the window.
    QString encrypted(const QString &message)
    {
        const QString out = f.filePath(QStringLiteral("sent.zip"));
        auto w = readyToEncrypt(message, out);
        if (!w)
            return QString();
        f.services->messageBox.answers << Button::No << Button::Ok; // no file; the report
        w->cmdEncryptMessage_Click();
        f.services->messageBox.shown.clear();
        return QFileInfo::exists(out) ? out : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat")));
        // The cheapest key derivation keeps the runs fast.
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }
    void init()
    {
        QVERIFY(f.setUp());
        EncDecMsg2::dblRandomnessMeasure[0] = EncDecMsg2::dblRandomnessMeasure[1] = -1;
    }
    void cleanup()
    {
        StrProc::SetEventPump({});
        QVERIFY(f.tearDown());
    }

    // Each mode keeps its own file names across switches; decrypt mode locks
    // the message, hides the lower row and disables what encrypting needs.
    void modeSwitchesKeepEachModesFiles()
    {
        auto w = f.start();
        QVERIFY(w);
        w->txbFile[0]->setText(QStringLiteral("/home/a/plan.pdf"));
        w->txbFile[1]->setText(QStringLiteral("/home/a/out.zip"));

        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        QVERIFY(!w->blnEncrypt);
        QVERIFY(w->txbText->isReadOnly());
        QVERIFY(!w->cmdLoadSaveTextbox[0]->isEnabled());
        QVERIFY(w->Frame1->isHidden());
        QVERIFY(w->txbFile[0]->text().isEmpty() && w->txbFile[1]->text().isEmpty());
        QCOMPARE(w->cmdSpecifyFile[0]->text(), PT(16));
        QVERIFY(!w->cmdEncryptMessage->isEnabled() && w->cmdDecryptMessage->isEnabled());
        w->txbFile[0]->setText(QStringLiteral("/home/a/received.zip"));

        QTest::mouseClick(w->optEncrypt, Qt::LeftButton);
        QVERIFY(w->blnEncrypt);
        QVERIFY(!w->txbText->isReadOnly());
        QVERIFY(w->cmdLoadSaveTextbox[0]->isEnabled());
        QVERIFY(w->Frame1->isVisible() && w->cmdSpecifyFile[1]->isVisible());
        QCOMPARE(w->txbFile[0]->text(), QStringLiteral("/home/a/plan.pdf"));
        QCOMPARE(w->txbFile[1]->text(), QStringLiteral("/home/a/out.zip"));
        QCOMPARE(w->cmdSpecifyFile[0]->text(), PT(14));
        QCOMPARE(w->cmdSpecifyFile[1]->text(), PT(15));
        QVERIFY(w->cmdClearFile[1]->isVisible());
        QVERIFY(w->cmdEncryptMessage->isEnabled() && !w->cmdDecryptMessage->isEnabled());

        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        QCOMPARE(w->txbFile[0]->text(), QStringLiteral("/home/a/received.zip"));
        // With no folder named, the lower button cannot be used.
        QVERIFY(!w->cmdSpecifyFile[1]->isEnabled());
    }

    // The first switch to decrypt mode narrows the options for good.
    void optionGeometryAfterTheFirstSwitch()
    {
        auto w = f.start();
        QVERIFY(w);
        QCOMPARE(forms::Width(w->optEncrypt), 3900);
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(forms::Width(w->optEncrypt), 3600);
            QCOMPARE(forms::Left(w->optDecrypt), 3795); // 3800 twips, to the pixel
            QCOMPARE(forms::Width(w->optDecrypt), 4305);
            QTest::mouseClick(w->optEncrypt, Qt::LeftButton);
        }
    }

    // The randomness button is off in decrypt mode and comes back on the
    // way back only if it was on before.
    void randomnessButtonAcrossModes_data()
    {
        QTest::addColumn<bool>("enabledBefore");
        QTest::newRow("enabled before") << true;
        QTest::newRow("disabled before") << false;
    }

    void randomnessButtonAcrossModes()
    {
        QFETCH(bool, enabledBefore);
        auto w = f.start();
        QVERIFY(w);
        w->cmdViewCiphertext->setEnabled(enabledBefore);
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        QVERIFY(!w->cmdViewCiphertext->isEnabled());
        QTest::mouseClick(w->optEncrypt, Qt::LeftButton);
        QCOMPARE(w->cmdViewCiphertext->isEnabled(), enabledBefore);
    }

    // Without a key either command says so, titled by the mode, and does
    // nothing else.
    void noKey_data()
    {
        QTest::addColumn<bool>("decrypt");
        QTest::newRow("encrypt") << false;
        QTest::newRow("decrypt") << true;
    }

    void noKey()
    {
        QFETCH(bool, decrypt);
        auto w = f.start();
        QVERIFY(w);
        w->txbText->setPlainText(QStringLiteral("kept"));
        if (decrypt)
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        w->txbFile[1]->setText(f.filePath(QStringLiteral("out.zip")));
        f.services->messageBox.answers.enqueue(Button::Ok);

        if (decrypt)
            w->cmdDecryptMessage_Click();
        else
            w->cmdEncryptMessage_Click();

        QCOMPARE(f.services->messageBox.shown.size(), 1);
        // Titled like every box of the command, with its button's caption.
        QCOMPARE(f.services->messageBox.shown[0].title,
                 decrypt ? w->cmdDecryptMessage->text() : w->cmdEncryptMessage->text());
        QCOMPARE(f.services->messageBox.shown[0].title, decrypt ? PT(25) : PT(24));
        QCOMPARE(f.services->messageBox.shown[0].text, PT(382));
        QCOMPARE(w->txbText->toPlainText(), QStringLiteral("kept"));
        QVERIFY(!QFileInfo::exists(f.filePath(QStringLiteral("out.zip"))));
    }

    // With a hidden key, Yes shows the key and stops; No goes on with it.
    void hiddenKeyQuestion_data()
    {
        QTest::addColumn<Button>("reply");
        QTest::newRow("Yes: show it") << Button::Yes;
        QTest::newRow("No: encrypt") << Button::No;
    }

    void hiddenKeyQuestion()
    {
        QFETCH(Button, reply);
        const QString out = f.filePath(QStringLiteral("out.zip"));
        auto w = readyToEncrypt(QStringLiteral("Hello"), out);
        QVERIFY(w);
        QTest::mouseClick(w->cmdHideShowQuickKey, Qt::LeftButton);
        f.services->messageBox.answers.enqueue(reply);
        if (reply == Button::No)
            f.services->messageBox.answers << Button::No << Button::Ok;

        w->cmdEncryptMessage_Click();

        const fakes::ShownBox question = f.services->messageBox.shown.first();
        QCOMPARE(question.title, PT(117));
        QCOMPARE(question.text, PT(115) + QLatin1Char('\n') + PT(116));
        QCOMPARE(question.buttons, platform::Buttons::YesNo);
        if (reply == Button::Yes) {
            QCOMPARE(f.services->messageBox.shown.size(), 1);
            QCOMPARE(w->txbQuickKey->text(), kKey);
            QCOMPARE(w->cmdHideShowQuickKey->text(), PT(379));
            QVERIFY(!QFileInfo::exists(out));
        } else {
            QVERIFY(QFileInfo::exists(out));
            // The key stays hidden after the run.
            VerifyKeyFieldRestored(*w, QString());
            QCOMPARE(w->cmdHideShowQuickKey->text(), PT(380));
        }
    }

    // An existing output file is replaced only after Yes; No changes nothing.
    void existingOutputFile_data()
    {
        QTest::addColumn<Button>("reply");
        QTest::newRow("No") << Button::No;
        QTest::newRow("Yes") << Button::Yes;
    }

    void existingOutputFile()
    {
        QFETCH(Button, reply);
        const QString out = f.filePath(QStringLiteral("out.zip"));
        QVERIFY(testfiles::writeFile(out, "an older file"));
        auto w = readyToEncrypt(QStringLiteral("Hello"), out);
        QVERIFY(w);
        w->txbFile[0]->setText(QString());
        QList<bool> enabledBefore;
        const QList<QWidget *> controls = w->findChildren<QWidget *>();
        for (QWidget *c : controls)
            enabledBefore << c->isEnabled();
        f.services->messageBox.answers.enqueue(reply);
        if (reply == Button::Yes)
            f.services->messageBox.answers << Button::No << Button::Ok;

        w->cmdEncryptMessage_Click();

        const fakes::ShownBox question = f.services->messageBox.shown.first();
        QCOMPARE(question.title, PT(92));
        QCOMPARE(question.text, PT(91));
        QCOMPARE(question.buttons, platform::Buttons::YesNo);
        if (reply == Button::No) {
            QCOMPARE(f.services->messageBox.shown.size(), 1);
            QCOMPARE(testfiles::readFile(out), QByteArray("an older file"));
            QCOMPARE(w->txbText->toPlainText(), QStringLiteral("Hello"));
            QCOMPARE(w->txbQuickKey->text(), kKey);
            QCOMPARE(w->txbFile[1]->text(), out);
            QList<bool> enabledAfter;
            for (QWidget *c : controls)
                enabledAfter << c->isEnabled();
            QCOMPARE(enabledAfter, enabledBefore);
        } else {
            QVERIFY(testfiles::readFile(out).startsWith("PK\x03\x04"));
        }
    }

    // Whatever the engine refuses or fails at, the window comes back whole:
    // controls usable, key field restored, the failure told in a box titled
    // by the command, nothing left in the work folder.
    void failuresGiveTheWindowBack_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("empty message") << "empty message";
        QTest::newRow("output folder missing") << "output folder missing";
        QTest::newRow("wrong key") << "wrong key";
        QTest::newRow("not a message") << "not a message";
        QTest::newRow("input missing") << "input missing";
        QTest::newRow("input truncated") << "input truncated";
    }

    void failuresGiveTheWindowBack()
    {
        QFETCH(QString, what);
        const bool encrypting = what == QLatin1String("empty message")
            || what == QLatin1String("output folder missing");
        std::unique_ptr<frmMain> w;
        QString key = kKey;
        if (encrypting) {
            const QString out = what == QLatin1String("empty message")
                ? f.filePath(QStringLiteral("out.zip"))
                : f.filePath(QStringLiteral("no such folder/out.zip"));
            w = readyToEncrypt(what == QLatin1String("empty message") ? QString()
                                                                       : QStringLiteral("Hello"),
                               out);
            QVERIFY(w);
            f.services->messageBox.answers << Button::No << Button::Ok << Button::Ok;
            w->cmdEncryptMessage_Click();
            QCOMPARE(f.services->messageBox.shown.last().title, w->cmdEncryptMessage->text());
            if (what == QLatin1String("empty message"))
                QCOMPARE(f.services->messageBox.shown.last().text, PT(120));
        } else {
            QString in = f.filePath(QStringLiteral("in.zip"));
            if (what == QLatin1String("wrong key")) {
                in = encrypted(QStringLiteral("For your eyes only."));
                key = kOtherKey;
            } else if (what == QLatin1String("not a message")) {
                QVERIFY(testfiles::writeFile(in, testfiles::randomBytes(5000, 7)));
            } else if (what == QLatin1String("input truncated")) {
                in = encrypted(QStringLiteral("For your eyes only."));
                QByteArray bytes = testfiles::readFile(in);
                bytes.chop(20);
                QVERIFY(testfiles::writeFile(in, bytes));
            } else {
                // Chosen while it existed, gone by the time it is decrypted.
                QVERIFY(testfiles::writeFile(in, MainWindowFixture::messageFileStart()));
            }
            QVERIFY(!in.isEmpty());
            w = f.start();
            QVERIFY(w);
            MainWindowFixture::enterKey(*w, key);
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
            f.services->fileDialog.answers.enqueue({in, QString()});
            // Flagged when chosen, and still tried when asked for.
            if (what == QLatin1String("not a message"))
                f.services->messageBox.answers << Button::Ok;
            QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
            QCOMPARE(w->txbFile[0]->text(), in);
            if (what == QLatin1String("input missing"))
                QVERIFY(QFile::remove(in));
            f.services->messageBox.answers << Button::Ok << Button::Ok;
            w->cmdDecryptMessage_Click();
            const fakes::ShownBox box = f.services->messageBox.shown.last();
            QCOMPARE(box.title, w->cmdDecryptMessage->text());
            QCOMPARE(box.icon, Icon::Exclamation);
            if (what == QLatin1String("wrong key"))
                QCOMPARE(box.text,
                         PT(148) + QLatin1Char('\n') + PT(153) + QLatin1Char('\n') + PT(154));
            QVERIFY(w->txbText->toPlainText().isEmpty());
            QVERIFY(!w->cmdViewCiphertext->isEnabled());
        }
        VerifyKeyFieldRestored(*w, key);
        VerifyWindowUsable(*w);
        QCOMPARE(w->focusWidget(), encrypting ? w->cmdEncryptMessage : w->cmdDecryptMessage);
    }

    // From the first question of a run to its last message the window stays
    // frozen, whatever the clock does meanwhile.
    void frozenFromTheFirstQuestion()
    {
        const QString out = f.filePath(QStringLiteral("out.zip"));
        auto w = readyToEncrypt(QStringLiteral("Hello"), out);
        QVERIFY(w);
        TickingMessageBox boxes;
        boxes.window = w.get();
        platform::Services replacement;
        replacement.messageBox = &boxes;
        const platform::Services previous = platform::install(replacement);
        w->cmdEncryptMessage_Click();
        platform::install(previous);
        QCOMPARE(boxes.clearUsable, (QList<bool>{false, false})); // append?, the report
        QVERIFY(QFileInfo::exists(out));
        QVERIFY(w->cmdClearTextbox->isEnabled());
    }

    // During a run only Quit and the text fields can be used, the key field
    // is red, and neither command nor a mode switch starts anything.
    void runFreezesTheWindow()
    {
        const QString out = f.filePath(QStringLiteral("out.zip"));
        const QString append = f.filePath(QStringLiteral("BÜCHER.txt"));
        QVERIFY(testfiles::writeFile(append, "Three books."));
        auto w = readyToEncrypt(QStringLiteral("Hello"), out);
        QVERIFY(w);
        f.services->fileDialog.answers.enqueue({append, QString()});
        QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
        QCOMPARE(w->txbFile[0]->text(), append);

        // The engine lets window events run while it converts the accented
        // letter of the file's name; that is where a second click could come.
        int pumped = 0;
        StrProc::SetEventPump([&] {
            ++pumped;
            QVERIFY(w->cmdQuit->isEnabled());
            for (QWidget *c : std::initializer_list<QWidget *>{
                     w->cmdEncryptMessage, w->cmdDecryptMessage, w->cmdQuickKey, w->optDecrypt,
                     w->cboLanguage, w->cmdSpecifyFile[0], w->lblLanguage})
                QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
            QVERIFY(w->txbText->isEnabled());
            // The clock ticks during a run but leaves the frozen buttons alone.
            w->Clock_Timer();
            QVERIFY(!w->cmdClearTextbox->isEnabled());
            QVERIFY(!w->cmdEnlargeTextbox->isEnabled());
            QCOMPARE(w->txbQuickKey->palette().color(QPalette::Active, QPalette::Text),
                     QColor(204, 0, 0));
            const qsizetype boxes = f.services->messageBox.shown.size();
            w->cmdEncryptMessage_Click();
            w->cmdDecryptMessage_Click();
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
            QVERIFY(w->blnEncrypt);
            QCOMPARE(f.services->messageBox.shown.size(), boxes);
        });
        f.services->messageBox.answers << Button::Ok; // the report

        w->cmdEncryptMessage_Click();

        QVERIFY(pumped > 0);
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QVERIFY(QFileInfo::exists(out));
        VerifyKeyFieldRestored(*w, kKey);
        VerifyWindowUsable(*w);
    }

    // The load button works only in encrypt mode: in decrypt mode it stays
    // disabled whatever gave the window back its buttons, and a click that
    // reaches it anyway loads nothing into the read-only box.
    void loadButtonStaysOffInDecryptMode_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("a decryption") << "run";
        QTest::newRow("the large text box") << "large";
        QTest::newRow("a language switch") << "language";
        QTest::newRow("a clock tick") << "tick";
    }

    void loadButtonStaysOffInDecryptMode()
    {
        QFETCH(QString, after);
        const QString received = encrypted(QStringLiteral("Hello"));
        QVERIFY(!received.isEmpty());
        auto w = f.start();
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, kKey);
        w->setMessageText(QStringLiteral("An earlier message"));
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        f.services->fileDialog.answers.enqueue({received, QString()});
        QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
        QVERIFY(!w->cmdLoadSaveTextbox[0]->isEnabled());

        if (after == QLatin1String("run")) {
            f.services->messageBox.answers << Button::Ok;
            QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        } else if (after == QLatin1String("large")) {
            QTimer::singleShot(0, w->LargeTextbox(), [&w] {
                QTest::mouseClick(w->LargeTextbox()->cmdCancel, Qt::LeftButton);
            });
            w->Clock_Timer();
            QTest::mouseClick(w->cmdEnlargeTextbox, Qt::LeftButton);
        } else if (after == QLatin1String("language")) {
            w->cboLanguage->setCurrentIndex(1);
            w->cboLanguage->setCurrentIndex(0);
        } else {
            w->Clock_Timer();
        }
        QVERIFY(!w->cmdLoadSaveTextbox[0]->isEnabled());
        const QString text = w->messageText();
        const qsizetype dialogs = f.services->fileDialog.requests.size();
        w->cmdLoadSaveTextbox_Click(0);
        QCOMPARE(f.services->fileDialog.requests.size(), dialogs);
        QCOMPARE(w->messageText(), text);

        QTest::mouseClick(w->optEncrypt, Qt::LeftButton);
        QVERIFY(w->cmdLoadSaveTextbox[0]->isEnabled());
    }

    // The randomness report belongs to the last encryption of this text:
    // clearing the text, or a decryption, forgets it across the mode
    // switch, and a run that measured only the plaintext offers none.
    void reportButtonFollowsTheText_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("cleared in decrypt mode") << "clear";
        QTest::newRow("a decryption") << "decrypt";
    }

    void reportButtonFollowsTheText()
    {
        QFETCH(QString, between);
        const QString out = f.filePath(QStringLiteral("out.zip"));
        auto w = readyToEncrypt(kLongMessage, out);
        QVERIFY(w);
        f.services->messageBox.answers << Button::No << Button::Ok;
        w->cmdEncryptMessage_Click();
        QVERIFY(w->cmdViewCiphertext->isEnabled());
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        if (between == QLatin1String("clear")) {
            w->Clock_Timer();
            QTest::mouseClick(w->cmdClearTextbox, Qt::LeftButton);
        } else {
            f.services->fileDialog.answers.enqueue({out, QString()});
            QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
            f.services->messageBox.answers << Button::Ok;
            QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        }
        QTest::mouseClick(w->optEncrypt, Qt::LeftButton);
        QVERIFY(!w->cmdViewCiphertext->isEnabled());
    }

    void noReportWithoutTheCiphertextFigure()
    {
        const QString out = f.filePath(QStringLiteral("out.zip"));
        auto w = readyToEncrypt(kLongMessage, out);
        QVERIFY(w);
        // The finished output file cannot be read back for its figure (the
        // one reading of it, after its header is in place).
        static QString failing;
        static int reads;
        failing = out;
        reads = 0;
        FileProc::detail::SetFaultFunction([](FileProc::detail::Operation operation, const QString &path) {
            return operation == FileProc::detail::Operation::Read && path == failing && ++reads == 1
                ? EIO
                : 0;
        });
        f.services->messageBox.answers << Button::No << Button::Ok;
        w->cmdEncryptMessage_Click();
        FileProc::detail::SetFaultFunction(nullptr);
        QVERIFY(QFileInfo::exists(out));
        QCOMPARE(reads, 1);
        QVERIFY(EncDecMsg2::dblRandomnessMeasure[0] > 0);
        QVERIFY(!(EncDecMsg2::dblRandomnessMeasure[1] > 0));
        QVERIFY(!w->cmdViewCiphertext->isEnabled());
    }
};

QTEST_MAIN(TestFrmMainCommands)
#include "tst_frmMainCommands.moc"
