// A message as text for the mail body, in the window: the closing report of
// an encryption copies the armored form of the output file to the clipboard,
// and decrypt mode takes a message that arrives as text.

#include "MainWindowFixture.h"

#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"
#include "libs/filecipher/filecipher.h"
#include "support/TestFiles.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QUrl>

#include <sys/stat.h>

using platform::Button;

namespace {

const QString kKey = QStringLiteral("correct horse battery staple");

QString PT(int number)
{
    return Language::ProgramText(number);
}

// The armored text as a mail program shows it again: lines ending in CR LF,
// quoted by a reply, or with text around it.
QString AsReceived(const QByteArray &armored, const QString &form)
{
    QString text = QString::fromLatin1(armored);
    if (form == QLatin1String("CR LF"))
        return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (form.startsWith(QLatin1Char('>'))) {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &line : lines)
            if (!line.isEmpty())
                line.prepend(form);
        return QStringLiteral("On Sunday you wrote:\r\n") + lines.join(QStringLiteral("\r\n"));
    }
    if (form == QLatin1String("text around"))
        return QStringLiteral("Hello,\n\nhere it is:\n\n") + text + QStringLiteral("\nBye.\n");
    return text;
}

// Text or a file dragged onto a widget and dropped there.
bool Drop(QWidget *target, QMimeData &mime)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // The dropped text is taken once the drop has ended.
    QCoreApplication::processEvents();
    return true;
}

} // namespace

class TestFrmMainMailText : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

    // Encrypts `message` into `out` with the encrypt command; `report` are
    // the answers to the closing report and what follows it.
    void encrypt(frmMain &w, const QString &message, const QString &out,
                 const QList<Button> &report)
    {
        if (w.strQuickKey.isEmpty())
            MainWindowFixture::enterKey(w, kKey);
        w.txbText->setPlainText(message);
        w.txbFile[1]->setText(out);
        f.services->messageBox.answers.enqueue(Button::No); // append a file?
        for (Button answer : report)
            f.services->messageBox.answers.enqueue(answer);
        QTest::mouseClick(w.cmdEncryptMessage, Qt::LeftButton);
        QVERIFY(f.services->messageBox.answers.isEmpty());
    }

    // A message encrypted by the window and copied as text from its closing
    // report: what the clipboard then holds.
    QByteArray armoredMessage(const QString &message)
    {
        auto w = f.start();
        if (!w)
            return {};
        const QString out = f.filePath(QStringLiteral("sent.zip"));
        QFile::remove(out);
        encrypt(*w, message, out, {platform::ActionButton(1), Button::Ok});
        f.services->messageBox.shown.clear();
        const QByteArray copied = f.services->clipboard.content.toLatin1();
        f.services->clipboard.content.clear();
        return copied;
    }

    // A decrypt-mode window with the key set and no received file named.
    std::unique_ptr<frmMain> decryptWindow(int language = 0)
    {
        auto w = f.start(language);
        if (!w)
            return nullptr;
        MainWindowFixture::enterKey(*w, kKey);
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat")));
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { QVERIFY(f.tearDown()); }

    // The closing report offers the copy beside OK, which stays the
    // default; the copy puts exactly the armored output file on the
    // clipboard and the report comes back saying so.
    void reportCopiesArmoredFile_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("copy");
        QTest::newRow("OK alone") << 0 << false;
        QTest::newRow("copy, English") << 0 << true;
        QTest::newRow("copy, German") << 1 << true;
    }
    void reportCopiesArmoredFile()
    {
        QFETCH(int, language);
        QFETCH(bool, copy);
        auto w = f.start(language);
        QVERIFY(w);
        f.services->clipboard.content = QStringLiteral("before");
        const QString out = f.filePath(QStringLiteral("message.zip"));
        encrypt(*w, QStringLiteral("Meet me at noon."), out,
                copy ? QList<Button>{platform::ActionButton(1), Button::Ok}
                     : QList<Button>{Button::Ok});

        const QList<fakes::ShownBox> &shown = f.services->messageBox.shown;
        QCOMPARE(shown.size(), copy ? 3 : 2);
        const fakes::ShownBox &report = shown[1];
        QCOMPARE(report.title, w->cmdEncryptMessage->text());
        // Beside sending by e-mail and showing in the folder.
        QCOMPARE(report.actions, (QStringList{PT(580), PT(560), PT(581), PT(624)}));
        QCOMPARE(report.defaultButton, Button::Ok);
        QVERIFY(report.text.startsWith(PT(146)));
        const QByteArray file = testfiles::readFile(out);
        QVERIFY(file.startsWith("PK\x03\x04"));
        if (!copy) {
            QCOMPARE(f.services->clipboard.content, QStringLiteral("before"));
            return;
        }
        QCOMPARE(f.services->clipboard.content.toLatin1(), Armor::Encode(file));
        const fakes::ShownBox &again = shown[2];
        QCOMPARE(again.actions, report.actions);
        QVERIFY(again.text.startsWith(report.text + QStringLiteral("\n\n")));
        const QString note = again.text.mid(report.text.size() + 2);
        QVERIFY2(note.startsWith(PT(561).section(QLatin1Char('('), 0, 0)), qPrintable(note));
        QVERIFY(!note.contains(QLatin1String("%1")));
        // The output file is the message file as always.
        QCOMPARE(testfiles::readFile(out), file);
    }

    // A text longer than many mail bodies take is copied all the same; the
    // report then says how large it is and recommends the attachment.
    void copyOfLongTextWarns_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<bool>("warned");
        // The BEGIN line, 1,537 lines of 64 characters, a last line of 28
        // and the END line, each with its line end: 99,998 characters; one
        // byte more makes 100,002.
        const int lastSilent = 1537 * Armor::BytesPerLine + 21;
        QTest::newRow("a usual message") << 0 << 30000 << false;
        QTest::newRow("just under the limit") << 0 << lastSilent << false;
        QTest::newRow("just over the limit") << 0 << lastSilent + 1 << true;
        QTest::newRow("largest message, German") << 1 << 2200000 << true;
    }
    void copyOfLongTextWarns()
    {
        QFETCH(int, language);
        QFETCH(int, fileSize);
        QFETCH(bool, warned);
        const QString path = f.filePath(QStringLiteral("sent.zip"));
        QVERIFY(testfiles::writeFile(path, testfiles::randomBytes(fileSize)));
        auto w = f.start(language);
        QVERIFY(w);
        f.services->messageBox.answers << platform::ActionButton(1) << Button::Ok;
        w->showEncryptionReport(QStringLiteral("Title"), QStringLiteral("Report"), path);

        const QList<fakes::ShownBox> &shown = f.services->messageBox.shown;
        QCOMPARE(shown.size(), 2);
        const QString copied = f.services->clipboard.content;
        QCOMPARE(copied.toLatin1(), Armor::Encode(testfiles::readFile(path)));
        QCOMPARE(Armor::TooLargeForMailBody(copied.size()), warned);
        const QString kilobytes = QLocale().toString(copied.size() / 1024.0, 'f', 2);
        QString expected = QStringLiteral("Report\n\n") + PT(561).arg(kilobytes);
        if (warned)
            expected += QLatin1Char('\n') + PT(681).arg(kilobytes);
        QCOMPARE(shown[1].text, expected);
        QCOMPARE(shown[1].actions, shown[0].actions);
    }

    // Whatever stands under the output file's name when the copy is asked
    // for, only an ordinary file of message size is read: anything else is
    // said clearly, the clipboard keeps what it had, and the report comes
    // back for OK.
    void copyOfUnreadableOutput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("over the largest message") << QStringLiteral("oversized");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
    }
    void copyOfUnreadableOutput()
    {
        QFETCH(QString, kind);
        const QString path = f.filePath(QStringLiteral("gone.zip"));
        const QByteArray native = QFile::encodeName(path);
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(testfiles::writeFile(path, QByteArray()));
        } else if (kind == QLatin1String("oversized")) {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(EncDecMsg2::MaxMessageFileSize + 1));
        } else if (kind == QLatin1String("unreadable")) {
            if (::geteuid() == 0)
                QSKIP("the superuser reads every file");
            QVERIFY(testfiles::writeFile(path, "PK\x03\x04 not read"));
            QCOMPARE(::chmod(native.constData(), 0200), 0);
        }
        auto w = f.start();
        QVERIFY(w);
        f.services->clipboard.content = QStringLiteral("kept");
        f.services->messageBox.answers << platform::ActionButton(1) << Button::Ok << Button::Ok;
        w->showEncryptionReport(QStringLiteral("Title"), QStringLiteral("Report"), path);

        const QList<fakes::ShownBox> &shown = f.services->messageBox.shown;
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].icon, platform::Icon::Exclamation);
        QCOMPARE(shown[1].title, QStringLiteral("Title"));
        QVERIFY(shown[1].text.startsWith(PT(562) + QLatin1Char('\n') + path + QLatin1Char('\n')));
        QVERIFY(shown[1].text.size() > PT(562).size() + path.size() + 2);
        QCOMPARE(shown[2].text, QStringLiteral("Report"));
        QCOMPARE(f.services->clipboard.content, QStringLiteral("kept"));
    }

    // With no received file named, the decrypt command offers the message
    // on the clipboard, in every form a mail program gives it back; Yes
    // decrypts it, No stops with nothing changed.
    void decryptFromClipboard_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("yes");
        QTest::newRow("as copied, No") << QString() << false;
        QTest::newRow("as copied") << QString() << true;
        QTest::newRow("CR LF") << QStringLiteral("CR LF") << true;
        QTest::newRow("quoted \"> \"") << QStringLiteral("> ") << true;
        QTest::newRow("quoted \">>\"") << QStringLiteral(">>") << true;
        QTest::newRow("text around") << QStringLiteral("text around") << true;
    }
    void decryptFromClipboard()
    {
        QFETCH(QString, form);
        QFETCH(bool, yes);
        const QString message = QStringLiteral("Meet me at noon.\nBring the map.");
        const QByteArray armored = armoredMessage(message);
        QVERIFY(!armored.isEmpty());
        auto w = decryptWindow();
        QVERIFY(w);
        const QString clipboard = AsReceived(armored, form);
        f.services->clipboard.content = clipboard;
        f.services->messageBox.answers << (yes ? Button::Yes : Button::No);
        if (yes)
            f.services->messageBox.answers << Button::Ok; // the closing message
        QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);

        const QList<fakes::ShownBox> &shown = f.services->messageBox.shown;
        QCOMPARE(shown.size(), yes ? 2 : 1);
        QCOMPARE(shown[0].title, w->cmdDecryptMessage->text());
        QCOMPARE(shown[0].text, PT(564));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(w->txbText->toPlainText(), yes ? message : QString());
        QVERIFY(w->txbFile[0]->text().isEmpty());
        QCOMPARE(w->txbQuickKey->text(), kKey);
        QVERIFY(w->cmdDecryptMessage->isEnabled());
        QCOMPARE(f.services->clipboard.content, clipboard);
        if (yes)
            QVERIFY(shown[1].text.startsWith(PT(67)));
    }

    // A damaged block on the clipboard or in a received text file is refused
    // as a damaged file would be, before any work folder is made (cleanup()
    // checks the work root); a block cut short gets its own message, which
    // says how to copy it whole.
    void damagedBlockOnClipboard_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<int>("message");
        for (const bool fromFile : {false, true}) {
            const char *how = fromFile ? "text file" : "clipboard";
            QTest::addRow("%s, no END line", how) << QStringLiteral("no END line") << fromFile << 680;
            QTest::addRow("%s, cut inside a line", how)
                << QStringLiteral("cut inside a line") << fromFile << 680;
            QTest::addRow("%s, bad Base64", how) << QStringLiteral("bad Base64") << fromFile << 408;
        }
        QTest::newRow("clipboard, mixed quoting") << QStringLiteral("mixed quoting") << false << 408;
        QTest::newRow("clipboard, block over the largest message")
            << QStringLiteral("oversized") << false << 408;
    }
    void damagedBlockOnClipboard()
    {
        QFETCH(QString, damage);
        QFETCH(bool, fromFile);
        QFETCH(int, message);
        const QByteArray armored = armoredMessage(QStringLiteral("Damaged on the way."));
        QVERIFY(!armored.isEmpty());
        QStringList lines = QString::fromLatin1(armored).split(QLatin1Char('\n'));
        if (damage == QLatin1String("no END line")) {
            lines.removeAll(QString::fromLatin1(Armor::EndLine));
        } else if (damage == QLatin1String("cut inside a line")) {
            // As a selection that stopped in the middle of a line.
            lines = lines.mid(0, 4);
            lines[3].chop(20);
        } else if (damage == QLatin1String("bad Base64")) {
            lines[3][10] = QLatin1Char('*');
        } else if (damage == QLatin1String("mixed quoting")) {
            for (QString &line : lines)
                line.prepend(QStringLiteral("> "));
            lines[4].prepend(QLatin1Char('>'));
        } else {
            const QByteArray huge(EncDecMsg2::MaxMessageFileSize + 3, 'x');
            lines = QString::fromLatin1(Armor::Encode(huge)).split(QLatin1Char('\n'));
        }
        const QString text = lines.join(QLatin1Char('\n'));
        auto w = decryptWindow();
        QVERIFY(w);
        if (fromFile) {
            const QString saved = f.filePath(QStringLiteral("mail body.txt"));
            QVERIFY(testfiles::writeFile(saved, text.toUtf8()));
            w->txbFile[0]->setText(saved);
            f.services->messageBox.answers << Button::Ok;
        } else {
            f.services->clipboard.content = text;
            f.services->messageBox.answers << Button::Yes << Button::Ok;
        }
        QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);

        const QList<fakes::ShownBox> &shown = f.services->messageBox.shown;
        QCOMPARE(shown.size(), fromFile ? 1 : 2);
        QCOMPARE(shown.last().text, PT(message));
        QCOMPARE(shown.last().icon, platform::Icon::Exclamation);
        QCOMPARE(shown.last().title, w->cmdDecryptMessage->text());
        QVERIFY(w->txbText->toPlainText().isEmpty());
        QCOMPARE(w->txbQuickKey->text(), kKey);
    }

    // Without a block on the clipboard (or with a clipboard that cannot be
    // read) the command asks for the received file, as it always did.
    void clipboardWithoutBlock_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("readable");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("a note") << QStringLiteral("Call me tonight.") << true;
        QTest::newRow("END line alone")
            << QString::fromLatin1(Armor::EndLine) + QLatin1Char('\n') << true;
        QTest::newRow("BEGIN line inside a sentence")
            << QStringLiteral("see -----BEGIN SEALPOST MESSAGE----- below") << true;
        QTest::newRow("unreadable") << QString() << false;
    }
    void clipboardWithoutBlock()
    {
        QFETCH(QString, content);
        QFETCH(bool, readable);
        auto w = decryptWindow();
        QVERIFY(w);
        f.services->clipboard.content = content;
        f.services->clipboard.failRead = !readable;
        f.services->messageBox.answers << Button::Ok;
        // The status line tells of a clipboard that cannot be read, once.
        if (!readable)
            f.services->messageBox.answers << Button::Ok;
        QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        QVERIFY(f.services->messageBox.answers.isEmpty());
        QCOMPARE(f.services->messageBox.shown[0].text, PT(138));
    }

    // A received file that holds the message as text (a mail body saved as
    // a file) decrypts like the message file, and is chosen like one; a
    // named file wins over the clipboard.
    void receivedFileHoldingText()
    {
        const QString message = QStringLiteral("Saved from the mail body.");
        const QByteArray armored = armoredMessage(message);
        QVERIFY(!armored.isEmpty());
        const QString saved = f.filePath(QStringLiteral("mail body.txt"));
        QVERIFY(testfiles::writeFile(saved, AsReceived(armored, QStringLiteral("> ")).toUtf8()));
        auto w = decryptWindow();
        QVERIFY(w);
        f.services->clipboard.content = QString::fromLatin1(armoredMessage(QStringLiteral("Other")));
        f.services->fileDialog.answers.enqueue({saved, QString()});
        QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
        QCOMPARE(w->txbFile[0]->text(), saved);
        f.services->messageBox.answers << Button::Ok;
        QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QVERIFY(f.services->messageBox.shown[0].text.startsWith(PT(67)));
        QCOMPARE(w->txbText->toPlainText(), message);
    }

    // Text pasted into the received-message field or dropped on its row:
    // with a message it decrypts after the question, without one the user
    // hears what to copy; neither names a file. Encrypt mode takes no text.
    void pasteOrDropOnReceivedRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("block");
        QTest::addColumn<bool>("encryptMode");
        QTest::addColumn<int>("question");
        QTest::newRow("paste, message") << QStringLiteral("paste") << true << false << 565;
        QTest::newRow("paste on the decrypt button")
            << QStringLiteral("paste on the command") << true << false << 565;
        QTest::newRow("paste, no message") << QStringLiteral("paste") << false << false << 567;
        QTest::newRow("drop on the field") << QStringLiteral("field") << true << false << 566;
        QTest::newRow("drop on the button") << QStringLiteral("button") << true << false << 566;
        QTest::newRow("drop, no message") << QStringLiteral("field") << false << false << 568;
        QTest::newRow("drop, encrypt mode") << QStringLiteral("field") << true << true << 0;
        QTest::newRow("paste, encrypt mode") << QStringLiteral("paste") << true << true << 0;
        QTest::newRow("paste into the text box, encrypt mode")
            << QStringLiteral("paste on the command") << true << true << 0;
    }
    void pasteOrDropOnReceivedRow()
    {
        QFETCH(QString, how);
        QFETCH(bool, block);
        QFETCH(bool, encryptMode);
        QFETCH(int, question);
        const QString message = QStringLiteral("Dropped from the mail.");
        const QString text = block ? AsReceived(armoredMessage(message), QStringLiteral("CR LF"))
                                   : QStringLiteral("Dear Ann, the message follows.");
        auto w = decryptWindow();
        QVERIFY(w);
        if (encryptMode)
            QTest::mouseClick(w->optEncrypt, Qt::LeftButton);
        const QString before = w->txbText->toPlainText();
        if (question == 565 || question == 566)
            f.services->messageBox.answers << Button::Yes << Button::Ok;
        else if (question != 0)
            f.services->messageBox.answers << Button::Ok;
        if (how.startsWith(QLatin1String("paste"))) {
            f.services->clipboard.content = text;
            // The paste key works in the active window, as the main window
            // is again once the key dialog has closed.
            // The main window counts as active already while the hidden
            // dialog still is (it is the dialog's parent), so wait for the
            // application's own active window.
            w->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(w.get()));
            QWidget *focus = how == QLatin1String("paste") ? static_cast<QWidget *>(w->txbFile[0])
                           : encryptMode                   ? static_cast<QWidget *>(w->txbText)
                                                           : w->cmdDecryptMessage;
            QApplication::clipboard()->setText(QStringLiteral(" and more"));
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
        } else {
            QMimeData mime;
            mime.setText(text);
            QCOMPARE(Drop(how == QLatin1String("field") ? static_cast<QWidget *>(w->txbFile[0])
                                                        : w->cmdSpecifyFile[0],
                          mime),
                     !encryptMode);
        }
        QVERIFY(f.services->messageBox.answers.isEmpty());
        const QList<fakes::ShownBox> &shown = f.services->messageBox.shown;
        if (question == 0) {
            QVERIFY(shown.isEmpty());
            // The text box keeps its own paste, from the toolkit's clipboard.
            if (how == QLatin1String("paste on the command"))
                QCOMPARE(w->txbText->toPlainText(), before + QApplication::clipboard()->text());
            else
                QCOMPARE(w->txbText->toPlainText(), before);
            return;
        }
        QCOMPARE(shown[0].title, w->cmdDecryptMessage->text());
        QVERIFY(shown[0].text.startsWith(PT(question)));
        QVERIFY(w->txbFile[0]->text().isEmpty());
        if (block) {
            QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
            QCOMPARE(w->txbText->toPlainText(), message);
        } else {
            QCOMPARE(shown[0].text, PT(question) + QLatin1Char('\n') + PT(569));
            QCOMPARE(w->txbText->toPlainText(), before);
        }
    }

    // A file dropped on the row is still named there, not read as text.
    void droppedFileIsNamed()
    {
        const QString saved = f.filePath(QStringLiteral("received.txt"));
        QVERIFY(testfiles::writeFile(saved, armoredMessage(QStringLiteral("Filed."))));
        auto w = decryptWindow();
        QVERIFY(w);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(saved)});
        mime.setText(saved);
        QVERIFY(Drop(w->txbFile[0], mime));
        QCOMPARE(w->txbFile[0]->text(), saved);
        QVERIFY(f.services->messageBox.shown.isEmpty());
    }

    // An unsaved draft is not given up for a message from the clipboard or a
    // drop unless the user says so, after saying which message to decrypt.
    void draftGuardedOnTextPaths_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("giveUp");
        QTest::newRow("clipboard, keep the draft") << false << false;
        QTest::newRow("clipboard, give it up") << false << true;
        QTest::newRow("drop, keep the draft") << true << false;
    }
    void draftGuardedOnTextPaths()
    {
        QFETCH(bool, drop);
        QFETCH(bool, giveUp);
        const QString message = QStringLiteral("From the clipboard.");
        const QByteArray armored = armoredMessage(message);
        QVERIFY(!armored.isEmpty());
        auto w = f.start();
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, kKey);
        w->txbText->setFocus();
        QTest::keyClicks(w->txbText, QStringLiteral("My unsaved draft"));
        QVERIFY(w->DraftAtRisk());
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        f.services->messageBox.answers << Button::Yes << (giveUp ? Button::Yes : Button::No);
        if (giveUp)
            f.services->messageBox.answers << Button::Ok;
        if (drop) {
            QMimeData mime;
            mime.setText(QString::fromLatin1(armored));
            QVERIFY(Drop(w->Frame0, mime));
        } else {
            f.services->clipboard.content = QString::fromLatin1(armored);
            QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        }
        QVERIFY(f.services->messageBox.answers.isEmpty());
        QCOMPARE(f.services->messageBox.shown[1].text, PT(431));
        QCOMPARE(w->txbText->toPlainText(), giveUp ? message : QStringLiteral("My unsaved draft"));
    }

    // The window's text form decrypts with sealpost-cli from standard input,
    // and a message the command line wrote decrypts in the window from the
    // clipboard.
    void windowAndCommandLineReadEachOther()
    {
        // The command line writes at the program's own key-derivation cost;
        // the window does the same here.
        QCOMPARE(filecipher_set_kdf_limits(0, 0), 0);
        const QString message = QStringLiteral("Zwei Wege, ein Schlüssel.");
        const QByteArray armored = armoredMessage(message);
        QVERIFY(!armored.isEmpty());
        QByteArray out;
        int code = -1;
        QCOMPARE(f.runCli({QStringLiteral("decrypt"), QStringLiteral("-")},
                          AsReceived(armored, QStringLiteral("> ")).toUtf8(), kKey, code, out),
                 QProcess::NormalExit);
        QCOMPARE(code, 0);
        QCOMPARE(QString::fromUtf8(out).trimmed(), message);

        QCOMPARE(f.runCli({QStringLiteral("encrypt"), QStringLiteral("--armor"),
                           QStringLiteral("--out"), QStringLiteral("-")},
                          QStringLiteral("Und zurück.").toUtf8(), kKey, code, out),
                 QProcess::NormalExit);
        QCOMPARE(code, 0);
        QVERIFY(out.startsWith(Armor::BeginLine));
        auto w = decryptWindow();
        QVERIFY(w);
        f.services->clipboard.content = QString::fromUtf8(out);
        f.services->messageBox.answers << Button::Yes << Button::Ok;
        QTest::mouseClick(w->cmdDecryptMessage, Qt::LeftButton);
        QCOMPARE(w->txbText->toPlainText(), QStringLiteral("Und zurück."));
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }
};

QTEST_MAIN(TestFrmMainMailText)
#include "tst_frmMainMailText.moc"
