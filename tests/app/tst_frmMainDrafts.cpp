// What the user wrote is never lost without a question or an undo: a draft
// that a decryption would replace, clearing, loading and the large text
// box's Save taken back with Ctrl+Z, a file loaded and saved unchanged
// keeping its bytes, and a chosen file whose name ends in a space.

#include "MainWindowFixture.h"

#include "engine/EncDecMsg2.h"
#include "files/FileProc.h"
#include "libs/filecipher/filecipher.h"
#include "support/TestFiles.h"
#include "views/frmLargeTextbox.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>

using platform::Button;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

const QString kKey = QStringLiteral("the river bank at noon, bring the map");

} // namespace

class TestFrmMainDrafts : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

    // A started window with a key and `message` encrypted into `out`; the
    // boxes of the run are answered and forgotten.
    std::unique_ptr<frmMain> afterEncrypting(const QString &message, const QString &out)
    {
        auto w = f.start();
        if (!w)
            return nullptr;
        MainWindowFixture::enterKey(*w, kKey);
        MainWindowFixture::typeText(w->txbText, message);
        f.services->fileDialog.answers.enqueue({out, QString()});
        QTest::mouseClick(w->cmdSpecifyFile[1], Qt::LeftButton);
        f.services->messageBox.answers << Button::No << Button::Ok; // no file; the report
        QTest::mouseClick(w->cmdEncryptMessage, Qt::LeftButton);
        f.services->messageBox.shown.clear();
        return QFileInfo::exists(out) ? std::move(w) : nullptr;
    }

    // Switches to decrypt mode with `in` as the received message.
    void chooseReceived(frmMain &w, const QString &in)
    {
        QTest::mouseClick(w.optDecrypt, Qt::LeftButton);
        f.services->fileDialog.answers.enqueue({in, QString()});
        QTest::mouseClick(w.cmdSpecifyFile[0], Qt::LeftButton);
    }

    // Answers the large text box from inside its modal run.
    static void inLargeTextbox(frmMain &w, const std::function<void(frmLargeTextbox &)> &script)
    {
        frmLargeTextbox *box = w.LargeTextbox();
        QTimer::singleShot(0, box, [box, script] {
            script(*box);
            if (box->isVisible())
                box->hide();
        });
        QTest::mouseClick(w.cmdEnlargeTextbox, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat")));
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { QVERIFY(f.tearDown()); }

    // A draft typed after the last encryption: decrypting asks first, and
    // No leaves everything as it was, without a run.
    void decryptingOverADraftAsks_data()
    {
        QTest::addColumn<Button>("answer");
        QTest::newRow("Yes") << Button::Yes;
        QTest::newRow("No") << Button::No;
    }

    void decryptingOverADraftAsks()
    {
        QFETCH(Button, answer);
        const QString out = f.filePath(QStringLiteral("sent.zip"));
        auto w = afterEncrypting(QStringLiteral("Sent"), out);
        QVERIFY(w);
        w->txbText->moveCursor(QTextCursor::End);
        MainWindowFixture::typeText(w->txbText, QStringLiteral(" and more"));
        chooseReceived(*w, out);

        f.services->messageBox.answers << answer;
        if (answer == Button::Yes)
            f.services->messageBox.answers << Button::Ok; // the closing message
        QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);

        const fakes::ShownBox question = f.services->messageBox.shown.first();
        QCOMPARE(question.text, PT(431));
        QCOMPARE(question.title, w->cmdDecryptMessage->text());
        QCOMPARE(question.buttons, platform::Buttons::YesNo);
        QCOMPARE(question.defaultButton, Button::No);
        if (answer == Button::No) {
            QCOMPARE(f.services->messageBox.shown.size(), 1);
            QCOMPARE(w->messageText(), QStringLiteral("Sent and more"));
            QCOMPARE(w->txbFile[0]->text(), out);
        } else {
            QCOMPARE(f.services->messageBox.shown.size(), 2);
            QCOMPARE(w->messageText(), QStringLiteral("Sent"));
        }
    }

    // Text the user has kept somewhere, or that the program put there, is
    // replaced without a question.
    void noQuestionWithoutADraft_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("just encrypted") << "encrypted";
        QTest::newRow("saved to a file") << "saved";
        QTest::newRow("decrypted") << "decrypted";
        QTest::newRow("cleared") << "cleared";
        QTest::newRow("loaded from a file, not changed") << "loaded";
    }

    void noQuestionWithoutADraft()
    {
        QFETCH(QString, before);
        const QString out = f.filePath(QStringLiteral("sent.zip"));
        auto w = afterEncrypting(QStringLiteral("Sent"), out);
        QVERIFY(w);
        if (before == QLatin1String("saved")) {
            MainWindowFixture::typeText(w->txbText, QStringLiteral(" and kept"));
            f.services->fileDialog.answers.enqueue({f.filePath(QStringLiteral("kept.txt")), QString()});
            QTest::mouseClick(w->cmdLoadSaveTextbox[1], Qt::LeftButton);
            QVERIFY(QFileInfo::exists(f.filePath(QStringLiteral("kept.txt"))));
        } else if (before == QLatin1String("cleared")) {
            MainWindowFixture::typeText(w->txbText, QStringLiteral(" and thrown away"));
            QTest::mouseClick(w->cmdClearTextbox, Qt::LeftButton);
        } else if (before == QLatin1String("loaded")) {
            const QString letter = f.filePath(QStringLiteral("letter.txt"));
            QVERIFY(testfiles::writeFile(letter, "From the file\r\n"));
            f.services->fileDialog.answers.enqueue({letter, QString()});
            QTest::mouseClick(w->cmdLoadSaveTextbox[0], Qt::LeftButton);
            QCOMPARE(w->messageText(), QStringLiteral("From the file"));
        }
        chooseReceived(*w, out);
        if (before == QLatin1String("decrypted")) {
            f.services->messageBox.answers << Button::Ok;
            QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
            f.services->messageBox.shown.clear();
        }
        f.services->messageBox.answers << Button::Ok; // the closing message only
        QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QVERIFY(f.services->messageBox.shown.first().text != PT(431));
        QCOMPARE(w->messageText(), QStringLiteral("Sent"));
    }

    // A text file loaded over a typed draft keeps the question: the draft
    // is only in the undo history now, which quitting loses.
    void loadingOverADraftKeepsTheQuestion()
    {
        auto w = f.start();
        QVERIFY(w);
        w->EndProgram = [] {};
        MainWindowFixture::typeText(w->txbText, QStringLiteral("Typed, kept nowhere"));
        const QString letter = f.filePath(QStringLiteral("letter.txt"));
        QVERIFY(testfiles::writeFile(letter, "From the file\r\n"));
        f.services->fileDialog.answers.enqueue({letter, QString()});
        QTest::mouseClick(w->cmdLoadSaveTextbox[0], Qt::LeftButton);
        QCOMPARE(w->messageText(), QStringLiteral("From the file"));
        QVERIFY(w->DraftAtRisk());
        f.services->messageBox.answers << Button::No;
        QTest::mouseClick(w->cmdQuit, Qt::LeftButton);
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QCOMPARE(f.services->messageBox.shown.first().text, PT(432));
    }

    // A wrong key empties the box as well, so the question comes before it.
    void wrongKeyAsksToo()
    {
        const QString out = f.filePath(QStringLiteral("sent.zip"));
        auto w = afterEncrypting(QStringLiteral("Sent"), out);
        QVERIFY(w);
        w->txbText->moveCursor(QTextCursor::End);
        MainWindowFixture::typeText(w->txbText, QStringLiteral("!"));
        f.services->messageBox.answers << Button::Yes; // forget the key
        QTest::mouseClick(w->cmdClearQuickKey, Qt::LeftButton);
        MainWindowFixture::enterKey(*w, QStringLiteral("a quite different key of enough letters"));
        chooseReceived(*w, out);
        f.services->messageBox.shown.clear();
        f.services->messageBox.answers << Button::No;
        QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QCOMPARE(w->messageText(), QStringLiteral("Sent!"));
    }

    // An encryption that is refused or fails has kept the message nowhere:
    // quitting or decrypting afterwards still asks before the draft is lost,
    // and No keeps it.
    void failedEncryptionKeepsTheDraft_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("quit"); // else decrypt
        for (const char *failure : {"no output file", "output folder missing", "cipher fails"}) {
            QTest::addRow("%s, then quit", failure) << QString::fromLatin1(failure) << true;
            QTest::addRow("%s, then decrypt", failure) << QString::fromLatin1(failure) << false;
        }
    }

    void failedEncryptionKeepsTheDraft()
    {
        QFETCH(QString, failure);
        QFETCH(bool, quit);
        auto w = f.start();
        QVERIFY(w);
        w->EndProgram = [] {};
        MainWindowFixture::enterKey(*w, kKey);
        MainWindowFixture::typeText(w->txbText, QStringLiteral("  Only here  "));
        QString out;
        if (failure == QLatin1String("output folder missing"))
            out = f.filePath(QStringLiteral("gone/sent.zip"));
        else if (failure == QLatin1String("cipher fails"))
            out = f.filePath(QStringLiteral("sent.zip"));
        if (!out.isEmpty()) {
            f.services->fileDialog.answers.enqueue({out, QString()});
            QTest::mouseClick(w->cmdSpecifyFile[1], Qt::LeftButton);
            f.services->messageBox.answers << Button::No; // no file to append
        }
        f.services->messageBox.answers << Button::Ok; // the warning
        if (failure == QLatin1String("cipher fails"))
            FileProc::detail::SetFaultFunction([](FileProc::detail::Operation operation,
                                                  const QString &) {
                return operation == FileProc::detail::Operation::Encipher
                    ? int(FILECIPHER_TARGET_UNWRITABLE)
                    : 0;
            });
        QTest::mouseClick(w->cmdEncryptMessage, Qt::LeftButton);
        FileProc::detail::SetFaultFunction(nullptr);
        QVERIFY(f.services->messageBox.answers.isEmpty());
        QCOMPARE(f.services->messageBox.shown.last().buttons, platform::Buttons::Ok);
        if (!out.isEmpty())
            QVERIFY(!QFileInfo::exists(out));
        QVERIFY(w->DraftAtRisk());
        const QString kept = w->messageText();
        QVERIFY2(kept.contains(QStringLiteral("Only here")), qPrintable(kept));

        f.services->messageBox.shown.clear();
        f.services->messageBox.answers << Button::No; // keep the draft
        if (quit) {
            QTest::mouseClick(w->cmdQuit, Qt::LeftButton);
        } else {
            const QString received = f.filePath(QStringLiteral("received.zip"));
            QVERIFY(testfiles::writeFile(received, MainWindowFixture::messageFileStart()));
            chooseReceived(*w, received);
            QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        }
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QCOMPARE(f.services->messageBox.shown.first().text, PT(quit ? 432 : 431));
        QCOMPARE(w->messageText(), kept);
        QCOMPARE(w->strQuickKey, kKey);
    }

    // Every change the program makes to the message on the user's command
    // is an edit that Ctrl+Z takes back.
    void changesCanBeUndone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("after");
        QTest::newRow("clear") << "clear" << QString();
        QTest::newRow("load a file") << "load" << QStringLiteral("From the file");
        QTest::newRow("large text box, Save") << "large" << QStringLiteral("Edited at large");
    }

    void changesCanBeUndone()
    {
        QFETCH(QString, change);
        QFETCH(QString, after);
        auto w = f.start();
        QVERIFY(w);
        const QString typed = QStringLiteral("Typed by hand");
        MainWindowFixture::typeText(w->txbText, typed);
        w->Clock_Timer(); // the text-box buttons follow the text

        if (change == QLatin1String("clear")) {
            QTest::mouseClick(w->cmdClearTextbox, Qt::LeftButton);
        } else if (change == QLatin1String("load")) {
            const QString file = f.filePath(QStringLiteral("letter.txt"));
            QVERIFY(testfiles::writeFile(file, "From the file\r\n"));
            f.services->fileDialog.answers.enqueue({file, QString()});
            QTest::mouseClick(w->cmdLoadSaveTextbox[0], Qt::LeftButton);
        } else {
            inLargeTextbox(*w, [after](frmLargeTextbox &box) {
                box.txbText->setPlainText(after);
                QTest::mouseClick(box.cmdSave, Qt::LeftButton);
            });
        }
        QCOMPARE(w->messageText(), after);

        QTest::keyClick(w->txbText, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->messageText(), typed);
    }

    // Save and Copy in the large text box carry the text exactly: no-break
    // spaces and line breaks as they were.
    void largeTextboxKeepsTheTextExact()
    {
        auto w = f.start();
        QVERIFY(w);
        const QString exact = QStringLiteral("Price:\u00A0100\u00A0€\nnext\u2007line");
        w->txbText->setPlainText(exact);
        w->Clock_Timer();
        inLargeTextbox(*w, [](frmLargeTextbox &box) {
            QTest::mouseClick(box.cmdCopyToClipboard, Qt::LeftButton);
            QTest::mouseClick(box.cmdSave, Qt::LeftButton);
        });
        QCOMPARE(w->messageText(), exact);
        QCOMPARE(f.services->clipboard.content, exact);

        // A selection that holds a no-break space and a line break.
        inLargeTextbox(*w, [](frmLargeTextbox &box) {
            QTextCursor cursor = box.txbText->textCursor();
            cursor.setPosition(6);
            cursor.setPosition(14, QTextCursor::KeepAnchor);
            box.txbText->setTextCursor(cursor);
            QTest::mouseClick(box.cmdCopyToClipboard, Qt::LeftButton);
            QTest::mouseClick(box.cmdCancel, Qt::LeftButton);
        });
        QCOMPARE(f.services->clipboard.content, exact.mid(6, 8));
    }

    // A file loaded and saved again without an edit keeps its bytes.
    void loadThenSaveKeepsTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one line") << QByteArray("Dear Anna,\r\n");
        QTest::newRow("several lines") << QByteArray("Dear Anna,\r\n\r\nsee you.\r\nBen\r\n");
        QTest::newRow("ends in a blank line") << QByteArray("Text\r\n\r\n");
        QTest::newRow("non-Latin letters") << QByteArray("Привет, Äöü ß\r\nΣίσυφος\r\n");
    }

    void loadThenSaveKeepsTheBytes()
    {
        QFETCH(QByteArray, bytes);
        const QString in = f.filePath(QStringLiteral("in.txt"));
        const QString out = f.filePath(QStringLiteral("out.txt"));
        QVERIFY(testfiles::writeFile(in, bytes));
        auto w = f.start();
        QVERIFY(w);
        f.services->fileDialog.answers.enqueue({in, QString()});
        QTest::mouseClick(w->cmdLoadSaveTextbox[0], Qt::LeftButton);
        w->Clock_Timer();
        f.services->fileDialog.answers.enqueue({out, QString()});
        QTest::mouseClick(w->cmdLoadSaveTextbox[1], Qt::LeftButton);
        QCOMPARE(testfiles::readFile(out), bytes);
        QVERIFY(f.services->messageBox.shown.isEmpty());
    }

    // A name is the file's name, spaces at its ends included: chosen in
    // the dialog or dropped, "notes.txt " is that file, not an empty
    // "notes.txt". Only a name that names no file loses stray spaces.
    void fileToAppendKeepsItsName_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends in a space, dialog") << "notes.txt " << "notes.txt " << false << "notes.txt ";
        QTest::newRow("ends in a space, dropped") << "notes.txt " << "notes.txt " << true << "notes.txt ";
        QTest::newRow("stray space typed") << "notes.txt" << "notes.txt  " << false << "notes.txt";
    }

    void fileToAppendKeepsItsName()
    {
        QFETCH(QString, existing);
        QFETCH(QString, chosen);
        QFETCH(bool, dropped);
        QFETCH(QString, shown);
        // An empty file beside it under the trimmed name, which must not be
        // taken instead.
        QVERIFY(testfiles::writeFile(f.filePath(existing.trimmed()), existing.endsWith(QLatin1Char(' ')) ? "" : "notes"));
        QVERIFY(testfiles::writeFile(f.filePath(existing), "notes"));
        auto w = f.start();
        QVERIFY(w);
        if (dropped) {
            w->FileDropped(0, f.filePath(chosen));
        } else {
            f.services->fileDialog.answers.enqueue({f.filePath(chosen), QString()});
            QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
        }
        QVERIFY(f.services->messageBox.shown.isEmpty());
        QCOMPARE(w->txbFile[0]->text(), f.filePath(shown));
        QCOMPARE(w->strFileBoxText[0], f.filePath(shown));
    }
};

QTEST_MAIN(TestFrmMainDrafts)
#include "tst_frmMainDrafts.moc"
