// A message as text for the mail body, in the window: the closing report of
// an encryption copies the armored form of the output file to the clipboard,
// and decrypt mode takes a message that arrives as text.

#include "MainWindowFixture.h"

#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"
#include "libs/filecipher/filecipher.h"
#include "support/TestFiles.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <sys/stat.h>
#include <unistd.h>

using platform::Button;

namespace {

const QString kKey = QStringLiteral("correct horse battery staple");

QString PT(int number)
{
    return Language::ProgramText(number);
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
        QCOMPARE(report.actions, (QStringList{PT(580), PT(560), PT(581)}));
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
};

QTEST_MAIN(TestFrmMainMailText)
#include "tst_frmMainMailText.moc"
