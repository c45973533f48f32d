// The main window driven through the message engine: a message and a file
// go from the window into an encrypted file and back into a decrypt-mode
// window, with the key field's working status, the randomness report, the
// appended-file row and the folder chooser as the window shows them.

#include "app/frmMain.h"
#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"
#include "libs/filecipher/filecipher.h"
#include "support/FakeServices.h"
#include "support/TestFiles.h"
#include "text/Language.h"
#include "util/StrProc.h"
#include "views/frmRandomnessGraphic.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using EncDecMsg2::Outcome;
using platform::Button;
using platform::Icon;

Q_DECLARE_METATYPE(EncDecMsg2::Outcome)
Q_DECLARE_METATYPE(platform::Launch)

namespace {

const QString kKey = QStringLiteral("correct horse battery staple");
const QString kOtherKey = QStringLiteral("incorrect donkey battery staple");

QString PT(int number)
{
    return Language::ProgramText(number);
}

// The key field as it looked at one moment.
struct KeyFieldLook {
    QString text;
    QColor colour;
    bool bold = false;
    Qt::Alignment alignment;
};

KeyFieldLook LookOf(const QLineEdit *field)
{
    return {field->text(), field->palette().color(QPalette::Active, QPalette::Text),
            field->font().bold(), field->alignment()};
}

int WhitePoints(const RandomnessPlot *plot)
{
    const QImage image = plot->image().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(255, 255, 255);
    return count;
}

} // namespace

class TestFrmMainEngine : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<fakes::FakeServices> m_services;

    std::unique_ptr<frmMain> start()
    {
        auto window = std::make_unique<frmMain>();
        if (!window->Form_Load())
            return nullptr;
        return window;
    }

    QString filePath(const QString &name) const { return m_files->filePath(name); }

    QStringList workFoldersLeft() const
    {
        return QDir(m_runtime->path()).entryList({QStringLiteral("temp_slp*")},
                                                 QDir::AllEntries | QDir::Hidden);
    }

    // Encrypts the window's message (with the file in txbFile(0), if any) to
    // `out` under `key`, answering the offer to append a file with No and
    // the closing report (and what its buttons lead to) with `report`.
    Outcome encrypt(frmMain &w, const QString &key, const QString &out,
                    const QList<Button> &report = {Button::Ok})
    {
        w.strQuickKey = key;
        w.txbFile[1]->setText(out);
        if (w.txbFile[0]->text().isEmpty())
            m_services->messageBox.answers.enqueue(Button::No);
        m_services->messageBox.answers << report;
        return EncDecMsg2::EncryptMessage(w);
    }

    // Switches to decrypt mode and prepares the window as the decrypt command
    // does before it hands over: message box emptied, lower row hidden.
    void prepareDecrypt(frmMain &w, const QString &key, const QString &in)
    {
        w.optDecrypt->setChecked(true);
        w.strQuickKey = key;
        w.txbText->clear();
        w.txbFile[0]->setText(in);
        w.txbFile[1]->clear();
        w.Frame1->setVisible(false);
    }

    // A message file with an appended file, written through a window.
    QString encryptedWithFile(const QByteArray &fileData)
    {
        auto w = start();
        if (!w)
            return QString();
        const QString append = filePath(QStringLiteral("notes.bin"));
        const QString out = filePath(QStringLiteral("with-file.zip"));
        w->txbText->setPlainText(QStringLiteral("Here are the notes."));
        w->txbFile[0]->setText(append);
        if (!testfiles::writeFile(append, fileData) || encrypt(*w, kKey, out) != Outcome::Done)
            return QString();
        m_services->messageBox.shown.clear();
        return out;
    }

private slots:
    void initTestCase()
    {
        // The cheapest key derivation keeps the runs fast.
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }

    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        m_runtime = std::make_unique<QTemporaryDir>();
        m_files = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid() && m_runtime->isValid() && m_files->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        m_services = std::make_unique<fakes::FakeServices>();
        EncDecMsg2::dblRandomnessMeasure[0] = EncDecMsg2::dblRandomnessMeasure[1] = -1;
    }

    void cleanup()
    {
        QCOMPARE(workFoldersLeft(), QStringList());
        QVERIFY(!m_services->messageBox.unexpected);
        m_services.reset();
        m_files.reset();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<bool>("plaintextMeasured");

        // Under 64 bytes of plaintext are too few to measure: the report says
        // so and its button stays disabled.
        QTest::newRow("short message") << QStringLiteral("  Meet me at noon.\nBring the map.  ")
                                       << 0 << false;
        QTest::newRow("message only")
            << QStringLiteral("The meeting moves to Thursday at ten; the room stays the same.\n"
                              "Please bring the signed copies.")
            << 0 << true;
        // No-break spaces, accents and an empty line must come back as typed.
        QTest::newRow("message and file")
            << QStringLiteral("Grüße aus Köln\u00a0!\n\nPrix\u00a0: 10\u00a0€ ") << 5000 << true;
    }

    void roundTrip()
    {
        QFETCH(QString, typed);
        QFETCH(int, fileSize);
        QFETCH(bool, plaintextMeasured);
        const bool withFile = fileSize > 0;
        const QString message = typed.trimmed();
        const QByteArray fileData = testfiles::randomBytes(fileSize);
        const QString out = filePath(QStringLiteral("message.zip"));

        auto w = start();
        QVERIFY(w);
        w->txbText->setPlainText(typed);
        w->txbQuickKey->setText(kKey);
        if (withFile) {
            w->txbFile[0]->setText(filePath(QStringLiteral("Plan.PDF")));
            QVERIFY(testfiles::writeFile(w->txbFile[0]->text(), fileData));
        }
        QList<KeyFieldLook> keyField;
        connect(w->txbQuickKey, &QLineEdit::textChanged, this,
                [&] { keyField << LookOf(w->txbQuickKey); });

        QCOMPARE(encrypt(*w, kKey, out), Outcome::Done);

        // The closing box, titled by the encrypt button.
        const fakes::ShownBox report = m_services->messageBox.shown.last();
        QCOMPARE(report.title, w->cmdEncryptMessage->text());
        QCOMPARE(report.icon, Icon::None);
        QVERIFY2(report.text.startsWith((withFile ? PT(35) : PT(146)) + QStringLiteral("\n\n")),
                 qPrintable(report.text));
        QCOMPARE(w->messageText(), message);

        // The key field showed the working status, the key derivation
        // during the cipher run, the working status again, then was emptied;
        // it stays red until the command that started the run restores it.
        QCOMPARE(keyField.size(), 4);
        const QString spaces(5, QLatin1Char(' '));
        const QStringList statuses{PT(84), PT(EncDecMsg2::DerivingKeyText), PT(84)};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(keyField[i].text, spaces + statuses[i] + QStringLiteral(" ...") + spaces);
            QCOMPARE(keyField[i].colour, QColor(204, 0, 0));
            QVERIFY(keyField[i].bold);
            QVERIFY(keyField[i].alignment & Qt::AlignHCenter);
        }
        QVERIFY(keyField[3].text.isEmpty());
        QCOMPARE(LookOf(w->txbQuickKey).colour, QColor(204, 0, 0));
        w->RestoreKeyField(kKey);
        const KeyFieldLook restored = LookOf(w->txbQuickKey);
        QCOMPARE(restored.text, kKey);
        QCOMPARE(restored.colour, QColor(0, 0, 0));
        QVERIFY(!restored.bold);
        QVERIFY(restored.alignment & Qt::AlignLeft);

        // The output file and the randomness report.
        const QByteArray written = testfiles::readFile(out);
        QCOMPARE(written.left(4), QByteArray("PK\x03\x04"));
        QCOMPARE(EncDecMsg2::dblRandomnessMeasure[0] > 0, plaintextMeasured);
        QVERIFY(EncDecMsg2::dblRandomnessMeasure[1] > 0);
        QCOMPARE(w->cmdViewCiphertext->isEnabled(), plaintextMeasured);
        frmRandomnessGraphic *rep = w->RandomnessReport();
        QVERIFY(rep && !rep->isVisible());
        QVERIFY2(rep->windowTitle().endsWith(out), qPrintable(rep->windowTitle()));
        QCOMPARE(rep->lblSize[1]->text(),
                 PT(403) + QStringLiteral(": ") + StrProc::FormatByteSize(written.size(), 2));
        for (int i = 0; i < 2; ++i) {
            const bool measured = i == 1 || plaintextMeasured;
            QCOMPARE(rep->lblRandomness[i]->text(),
                     measured ? PT(400) + QStringLiteral(": ")
                                    + EncDecMsg2::FormatRandomnessFigure(
                                        EncDecMsg2::dblRandomnessMeasure[i])
                              : PT(401));
            QCOMPARE(WhitePoints(rep->picPic[i]) > 0, measured);
        }

        // Back through a decrypt-mode window.
        prepareDecrypt(*w, kKey, out);
        QVERIFY(!w->blnEncrypt);
        const QString folder = filePath(QStringLiteral("received"));
        QVERIFY(QDir().mkpath(folder));
        m_services->messageBox.shown.clear();
        if (withFile) {
            m_services->folderBrowser.answers.enqueue(folder);
            m_services->messageBox.answers.enqueue(Button::Ok); // "choose a folder"
        }
        m_services->messageBox.answers.enqueue(Button::Ok); // closing message

        QCOMPARE(EncDecMsg2::DecryptMessage(*w), Outcome::Done);

        QCOMPARE(w->messageText(), message);
        const fakes::ShownBox closing = m_services->messageBox.shown.last();
        QCOMPARE(closing.title, w->cmdDecryptMessage->text());
        QVERIFY(closing.text.startsWith(withFile ? PT(68) : PT(67)));
        QVERIFY(closing.text.endsWith(QLatin1Char('\'') + w->optEncrypt->text()
                                      + QStringLiteral("'.")));
        if (!withFile) {
            QVERIFY(m_services->folderBrowser.prompts.isEmpty());
            QVERIFY(w->Frame1->isHidden());
            QVERIFY(QDir(folder).isEmpty());
            return;
        }
        const QString saved = folder + QStringLiteral("/plan.pdf");
        QCOMPARE(testfiles::readFile(saved), fileData);
        QCOMPARE(m_services->folderBrowser.prompts, QStringList{PT(394)});
        QCOMPARE(w->strFolderForAppendedFile, folder);
        QCOMPARE(w->txbFile[1]->text(), saved);
        QVERIFY(w->txbFile[1]->isEnabled());
        QVERIFY(w->Frame1->isVisible());
        QVERIFY(w->cmdSpecifyFile[1]->isHidden());
        QVERIFY(w->lblAppendedFile->isVisible());
        QCOMPARE(w->lblAppendedFile->text(), PT(37) + QLatin1Char(':'));
    }

    // The closing report of an encryption offers, beside OK (its default),
    // to send the file by e-mail, to copy it as text and to show it in its
    // folder. Where no mail program takes the file, the report says so with
    // the file's path and offers the other two; where no file manager
    // answers, a warning tells where the file is.
    void encryptionReportActions_data()
    {
        QTest::addColumn<QList<Button>>("answers");
        QTest::addColumn<platform::Launch>("mail");
        QTest::addColumn<bool>("fileManager");
        QTest::addColumn<int>("mailed");
        QTest::addColumn<int>("shownInFolder");
        const Button send = platform::ActionButton(0);
        const Button folder = platform::ActionButton(2);
        // Once the mail program failed: copy as text, show in folder.
        const Button folderAfterMail = platform::ActionButton(1);
        using platform::Launch;
        QTest::newRow("OK") << QList<Button>{Button::Ok} << Launch::Started << true << 0 << 0;
        QTest::newRow("send, the mail program answers")
            << QList<Button>{send} << Launch::Started << true << 1 << 0;
        QTest::newRow("send, no mail program, then OK")
            << QList<Button>{send, Button::Ok} << Launch::Missing << true << 1 << 0;
        QTest::newRow("send, the mail program fails, then the folder")
            << QList<Button>{send, folderAfterMail} << Launch::Failed << true << 1 << 1;
        QTest::newRow("show in folder") << QList<Button>{folder} << Launch::Started << true << 0 << 1;
        QTest::newRow("show in folder, no file manager")
            << QList<Button>{folder, Button::Ok} << Launch::Started << false << 0 << 1;
    }

    void encryptionReportActions()
    {
        QFETCH(QList<Button>, answers);
        QFETCH(platform::Launch, mail);
        QFETCH(bool, fileManager);
        QFETCH(int, mailed);
        QFETCH(int, shownInFolder);
        auto w = start();
        QVERIFY(w);
        const QString out = filePath(QStringLiteral("message.zip"));
        w->txbText->setPlainText(QStringLiteral("See you on Friday."));
        m_services->mail.result = mail;
        m_services->fileManager.result = fileManager;
        const qsizetype before = m_services->messageBox.shown.size();
        QCOMPARE(encrypt(*w, kKey, out, answers), Outcome::Done);

        const QList<fakes::ShownBox> shown = m_services->messageBox.shown.mid(before + 1);
        QCOMPARE(shown.size(), answers.size());
        const fakes::ShownBox report = shown.first();
        QCOMPARE(report.title, w->cmdEncryptMessage->text());
        QCOMPARE(report.defaultButton, Button::Ok);
        QCOMPARE(report.actions, (QStringList{PT(580), PT(560), PT(581), PT(624)}));
        QCOMPARE(m_services->mail.files, QStringList(mailed, out));
        QCOMPARE(m_services->fileManager.files, QStringList(shownInFolder, out));
        if (mailed && mail != platform::Launch::Started) {
            // The same report again, saying that no mail program answered.
            QCOMPARE(shown[1].title, report.title);
            QCOMPARE(shown[1].text, report.text + QStringLiteral("\n\n") + PT(582)
                                        + QLatin1Char('\n') + out);
            QCOMPARE(shown[1].actions, (QStringList{PT(560), PT(581), PT(624)}));
            QCOMPARE(shown[1].defaultButton, Button::Ok);
        }
        if (!fileManager) {
            QCOMPARE(shown.last().icon, Icon::Exclamation);
            QCOMPARE(shown.last().text, PT(583) + QLatin1Char('\n') + out);
        }
    }

    // The encrypted file reaches the mail program and the file manager by
    // its full path as one argument, whatever its name holds.
    void fileNamesReachTheMailProgramWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("letter to  Anna .zip");
        QTest::newRow("quotes") << QStringLiteral("it's \"the\" plan.zip");
        QTest::newRow("leading dash") << QStringLiteral("--attach.zip");
        QTest::newRow("newline") << QStringLiteral("two\nlines.zip");
        QTest::newRow("shell syntax") << QStringLiteral("a;b`c`$(d)|e&*?.zip");
        QTest::newRow("non-Latin") << QStringLiteral("\u0413\u0440\u0443\u0441\u0442\u044c \u60c5\u5831 \u00c9t\u00e9.zip");
    }

    void fileNamesReachTheMailProgramWhole()
    {
        QFETCH(QString, name);
        auto w = start();
        QVERIFY(w);
        const QString out = filePath(name);
        w->txbText->setPlainText(QStringLiteral("Attached."));
        m_services->mail.result = platform::Launch::Missing;
        // Send by e-mail, which fails; then show in folder.
        QCOMPARE(encrypt(*w, kKey, out, {platform::ActionButton(0), platform::ActionButton(1)}),
                 Outcome::Done);
        QVERIFY(QFile::exists(out));
        QCOMPARE(m_services->mail.files, QStringList{out});
        QCOMPARE(m_services->fileManager.files, QStringList{out});
    }

    // After a decryption that saved the appended file, the report offers to
    // show that file in its folder; without a saved file it offers nothing.
    void decryptionReportShowsTheSavedFile_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("fileManager");
        QTest::newRow("message only") << false << true;
        QTest::newRow("saved file") << true << true;
        QTest::newRow("saved file, no file manager") << true << false;
    }

    void decryptionReportShowsTheSavedFile()
    {
        QFETCH(bool, withFile);
        QFETCH(bool, fileManager);
        QString in = filePath(QStringLiteral("plain.zip"));
        if (withFile) {
            in = encryptedWithFile(testfiles::randomBytes(300));
            QVERIFY(!in.isEmpty());
        }
        auto w = start();
        QVERIFY(w);
        if (!withFile) {
            w->txbText->setPlainText(QStringLiteral("Nothing appended."));
            QCOMPARE(encrypt(*w, kKey, in), Outcome::Done);
        }
        m_services->fileManager.result = fileManager;
        prepareDecrypt(*w, kKey, in);
        const QString folder = filePath(QStringLiteral("received files"));
        QVERIFY(QDir().mkpath(folder));
        m_services->messageBox.shown.clear();
        if (withFile) {
            m_services->folderBrowser.answers.enqueue(folder);
            m_services->messageBox.answers << Button::Ok << platform::ActionButton(0);
            if (!fileManager)
                m_services->messageBox.answers << Button::Ok;
        } else {
            m_services->messageBox.answers << Button::Ok;
        }
        QCOMPARE(EncDecMsg2::DecryptMessage(*w), Outcome::Done);
        const QString saved = folder + QStringLiteral("/notes.bin");
        const QList<fakes::ShownBox> &shown = m_services->messageBox.shown;
        const fakes::ShownBox closing = shown[withFile ? 1 : 0];
        QVERIFY(closing.text.startsWith(withFile ? PT(68) : PT(67)));
        QCOMPARE(closing.defaultButton, Button::Ok);
        QCOMPARE(closing.actions, withFile ? QStringList{PT(581)} : QStringList());
        QCOMPARE(m_services->fileManager.files, withFile ? QStringList{saved} : QStringList());
        if (withFile && !fileManager)
            QCOMPARE(shown.last().text, PT(583) + QLatin1Char('\n') + saved);
    }

    // After an encryption the output file's row carries the file when it is
    // dragged out: one local URL (text/uri-list) by its full path, whatever
    // its name; nothing before, in decrypt mode, once the row names another
    // file, or once the file is gone.
    void outputFileDragData_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("message.zip");
        QTest::newRow("spaces, quotes, dash") << QStringLiteral("-my \"secret\" letter's.zip");
        QTest::newRow("non-Latin, escapes") << QStringLiteral("\u043f\u0438\u0441\u044c\u043c\u043e #1 100%.zip");
    }

    void outputFileDragData()
    {
        QFETCH(QString, name);
        auto w = start();
        QVERIFY(w);
        const QString out = filePath(name);
        QVERIFY(!w->OutputFileDragData());
        w->txbText->setPlainText(QStringLiteral("Drag me."));
        QCOMPARE(encrypt(*w, kKey, out), Outcome::Done);
        // Nothing is dragged out while the run shows in the key field.
        QVERIFY(!w->OutputFileDragData());
        w->RestoreKeyField(kKey);

        const std::unique_ptr<QMimeData> mime = w->OutputFileDragData();
        QVERIFY(mime);
        QCOMPARE(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(out)});
        QVERIFY(mime->hasFormat(QStringLiteral("text/uri-list")));
        const QUrl listed(QString::fromUtf8(mime->data(QStringLiteral("text/uri-list")).trimmed()));
        QCOMPARE(listed.toLocalFile(), out);

        w->optDecrypt->setChecked(true);
        QVERIFY(!w->OutputFileDragData());
        w->optEncrypt->setChecked(true);
        QVERIFY(w->OutputFileDragData());
        w->txbFile[1]->setText(filePath(QStringLiteral("other.zip")));
        QVERIFY(!w->OutputFileDragData());
        w->txbFile[1]->setText(out);
        QVERIFY(w->OutputFileDragData());
        QVERIFY(QFile::remove(out));
        QVERIFY(!w->OutputFileDragData());
    }

    // A received message named when the program starts, as a message file
    // or as a mail body saved as text with the armored message quoted in
    // it, decrypts from the row it was put on.
    void openedFromCommandLineDecrypts_data()
    {
        QTest::addColumn<bool>("armored");
        QTest::newRow("message file") << false;
        QTest::newRow("armored text in a saved mail") << true;
    }

    void openedFromCommandLineDecrypts()
    {
        QFETCH(bool, armored);
        const QString message = QStringLiteral("Gr\u00fc\u00dfe, see you at noon.");
        QString received = filePath(QStringLiteral("letter.zip"));
        {
            auto sender = start();
            QVERIFY(sender);
            sender->txbText->setPlainText(message);
            QCOMPARE(encrypt(*sender, kKey, received), Outcome::Done);
        }
        if (armored) {
            const QByteArray body = "Hi,\r\n\r\n> " + Armor::Encode(testfiles::readFile(received))
                                                              .replace("\n", "\r\n> ")
                                    + "\r\nBye\r\n";
            received = filePath(QStringLiteral("Re: letter.txt"));
            QVERIFY(testfiles::writeFile(received, body));
        }
        auto w = start();
        QVERIFY(w);
        w->OpenFromCommandLine({QUrl::fromLocalFile(received).toString()});
        QCOMPARE(w->txbFile[0]->text(), received);
        w->strQuickKey = kKey;
        m_services->messageBox.shown.clear();
        m_services->messageBox.answers.enqueue(Button::Ok);
        QCOMPARE(EncDecMsg2::DecryptMessage(*w), Outcome::Done);
        QCOMPARE(w->messageText(), message);
        QVERIFY(m_services->messageBox.shown.last().text.startsWith(PT(67)));
    }

    void wrongKeyLeavesTheTextBoxEmpty()
    {
        auto w = start();
        QVERIFY(w);
        const QString out = filePath(QStringLiteral("message.zip"));
        w->txbText->setPlainText(QStringLiteral("For your eyes only."));
        QCOMPARE(encrypt(*w, kKey, out), Outcome::Done);

        prepareDecrypt(*w, kOtherKey, out);
        m_services->messageBox.shown.clear();
        m_services->messageBox.answers.enqueue(Button::Ok);
        QCOMPARE(EncDecMsg2::DecryptMessage(*w), Outcome::WrongKey);

        QVERIFY(w->txbText->toPlainText().isEmpty());
        QCOMPARE(m_services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = m_services->messageBox.shown.first();
        QCOMPARE(box.title, w->cmdDecryptMessage->text());
        QCOMPARE(box.icon, Icon::Exclamation);
        QCOMPARE(box.text, PT(148) + QLatin1Char('\n') + PT(153) + QLatin1Char('\n') + PT(154));
        QVERIFY(m_services->folderBrowser.prompts.isEmpty());
    }

    // The folder chooser as decryption drives it: a cancelled browse leaves
    // no folder, so the user is asked whether to give up saving the file.
    void folderForTheAppendedFile_data()
    {
        QTest::addColumn<bool>("cancelFirst");
        QTest::addColumn<bool>("decline");
        QTest::newRow("chosen at once") << false << false;
        QTest::newRow("cancelled, then chosen") << true << false;
        QTest::newRow("cancelled and declined") << true << true;
    }

    void folderForTheAppendedFile()
    {
        QFETCH(bool, cancelFirst);
        QFETCH(bool, decline);
        const QByteArray fileData = testfiles::randomBytes(300);
        const QString in = encryptedWithFile(fileData);
        QVERIFY(!in.isEmpty());
        const QString folder = filePath(QStringLiteral("inbox"));
        QVERIFY(QDir().mkpath(folder));

        auto w = start();
        QVERIFY(w);
        prepareDecrypt(*w, kKey, in);
        auto &boxes = m_services->messageBox;
        boxes.answers.enqueue(Button::Ok); // "choose a folder"
        if (cancelFirst) {
            m_services->folderBrowser.answers.enqueue(QString());
            boxes.answers.enqueue(decline ? Button::Yes : Button::No); // give up saving?
            if (!decline)
                boxes.answers.enqueue(Button::Ok); // "choose a folder", again
        }
        if (!decline)
            m_services->folderBrowser.answers.enqueue(folder);
        boxes.answers.enqueue(Button::Ok); // closing message

        QCOMPARE(EncDecMsg2::DecryptMessage(*w), Outcome::Done);
        QVERIFY(boxes.answers.isEmpty());
        QVERIFY(m_services->folderBrowser.answers.isEmpty());
        QCOMPARE(w->txbText->toPlainText(), QStringLiteral("Here are the notes."));
        // The user learns which file is to be saved before choosing where.
        QCOMPARE(boxes.shown.first().text, PT(65) + QLatin1Char('\n') + PT(433)
                     + QStringLiteral(" notes.bin, 300 bytes\n") + PT(66));
        if (decline) {
            QVERIFY(w->strFolderForAppendedFile.isEmpty());
            QVERIFY(w->txbFile[1]->text().isEmpty());
            QCOMPARE(w->lblAppendedFile->text(), PT(41));
            QCOMPARE(boxes.shown.last().text.section(QLatin1Char('\n'), 0, 0),
                     PT(67) + QLatin1Char(' ') + PT(74));
            QVERIFY(QDir(folder).isEmpty());
            return;
        }
        QCOMPARE(w->strFolderForAppendedFile, folder);
        QCOMPARE(testfiles::readFile(folder + QStringLiteral("/notes.bin")), fileData);
        QCOMPARE(w->txbFile[1]->text(), folder + QStringLiteral("/notes.bin"));
        QCOMPARE(m_services->folderBrowser.prompts.size(), cancelFirst ? 2 : 1);
    }

    // The chooser on its own: a cancelled browse forgets the folder but the
    // field keeps showing the one chosen before; encrypt mode asks nothing yet.
    void folderChooserKeepsTheField()
    {
        auto w = start();
        QVERIFY(w);
        w->optDecrypt->setChecked(true);
        w->txbFile[1]->setText(QStringLiteral("/srv/earlier"));
        w->strFolderForAppendedFile = QStringLiteral("/srv/earlier");

        w->cmdSpecifyFile_Click(1); // nothing queued: cancelled
        QVERIFY(w->strFolderForAppendedFile.isEmpty());
        QCOMPARE(w->txbFile[1]->text(), QStringLiteral("/srv/earlier"));

        m_services->folderBrowser.answers.enqueue(QStringLiteral("/srv/later"));
        w->cmdSpecifyFile_Click(1);
        QCOMPARE(w->strFolderForAppendedFile, QStringLiteral("/srv/later"));
        QCOMPARE(w->txbFile[1]->text(), QStringLiteral("/srv/later"));

        w->optEncrypt->setChecked(true);
        const QString output = w->txbFile[1]->text();
        w->cmdSpecifyFile_Click(1);
        QCOMPARE(m_services->folderBrowser.prompts.size(), 2);
        QCOMPARE(w->txbFile[1]->text(), output);
    }
};

QTEST_MAIN(TestFrmMainEngine)
#include "tst_frmMainEngine.moc"
