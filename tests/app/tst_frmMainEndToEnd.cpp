// The main job done in the window as a person does it: a key typed into
// the key dialog, a message typed into the text box, the output file chosen,
// encrypted; then decrypt mode, the received file chosen, decrypted, and
// the same message back, with its appended file restored into a chosen
// folder byte for byte. The window and sealpost-cli read each other's files.

#include "MainWindowFixture.h"

#include "libs/filecipher/filecipher.h"
#include "support/TestFiles.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

using platform::Button;

namespace {

// Types a message into the text box: letters as keys, line breaks as Return.
void TypeMessage(QPlainTextEdit *box, const QString &message)
{
    const QStringList lines = message.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Return);
        MainWindowFixture::typeText(box, lines[i]);
    }
}

} // namespace

class TestFrmMainEndToEnd : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

    // Encrypts `message` (with the file at `append`, if any) into `out`
    // through the window's controls.
    void encryptInWindow(frmMain &w, const QString &key, const QString &message,
                         const QString &append, const QString &out)
    {
        MainWindowFixture::enterKey(w, key);
        w.txbText->setFocus();
        TypeMessage(w.txbText, message);
        if (!append.isEmpty()) {
            f.services->fileDialog.answers.enqueue({append, QString()});
            QTest::mouseClick(w.cmdSpecifyFile[0], Qt::LeftButton);
            QCOMPARE(w.txbFile[0]->text(), append);
        } else {
            f.services->messageBox.answers.enqueue(Button::No); // append a file?
        }
        f.services->fileDialog.answers.enqueue({out, QString()});
        QTest::mouseClick(w.cmdSpecifyFile[1], Qt::LeftButton);
        QCOMPARE(w.txbFile[1]->text(), out);
        f.services->messageBox.answers.enqueue(Button::Ok); // the report
        QTest::mouseClick(w.cmdEncryptMessage, Qt::LeftButton);
        QVERIFY(f.services->messageBox.answers.isEmpty());
        QCOMPARE(f.services->messageBox.shown.last().title, w.cmdEncryptMessage->text());
    }

    // Decrypts `in` through the window's controls, saving an appended file
    // into `folder`.
    void decryptInWindow(frmMain &w, const QString &in, bool withFile, const QString &folder)
    {
        QTest::mouseClick(w.optDecrypt, Qt::LeftButton);
        QVERIFY(!w.blnEncrypt);
        f.services->fileDialog.answers.enqueue({in, QString()});
        QTest::mouseClick(w.cmdSpecifyFile[0], Qt::LeftButton);
        QCOMPARE(w.txbFile[0]->text(), in);
        if (withFile) {
            f.services->messageBox.answers.enqueue(Button::Ok); // "choose a folder"
            f.services->folderBrowser.answers.enqueue(folder);
        }
        f.services->messageBox.answers.enqueue(Button::Ok); // the closing message
        QTest::mouseClick(w.cmdDecryptMessage, Qt::LeftButton);
        QVERIFY(f.services->messageBox.answers.isEmpty());
        QCOMPARE(f.services->messageBox.shown.last().title, w.cmdDecryptMessage->text());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat")));
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { QVERIFY(f.tearDown()); }

    void mainJob_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("fileSize");
        QTest::newRow("English, message only")
            << 0 << QStringLiteral("correct horse battery staple")
            << QStringLiteral("Meet me at noon.\nBring the map.") << 0;
        QTest::newRow("German, message and file")
            << 1 << QStringLiteral("Grüße aus Köln, straße 12")
            << QStringLiteral("Anbei der Plan für Donnerstag.\n\nViele Grüße") << 70000;
        QTest::newRow("Cyrillic key, file")
            << 0 << QStringLiteral("Встреча в полдень у реки") << QStringLiteral("Привет!")
            << 1;
    }

    void mainJob()
    {
        QFETCH(int, language);
        QFETCH(QString, key);
        QFETCH(QString, message);
        QFETCH(int, fileSize);
        const bool withFile = fileSize > 0;
        const QByteArray fileData = testfiles::randomBytes(fileSize, 11);
        const QString append = withFile ? f.filePath(QStringLiteral("Plan.pdf")) : QString();
        if (withFile)
            QVERIFY(testfiles::writeFile(append, fileData));
        const QString out = f.filePath(QStringLiteral("message.zip"));
        const QString folder = f.filePath(QStringLiteral("received"));
        QVERIFY(QDir().mkpath(folder));

        auto w = f.start(language);
        QVERIFY(w);
        QCOMPARE(Language::intLanguage, language);
        encryptInWindow(*w, key, message, append, out);
        QVERIFY(testfiles::readFile(out).startsWith("PK\x03\x04"));
        QCOMPARE(w->txbQuickKey->text(), key);

        decryptInWindow(*w, out, withFile, folder);

        QCOMPARE(w->txbText->toPlainText(), message);
        QCOMPARE(w->txbQuickKey->text(), key);
        QCOMPARE(w->cmdDecryptMessage->isEnabled(), true);
        QVERIFY(!w->cmdEncryptMessage->isEnabled());
        if (withFile) {
            QCOMPARE(testfiles::readFile(folder + QStringLiteral("/plan.pdf")), fileData);
            QVERIFY(w->Frame1->isVisible());
            QCOMPARE(w->txbFile[1]->text(), folder + QStringLiteral("/plan.pdf"));
        } else {
            QVERIFY(QDir(folder).isEmpty());
            QVERIFY(w->Frame1->isHidden());
        }
    }

    // A file the window wrote opens with sealpost-cli, and the other way round.
    void windowAndCommandLineReadEachOther()
    {
        // The command line writes at the program's own key-derivation cost;
        // the window does the same here.
        QCOMPARE(filecipher_set_kdf_limits(0, 0), 0);
        const QString key = QStringLiteral("İstanbul straße Ärger 2026");
        const QString message = QStringLiteral("Zwei Wege, ein Schlüssel.");

        auto w = f.start();
        QVERIFY(w);
        const QString fromWindow = f.filePath(QStringLiteral("from-window.zip"));
        encryptInWindow(*w, key, message, QString(), fromWindow);
        int code = -1;
        QByteArray out;
        QCOMPARE(f.runCli({QStringLiteral("decrypt"), QStringLiteral("--in"), fromWindow},
                        QByteArray(), key, code, out),
                 QProcess::NormalExit);
        QCOMPARE(code, 0);
        QCOMPARE(QString::fromUtf8(out).trimmed(), message);

        const QString fromCli = f.filePath(QStringLiteral("from-cli.zip"));
        QCOMPARE(f.runCli({QStringLiteral("encrypt"), QStringLiteral("--out"), fromCli},
                        QStringLiteral("Und zurück.").toUtf8(), key, code, out),
                 QProcess::NormalExit);
        QCOMPARE(code, 0);
        auto reader = f.start();
        QVERIFY(reader);
        MainWindowFixture::enterKey(*reader, key);
        decryptInWindow(*reader, fromCli, false, QString());
        QCOMPARE(reader->txbText->toPlainText(), QStringLiteral("Und zurück."));
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }
};

QTEST_MAIN(TestFrmMainEndToEnd)
#include "tst_frmMainEndToEnd.moc"


