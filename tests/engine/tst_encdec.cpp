// Encryption and decryption end to end through the main-window interface:
// round trips, size limits, every failure with its message, the digest
// question, received file names and the work folder afterwards.

#include "TestWindow.h"
#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"
#include "files/FileProc.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"
#include "support/FakeServices.h"
#include "util/StrProc.h"
#include "support/MessageTestSupport.h"
#include "support/TestFiles.h"
#include "text/Language.h"
#include "util/Random.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace EncDecMsg2;
using platform::Button;
using platform::Buttons;
using platform::Icon;
using testfiles::randomBytes;
using testfiles::readFile;
using testfiles::writeFile;

// Registers the run's result type and the hook's operation type with Qt's meta-type system, so
// they can serve as data columns for QTest::addColumn and QFETCH in the table-driven tests below.
Q_DECLARE_METATYPE(EncDecMsg2::Outcome)
Q_DECLARE_METATYPE(FileProc::detail::Operation)

namespace {

// The key every helper encrypts and decrypts with unless a test sets its own; `decrypt` falls back
// to it only when the window's key is still empty.
const QString kKey = QStringLiteral("correct horse battery staple");
// Differs from kKey in its words, not only in case or spacing, so wrongKey can show a refusal that
// case and spaces alone would not cause.
const QString kOtherKey = QStringLiteral("incorrect donkey battery staple");

// Expected texts are built from the same program texts the engine shows, so every comparison
// follows whatever language Language::intLanguage selects; init resets that language to 0 before
// each test.
QString PT(int n)
{
    return Language::ProgramText(n);
}

} // namespace

// Qt Test case: each private slot is one test, run between init and cleanup. m_runtime and
// m_config live for the whole case, while m_files is a new temporary folder per test.
class TstEncDec : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test.
    void initTestCase();
    // Runs before each test and gives it an empty folder of its own.
    void init();
    // Runs after each test and fails that test if it left a work folder behind.
    void cleanup();

    // Each *_data slot fills a table of rows, and Qt Test then runs the slot of the same name once
    // per row.
    void roundTrip_data();
    void roundTrip();
    void textLengthLimit_data();
    void textLengthLimit();
    void encryptRefusals_data();
    void encryptRefusals();
    void offerToAppendAFile_data();
    void offerToAppendAFile();
    void freshRandomValuesForEveryEncryption();
    void randomnessFiguresLeaveOutTheFiller_data();
    void randomnessFiguresLeaveOutTheFiller();
    void replacesAnExistingOutputFile();
    void cipherFailureLeavesNoOutput();
    void plaintextStageWriteFailureNamesOutputFolder();
    void ciphertextWrittenOnceIntoTheOutput_data();
    void ciphertextWrittenOnceIntoTheOutput();
    void readOnlyWorkFolderSaysWhy();
    void unfinishedOutputThatStaysIsNamed();

    // From here the tests read messages back: damaged, wrongly keyed or crafted input, saving the
    // appended file, and runs broken off midway.
    void changedHeaderBytesStillDecrypt();
    void damagedInput_data();
    void damagedInput();
    void wrongKey();
    void brokenCompressedStage_data();
    void brokenCompressedStage();
    void noInputFile();
    void digestMismatch_data();
    void digestMismatch();
    void inconsistentContainer_data();
    void inconsistentContainer();
    void receivedNameStaysInFolder_data();
    void receivedNameStaysInFolder();
    void nameClashSavesUnderNewName();
    void folderQuestionAsksAgainThenSaves();
    void decliningToSave();
    void saveFailure();
    void longestNameDecrypts();
    void stagesOverwrittenBeforeTheyGo();
    void failureMidRun_data();
    void failureMidRun();
    void stopMidRun_data();
    void stopMidRun();
    void endlessInputIsReadOnlyAsFarAsTheLimit();
    void linkPlantedAfterClaimIsNotFollowed_data();
    void linkPlantedAfterClaimIsNotFollowed();
    void germanClosingMessages();

    // Messages passed on as Base64-style armored text instead of as the message file itself.
    void armoredRoundTrip_data();
    void armoredRoundTrip();
    void armoredRefusals_data();
    void armoredRefusals();

private:
    // Encrypts window.text (with the file in window.files[0], if any) to `out`.
    Outcome encrypt(TestWindow &window, fakes::FakeServices &services, const QString &out);
    // Encrypts `text`, with the file `attachment` when one is given, in a
    // fresh window to `out`.
    Outcome encryptTo(const QString &out, const QString &text,
                      const QString &attachment = QString());
    // Decrypts `in` in a fresh decrypt-mode window.
    Outcome decrypt(const QString &in, TestWindow &window, DecryptDetails *details = nullptr);
    // A message file around any container, sealed the way encryption seals.
    QByteArray seal(const QByteArray &container, const QString &key = kKey);
    // Lists the work folders the runs left in m_runtime; cleanup expects it to be empty.
    QStringList workFoldersLeft() const;

    // Handed to messagetest::prepare; workFoldersLeft looks here for temp_slp* entries, and
    // failureMidRun treats it as the work root.
    QTemporaryDir m_runtime;
    // Handed to messagetest::prepare together with m_runtime.
    QTemporaryDir m_config;
    // Owned by the case: created in init and deleted in cleanup, which also removes every file a
    // test wrote. It is null outside a test.
    QTemporaryDir *m_files = nullptr;
};

void TstEncDec::initTestCase()
{
    // If preparation fails, the whole case stops here instead of each test failing on its own.
    QVERIFY(messagetest::prepare(m_runtime, m_config));
    // Called once for the whole case, before any test runs.
    SetSizeLimits();
}

void TstEncDec::init()
{
    // A new folder per test, so names such as "out.zip" or "in.zip" never meet a file from an
    // earlier test.
    m_files = new QTemporaryDir;
    QVERIFY(m_files->isValid());
    // germanClosingMessages switches to language 1; resetting here keeps a failed check there from
    // leaving every later test in that language.
    Language::intLanguage = 0;
}

void TstEncDec::cleanup()
{
    // Checked before m_files goes, so the test that left a temp_slp* folder is the one reported as
    // failing.
    QCOMPARE(workFoldersLeft(), QStringList());
    delete m_files;
    m_files = nullptr;
}

QStringList TstEncDec::workFoldersLeft() const
{
    // The pattern matches files and folders alike. Hidden entries are listed too, so a leftover
    // that starts with a dot still counts.
    return QDir(m_runtime.path()).entryList({QStringLiteral("temp_slp*")},
                                            QDir::AllEntries | QDir::Hidden);
}

// Fills in the key and output path, then queues the message-box answers in the order the run asks.
// Answers are taken from the front of the queue, so their order must follow the order of the
// boxes.
Outcome TstEncDec::encrypt(TestWindow &window, fakes::FakeServices &services, const QString &out)
{
    window.key = kKey;
    window.files[1] = out;
    // With no file chosen, the run first asks whether to append one (see offerToAppendAFile); No
    // keeps it a text-only message.
    if (window.files[0].isEmpty())
        services.messageBox.answers.enqueue(Button::No); // no file to append
    services.messageBox.answers.enqueue(Button::Ok);     // the report
    // The caller reads window.statuses, window.text and the shown boxes afterwards, so this passes
    // the window by reference and returns only the outcome.
    return EncryptMessage(window);
}

// Uses its own fakes and window, so no queued answer or window state from another run can reach
// this one. This is why a test can call it in the middle of its own setup.
Outcome TstEncDec::encryptTo(const QString &out, const QString &text, const QString &attachment)
{
    fakes::FakeServices services;
    TestWindow window;
    window.text = text;
    window.files[0] = attachment;
    return encrypt(window, services, out);
}

Outcome TstEncDec::decrypt(const QString &in, TestWindow &window, DecryptDetails *details)
{
    // Puts the window in decrypt mode; EncryptMessage is never called on it here.
    window.encryptSelected = false;
    // Only an empty key is replaced, so wrongKey can set kOtherKey or the same key typed
    // differently before calling this.
    if (window.key.isEmpty())
        window.key = kKey;
    window.files[0] = in;
    // files[1] is where the run writes the path of the saved appended file, so it starts empty and
    // tests can tell that nothing was saved.
    window.files[1].clear();
    return DecryptMessage(window, details);
}

QByteArray TstEncDec::seal(const QByteArray &container, const QString &key)
{
    // Lets tests put a hand-built container (text, name, digest) inside a message file, so the
    // engine meets contents that EncryptMessage itself would never produce.
    return messagetest::seal(container, key, m_files->path());
}

// ---------------------------------------------------------------------------
// Encryption

void TstEncDec::roundTrip_data()
{
    // One row per message: its text, an optional file to append (name and size in bytes), and the
    // name that file is expected to be saved under.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("savedName");

    // Spaces at both ends are trimmed by encryption, and the line break inside is kept.
    QTest::newRow("text only") << QStringLiteral("  Hello,\nworld!  ") << QString() << 0
                               << QString();
    QTest::newRow("one character") << QStringLiteral("x") << QString() << 0 << QString();
    // Expects the saved name in lower case: "Report.PDF" comes back as "report.pdf", and
    // "ÄRGER.txt" below as "ärger.txt", non-ASCII letters included.
    QTest::newRow("text with a file") << QStringLiteral("See the report.")
                                      << QStringLiteral("Report.PDF") << 1000
                                      << QStringLiteral("report.pdf");
    QTest::newRow("accented name") << QStringLiteral("Grüße\r\naus Köln €")
                                   << QStringLiteral("ÄRGER.txt") << 10
                                   << QStringLiteral("ärger.txt");
    // The largest file accepted: 2,027,520 bytes. encryptRefusals shows that one byte more,
    // 2,027,521, is refused.
    QTest::newRow("largest text and file")
        << QString(61440, QLatin1Char('m')) << QStringLiteral("big.bin") << 2027520
        << QStringLiteral("big.bin");
    // A one-byte file with no extension, at the low end of file sizes; encryptRefusals shows that
    // an empty file is refused.
    QTest::newRow("one-byte file") << QStringLiteral("t") << QStringLiteral("one") << 1
                                   << QStringLiteral("one");
}

void TstEncDec::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, fileName);
    QFETCH(int, fileSize);
    QFETCH(QString, savedName);

    // Random bytes, so none of the appended file is likely to turn up in the output by chance and
    // trip the plaintext check below.
    const QByteArray fileData = randomBytes(fileSize);
    const QString out = m_files->filePath(QStringLiteral("message.zip"));
    // The text expected after encryption: only spaces are stripped from both ends, so a leading or
    // trailing line break stays.
    QString expectedText = text;
    while (expectedText.startsWith(QLatin1Char(' ')))
        expectedText.remove(0, 1);
    while (expectedText.endsWith(QLatin1Char(' ')))
        expectedText.chop(1);

    {
        fakes::FakeServices services;
        TestWindow window;
        window.text = text;
        if (!fileName.isEmpty()) {
            window.files[0] = m_files->filePath(fileName);
            QVERIFY(writeFile(window.files[0], fileData));
        }
        // `encrypt` queues No for the append question only when no file is set, so both kinds of
        // row answer every box.
        QCOMPARE(encrypt(window, services, out), Outcome::Done);
        QVERIFY(!services.messageBox.unexpected);
        const fakes::ShownBox &report = services.messageBox.shown.last();
        QCOMPARE(report.title, QStringLiteral("Encrypt-Title"));
        QCOMPARE(report.icon, Icon::None);
        // The report opens with PT(146) for text alone or PT(35) with a file, then a blank line
        // and PT(69) followed by a space.
        QVERIFY(report.text.startsWith((fileName.isEmpty() ? PT(146) : PT(35))
                                       + QStringLiteral("\n\n") + PT(69) + QLatin1Char(' ')));
        // The reminder not to send the key along closes the report.
        QVERIFY(report.text.endsWith(QStringLiteral(" KB ") + PT(93) + QLatin1Char('\n')
                                     + PT(70) + QLatin1Char('\n') + PT(71)));
        QCOMPARE(window.text, expectedText);
        // The run's status, and while its cipher call derives the key, that.
        QCOMPARE(window.statuses, (QStringList{WorkingStatus(84), WorkingStatus(DerivingKeyText),
                                               WorkingStatus(84)}));
        // The status is cleared once the run is over.
        QVERIFY(window.status.isEmpty());
        QCOMPARE(window.clearRMCalls, 1);

        // The size in the report is that of the whole file, header included.
        const QByteArray written = readFile(out);
        // The report gives the size in KB to two decimals in the current locale: a 2048-byte file
        // would show as "2.00".
        QVERIFY(report.text.contains(QLocale().toString(written.size() / 1024.0, 'f', 2)));
        // The first four bytes are a fixed signature.
        QCOMPARE(written.left(4), QByteArray("PK\x03\x04"));
        // The byte at offset 11 holds the clear header's length h. It must be 37 to 42, and the
        // 8-byte marker must start right at h; with h = 40 it fills bytes 40 to 47.
        const int h = static_cast<unsigned char>(written.at(11));
        QVERIFY(h >= 37 && h <= 42);
        QCOMPARE(written.mid(h, 8), QByteArray("SLPCIPH\x1a"));
        // No plaintext reaches the file.
        if (fileSize >= 16)
            QVERIFY(!written.contains(fileData.left(16)));
        if (expectedText.size() >= 16)
            QVERIFY(!written.contains(expectedText.toUtf8().left(16)));
    }

    fakes::FakeServices services;
    TestWindow window;
    // The folder starts empty, so for text-only rows QDir(folder).isEmpty() below shows that
    // nothing was saved.
    QDir(m_files->path()).mkdir(QStringLiteral("received"));
    const QString folder = m_files->filePath(QStringLiteral("received"));
    // The folder answer for the save question; text-only rows never ask for it (specifyFileCalls
    // stays empty).
    window.folderAnswers.enqueue(folder);
    // With a file the run first shows a box about choosing a folder, answered before the closing
    // message.
    if (!fileName.isEmpty())
        services.messageBox.answers.enqueue(Button::Ok); // "choose a folder"
    services.messageBox.answers.enqueue(Button::Ok);     // closing message
    DecryptDetails details;
    QCOMPARE(decrypt(out, window, &details), Outcome::Done);
    QVERIFY(!services.messageBox.unexpected);
    // The digest check passed; digestMismatch shows this flag cleared when it fails.
    QVERIFY(details.verified);
    // A CRLF line end in the encrypted text comes back as a single LF, as the "accented name" row
    // checks.
    QCOMPARE(window.text, QString(expectedText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const fakes::ShownBox &closing = services.messageBox.shown.last();
    QCOMPARE(closing.title, QStringLiteral("Decrypt-Title"));
    // PT(67) for text alone or PT(68) with a saved file, then PT(106) and PT(107). The quoted
    // 'Encrypt-Option' line ends this way in language 0 only; germanClosingMessages checks the
    // other language's ending.
    QCOMPARE(closing.text, (fileName.isEmpty() ? PT(67) : PT(68)) + QStringLiteral("\n\n")
                               + PT(106) + QLatin1Char('\n') + PT(107)
                               + QStringLiteral("\n'Encrypt-Option'."));
    if (fileName.isEmpty()) {
        QVERIFY(window.specifyFileCalls.isEmpty());
        QVERIFY(details.fileName.isEmpty());
        QVERIFY(QDir(folder).isEmpty());
    } else {
        // Saved directly in the chosen folder under savedName; the same path is reported in
        // window.files[1] and in details.savedPath.
        const QString saved = folder + QLatin1Char('/') + savedName;
        QCOMPARE(window.files[1], saved);
        QCOMPARE(details.savedPath, saved);
        QCOMPARE(readFile(saved), fileData);
        // After a save the window shows PT(37) with a colon as the label, shows the lower row,
        // hides the second button and enables the second file field.
        QCOMPARE(window.labelCaption, PT(37) + QLatin1Char(':'));
        QVERIFY(window.labelVisible && window.lowerRowVisible);
        QVERIFY(!window.secondButtonVisible);
        QVERIFY(window.fileEnabled[1]);
        // The question names the file and its size.
        QCOMPARE(services.messageBox.shown.first().text,
                 PT(65) + QLatin1Char('\n') + PT(433) + QLatin1Char(' ') + details.fileName + QStringLiteral(", ")
                     + StrProc::FormatBytesAndKb(static_cast<qint32>(fileData.size()), false)
                     + QLatin1Char('\n') + PT(66));
    }
}

// The text's limit counts UTF-8 bytes, with a line break counted as two. 99,999 bytes pass and
// 100,000 do not.
void TstEncDec::textLengthLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("99,999 bytes") << QString(99999, QLatin1Char('a')) << true;
    QTest::newRow("100,000 bytes") << QString(100000, QLatin1Char('a')) << false;
    // 33,333 euro signs of three bytes each: 99,999 bytes.
    QTest::newRow("99,999 bytes of euro signs") << QString(33333, QChar(0x20AC)) << true;
    // One ASCII letter more makes 100,000 bytes.
    QTest::newRow("one more byte") << QString(33333, QChar(0x20AC)) + QLatin1Char('a') << false;
    // Line breaks are stored as two bytes.
    QTest::newRow("line breaks count twice")
        << QString(49999, QLatin1Char('\n')) + QLatin1Char('a') + QLatin1Char('b') << false;
}

void TstEncDec::textLengthLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    fakes::FakeServices services;
    TestWindow window;
    window.text = text;
    const QString out = m_files->filePath(QStringLiteral("long.zip"));
    // An accepted text is also read back, to show that a text at the limit returns whole.
    if (accepted) {
        QCOMPARE(encrypt(window, services, out), Outcome::Done);
        TestWindow reader;
        services.messageBox.answers.enqueue(Button::Ok);
        QCOMPARE(decrypt(out, reader), Outcome::Done);
        QCOMPARE(reader.text, text);
        return;
    }
    // Set up by hand rather than through `encrypt`, which would also queue the report's answer;
    // here only the refusal's single box may appear.
    window.key = kKey;
    window.files[1] = out;
    services.messageBox.answers.enqueue(Button::Ok);
    QCOMPARE(EncryptMessage(window), Outcome::Refused);
    QCOMPARE(services.messageBox.shown.size(), 1);
    QCOMPARE(services.messageBox.shown[0].text, PT(407));
    QCOMPARE(services.messageBox.shown[0].icon, Icon::Exclamation);
    // statusShown stays 0: the run never reached the stage where a status is shown.
    QCOMPARE(window.statusShown, 0); // refused before the run starts
    // A refused run does not create the output file.
    QVERIFY(!QFileInfo::exists(out));
}

void TstEncDec::encryptRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("output");
    // Empty means no file to append; the other values pick how the file is made in the test.
    QTest::addColumn<QString>("append"); // "missing", "too large", "empty", or empty
    QTest::addColumn<QString>("message");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<Outcome>("outcome");

    // A text of spaces only counts as empty once trimmed and gets the same refusal as no text.
    QTest::newRow("only spaces") << QStringLiteral("     ") << QStringLiteral("out.zip") << QString()
                                 << PT(120) << Icon::None << Outcome::Refused;
    QTest::newRow("empty") << QString() << QStringLiteral("out.zip") << QString() << PT(120)
                           << Icon::None << Outcome::Refused;
    QTest::newRow("no output file") << QStringLiteral("text") << QString() << QString() << PT(374)
                                    << Icon::None << Outcome::Refused;
    // A missing file gives FileError, while every other refusal here gives Refused.
    QTest::newRow("file to append missing")
        << QStringLiteral("text") << QStringLiteral("out.zip") << QStringLiteral("missing")
        << PT(47) + QLatin1Char('\n') << Icon::Exclamation << Outcome::FileError;
    // 2,027,521 bytes is one over the limit. The message names the limit as 2,027,520 bytes, and
    // 2,027,520 / 1024 = 1,980 KB.
    QTest::newRow("file to append too large")
        << QStringLiteral("text") << QStringLiteral("out.zip") << QStringLiteral("too large")
        << PT(405) + QLatin1Char('\n') + PT(406) + QStringLiteral(" 2,027,520 bytes (1,980 KB).")
        << Icon::Exclamation << Outcome::Refused;
    // A zero-byte file is refused rather than sent as an empty attachment.
    QTest::newRow("file to append empty")
        << QStringLiteral("text") << QStringLiteral("out.zip") << QStringLiteral("empty")
        << PT(50) + QLatin1Char('\n') << Icon::Exclamation << Outcome::Refused;
}

void TstEncDec::encryptRefusals()
{
    QFETCH(QString, text);
    QFETCH(QString, output);
    QFETCH(QString, append);
    QFETCH(QString, message);
    QFETCH(Icon, icon);
    QFETCH(Outcome, outcome);

    // US English, so the thousands separators in "2,027,520" match. The locale is reset right
    // after the run, before any check that could end the test early, so it never stays set.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    fakes::FakeServices services;
    TestWindow window;
    window.text = text;
    window.key = kKey;
    // An empty column means no output path at all, which the "no output file" row needs.
    window.files[1] = output.isEmpty() ? QString() : m_files->filePath(output);
    if (append == QLatin1String("missing")) {
        window.files[0] = m_files->filePath(QStringLiteral("no such file"));
    } else if (append == QLatin1String("too large")) {
        window.files[0] = m_files->filePath(QStringLiteral("large.bin"));
        // One byte over the largest file that roundTrip sends.
        QVERIFY(writeFile(window.files[0], QByteArray(2027521, 'x')));
    } else if (append == QLatin1String("empty")) {
        window.files[0] = m_files->filePath(QStringLiteral("empty.bin"));
        QVERIFY(writeFile(window.files[0], QByteArray()));
    }
    // One answer, for the box the run shows.
    services.messageBox.answers.enqueue(Button::Ok);
    QCOMPARE(EncryptMessage(window), outcome);
    QLocale::setDefault(QLocale::c());

    const fakes::ShownBox &box = services.messageBox.shown.last();
    // startsWith because several messages carry more after the expected start; QVERIFY2 prints the
    // whole text on failure.
    QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.title, QStringLiteral("Encrypt-Title"));
    // Even a refused run leaves the window's text trimmed.
    QCOMPARE(window.text, text.trimmed());
    // The randomness button stays off after any refusal.
    QVERIFY(!window.randomnessButton);
    if (!output.isEmpty())
        QVERIFY(!QFileInfo::exists(m_files->filePath(output)));
}

// The append question answered No; answered Yes with a file chosen; and answered Yes with the file
// chooser giving nothing.
void TstEncDec::offerToAppendAFile_data()
{
    QTest::addColumn<Button>("answer");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<bool>("appended");
    QTest::newRow("declined") << Button::No << true << false;
    QTest::newRow("accepted and chosen") << Button::Yes << true << true;
    QTest::newRow("accepted, chooser cancelled") << Button::Yes << false << false;
}

void TstEncDec::offerToAppendAFile()
{
    QFETCH(Button, answer);
    QFETCH(bool, chooseFile);
    QFETCH(bool, appended);
    fakes::FakeServices services;
    TestWindow window;
    window.text = QStringLiteral("message");
    window.key = kKey;
    const QString out = m_files->filePath(QStringLiteral("out.zip"));
    window.files[1] = out;
    // fileToAppend is what the window hands back when asked for a file. Left empty, it stands for
    // a cancelled chooser.
    if (chooseFile) {
        window.fileToAppend = m_files->filePath(QStringLiteral("chosen.txt"));
        QVERIFY(writeFile(window.fileToAppend, "chosen content"));
    }
    // First the answer to the append question, then the report's Ok.
    services.messageBox.answers.enqueue(answer);
    services.messageBox.answers.enqueue(Button::Ok);
    QCOMPARE(EncryptMessage(window), Outcome::Done);

    const fakes::ShownBox &question = services.messageBox.shown.first();
    // The question is PT(137) and PT(139) on two lines, with Yes and No buttons and No as the
    // default.
    QCOMPARE(question.text, PT(137) + QLatin1Char('\n') + PT(139));
    QCOMPARE(question.buttons, Buttons::YesNo);
    QCOMPARE(question.defaultButton, Button::No);
    // The file chooser is asked for field 0 once, and only after Yes.
    QCOMPARE(window.specifyFileCalls, answer == Button::Yes ? QList<int>{0} : QList<int>{});
    // The report starts with PT(35) only when a file actually went in.
    QVERIFY(services.messageBox.shown.last().text.startsWith(appended ? PT(35) : PT(146)));

    fakes::FakeServices readServices;
    TestWindow reader;
    // The folder for the save question, used only when a file was appended.
    reader.folderAnswers.enqueue(m_files->path());
    if (appended)
        readServices.messageBox.answers.enqueue(Button::Ok);
    readServices.messageBox.answers.enqueue(Button::Ok);
    DecryptDetails details;
    QCOMPARE(decrypt(out, reader, &details), Outcome::Done);
    // A text-only message carries no file name.
    QCOMPARE(details.fileName, appended ? QStringLiteral("chosen.txt") : QString());
    if (appended)
        QCOMPARE(readFile(details.savedPath), QByteArray("chosen content"));
}

void TstEncDec::freshRandomValuesForEveryEncryption()
{
    // The same text and key twice: the decoy header and the filler are drawn
    // afresh, so neither the clear header nor the size repeats.
    QList<QByteArray> files;
    // A set, so three runs of equal size collapse into one entry.
    QSet<qsizetype> sizes;
    for (int i = 0; i < 3; ++i) {
        const QString out = m_files->filePath(QStringLiteral("same%1.zip").arg(i));
        QCOMPARE(encryptTo(out, QStringLiteral("Meet at noon.")), Outcome::Done);
        files << readFile(out);
        sizes << files.last().size();
    }
    // At least two of the three sizes differ: the filler length is drawn each time, not fixed by
    // the text.
    QVERIFY(sizes.size() > 1);
    for (int i = 1; i < files.size(); ++i) {
        const int h0 = static_cast<unsigned char>(files[0].at(11));
        const int hi = static_cast<unsigned char>(files[i].at(11));
        // Each clear header, the bytes before its own h, differs from the first file's.
        QVERIFY(files[0].left(h0) != files[i].left(hi));
    }
}

void TstEncDec::randomnessFiguresLeaveOutTheFiller_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::newRow("without a file") << false;
    QTest::newRow("with a file") << true;
}

// Checks which bytes the two randomness figures are taken over.
void TstEncDec::randomnessFiguresLeaveOutTheFiller()
{
    QFETCH(bool, withFile);
    const QString text = QStringLiteral("A message long enough to be measured on its own, "
                                        "without any filler behind it.");
    const QByteArray fileData = randomBytes(5000);
    fakes::FakeServices services;
    // Records the bytes handed over for each column, so they can be compared byte for byte.
    RecordingView view;
    TestWindow window;
    window.view = &view;
    window.text = text;
    if (withFile) {
        window.files[0] = m_files->filePath(QStringLiteral("data.bin"));
        QVERIFY(writeFile(window.files[0], fileData));
    }
    const QString out = m_files->filePath(QStringLiteral("measured.zip"));
    QCOMPARE(encrypt(window, services, out), Outcome::Done);

    // The plaintext column covers the fields before the filler, or the
    // appended file's bytes; never the filler or the digest.
    QByteArray expected = ContainerHead(text.toUtf8(), withFile ? "data.bin" : "");
    if (withFile)
        expected += fileData;
    // Column 0 got data at all, and it is exactly those fields plus the file bytes.
    QVERIFY(view.plottedAny[0]);
    QCOMPARE(view.plotted[0], expected);
    // The ciphertext column is the file as it is sent, header included.
    QVERIFY(view.plottedAny[1]);
    QCOMPARE(view.plotted[1], readFile(out));
    // The view's title ends with the output path.
    QVERIFY(view.title.endsWith(out));
    // Both measures, plaintext and ciphertext, are above zero after the run.
    QVERIFY(dblRandomnessMeasure[0] > 0 && dblRandomnessMeasure[1] > 0);
    // The randomness button is enabled once the run has succeeded.
    QVERIFY(window.randomnessButton);
}

void TstEncDec::replacesAnExistingOutputFile()
{
    // The encrypt command asks before an existing output file is replaced;
    // once asked, the file is replaced whole.
    const QString out = m_files->filePath(QStringLiteral("existing.zip"));
    // 300,000 bytes, far more than the new message, so any leftover of the old file would show as
    // runs of 'o'.
    QVERIFY(writeFile(out, QByteArray(300000, 'o')));
    QCOMPARE(encryptTo(out, QStringLiteral("replacement")), Outcome::Done);
    // No run of 64 'o' bytes is left: the old file was not just overwritten from the start.
    QVERIFY(!readFile(out).contains(QByteArray(64, 'o')));
    fakes::FakeServices readServices;
    readServices.messageBox.answers.enqueue(Button::Ok);
    TestWindow reader;
    QCOMPARE(decrypt(out, reader), Outcome::Done);
    QCOMPARE(reader.text, QStringLiteral("replacement"));
}

void TstEncDec::cipherFailureLeavesNoOutput()
{
    fakes::FakeServices services;
    TestWindow window;
    window.text = QStringLiteral("message");
    // A folder that does not exist, so the output cannot be made.
    const QString out = m_files->filePath(QStringLiteral("no folder/out.zip"));
    QCOMPARE(encrypt(window, services, out), Outcome::Failed);
    // This failure shows PT(32), the same warning as the "enciphering fails" row of failureMidRun,
    // with the outcome Failed rather than FileError.
    QCOMPARE(services.messageBox.shown.last().text, PT(32));
    QCOMPARE(services.messageBox.shown.last().icon, Icon::Exclamation);
    QVERIFY(!QFileInfo::exists(out));
    // No randomness figures are offered after a failed run.
    QVERIFY(!window.randomnessButton);
}

void TstEncDec::plaintextStageWriteFailureNamesOutputFolder()
{
    // A file-size limit below the plaintext stage makes its write fail; the
    // message names the folder of the output file the user chose, not the
    // private work folder.
    fakes::FakeServices services;
    TestWindow window;
    // 5000 characters, well over the 1024-byte file-size limit set below.
    window.text = QString(5000, QLatin1Char('m'));
    const QString out = m_files->filePath(QStringLiteral("chosen/out.zip"));
    QVERIFY(QDir(m_files->path()).mkdir(QStringLiteral("chosen")));
    window.key = kKey;
    window.files[1] = out;
    // No to the append question, then Ok to the warning.
    services.messageBox.answers << Button::No << Button::Ok;
    Outcome outcome = Outcome::Done;
    {
        // The limit is in force only inside this block and is lifted before the checks. active()
        // confirms it took effect, since otherwise the test would prove nothing.
        const testfiles::FileSizeLimit limit(1024);
        QVERIFY(limit.active());
        outcome = EncryptMessage(window);
    }

    QCOMPARE(outcome, Outcome::FileError);
    // The warning is PT(19) followed by the folder the user chose for out.zip.
    QCOMPARE(services.messageBox.shown.last().text,
             PT(19) + QLatin1Char(' ') + m_files->filePath(QStringLiteral("chosen")));
    QCOMPARE(services.messageBox.shown.last().icon, Icon::Exclamation);
    QVERIFY(!QFileInfo::exists(out));
}

namespace {

// The work folder a run is naming its first stage in, turned read-only by the
// fault hook right before the name is looked for.
QString &readOnlyFolder()
{
    // A static, because the hook is a plain function pointer with no captures and the test must
    // read which folder it changed.
    static QString folder;
    return folder;
}

// Always returns 0, so no operation fails through the hook; only the folder's permissions change.
int makeWorkFolderReadOnly(FileProc::detail::Operation operation, const QString &path)
{
    // Acts only on the first request for a new temporary name, and its path is taken as the folder
    // being named in.
    if (operation == FileProc::detail::Operation::NewTempName && readOnlyFolder().isEmpty()) {
        readOnlyFolder() = path;
        // Read and search rights for the owner without write, so names can be looked up but no
        // file can be created.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    return 0;
}

} // namespace

void TstEncDec::readOnlyWorkFolderSaysWhy()
{
    // A work folder in which no file can be made: the warning tells what
    // failed and, on its own line, why.
    if (::geteuid() == 0)
        QSKIP("permission checks do not apply to the superuser");
    fakes::FakeServices services;
    TestWindow window;
    window.text = QStringLiteral("message");
    const QString out = m_files->filePath(QStringLiteral("out.zip"));
    // Cleared so the hook acts on this run; it acts only while this is empty.
    readOnlyFolder().clear();
    FileProc::detail::SetFaultFunction(&makeWorkFolderReadOnly);
    const Outcome outcome = encrypt(window, services, out);
    // Removed right after the run, so no later run has folders made read-only.
    FileProc::detail::SetFaultFunction(nullptr);
    const QString folder = readOnlyFolder();
    QVERIFY(!folder.isEmpty());
    // Write permission is given back so RemoveWorkFolder can clear the folder before cleanup
    // checks that none is left.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner));
    RemoveWorkFolder();

    QCOMPARE(outcome, Outcome::FileError);
    const fakes::ShownBox &warning = services.messageBox.shown.last();
    QCOMPARE(warning.icon, Icon::Exclamation);
    // The warning is PT(22), then on its own line the attempt count 99 and the path of the name
    // tried on that attempt, temp99.plt in the work folder.
    const QString expected = PT(22) + QStringLiteral("\nOn 99th attempt, ")
                             + QDir(folder).filePath(QStringLiteral("temp99.plt"))
                             + QStringLiteral(" was not creatable.");
    QCOMPARE(warning.text, expected);
    QVERIFY(!QFileInfo::exists(out));
}

namespace {

bool isOutputFile(const QString &path)
{
    // Matches an "out.zip" in any folder, so it takes in the chosen output file and nothing the
    // run names itself.
    return path.endsWith(QStringLiteral("/out.zip"));
}

int failWritingTheOutput(FileProc::detail::Operation operation, const QString &path)
{
    // Every write to the output fails with ENOSPC, and all other operations go ahead.
    return operation == FileProc::detail::Operation::Write && isOutputFile(path) ? ENOSPC : 0;
}

int keepTheOutput(const char *path)
{
    // Unlinking the output is refused with EACCES, so the empty file stays; every other path is
    // really unlinked, so the stages still go.
    if (isOutputFile(QFile::decodeName(path))) {
        errno = EACCES;
        return -1;
    }
    return ::unlink(path);
}

} // namespace

void TstEncDec::unfinishedOutputThatStaysIsNamed()
{
    // The message file cannot be written and the empty file left under its
    // name cannot be removed: the warning does not let the user take that
    // file for a message, and names it.
    fakes::FakeServices services;
    TestWindow window;
    window.text = QStringLiteral("message");
    const QString out = m_files->filePath(QStringLiteral("out.zip"));
    FileProc::detail::SetFaultFunction(&failWritingTheOutput);
    FileProc::detail::SetUnlinkFunction(&keepTheOutput);
    const Outcome outcome = encrypt(window, services, out);
    FileProc::detail::SetUnlinkFunction(nullptr);
    FileProc::detail::SetFaultFunction(nullptr);

    QCOMPARE(outcome, Outcome::FileError);
    // PT(86) with the output's folder, then PT(520), then the full path of the file left behind.
    QCOMPARE(services.messageBox.shown.last().text,
             PT(86) + QLatin1Char(' ') + m_files->path() + QLatin1Char('\n') + PT(520)
                 + QLatin1Char('\n') + out);
    // The unfinished file is still there, as the hook made sure.
    QVERIFY(QFileInfo::exists(out));
}

// ---------------------------------------------------------------------------
// Decryption

// The ciphertext is written once, straight into the output: by name, or
// through the descriptor of a file the caller claimed (what the command line
// does). Either way the run claims two temporary names, the plaintext and the
// compressed stage, each with its 100 ms wait; the file is one message whose
// header describes the ciphertext behind it, whatever the held file had in
// it and wherever its position was.
void TstEncDec::ciphertextWrittenOnceIntoTheOutput_data()
{
    // Whether the run gets an open descriptor instead of only the name, and what that file already
    // holds.
    QTest::addColumn<bool>("throughDescriptor");
    QTest::addColumn<QByteArray>("heldBefore");
    QTest::newRow("by name") << false << QByteArray();
    QTest::newRow("through a descriptor") << true << QByteArray();
    // 5000 old bytes, with the file position left after them, before the descriptor is handed
    // over.
    QTest::newRow("through a descriptor past old bytes") << true << QByteArray(5000, 'o');
}

void TstEncDec::ciphertextWrittenOnceIntoTheOutput()
{
    QFETCH(bool, throughDescriptor);
    QFETCH(QByteArray, heldBefore);

    const QString out = m_files->filePath(QStringLiteral("held.zip"));
    const QByteArray fileData = randomBytes(200000);
    const QString attachment = m_files->filePath(QStringLiteral("data.bin"));
    QVERIFY(writeFile(attachment, fileData));
    int descriptor = -1;
    if (throughDescriptor) {
        // O_EXCL creates the file fresh, so the test knows exactly what it held; 0600 leaves it to
        // the owner alone.
        descriptor = ::open(QFile::encodeName(out).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(descriptor >= 0);
        // Writes the old bytes and so moves the position to their end.
        QCOMPARE(::write(descriptor, heldBefore.constData(), size_t(heldBefore.size())),
                 ssize_t(heldBefore.size()));
    }
    {
        fakes::FakeServices services;
        TestWindow window;
        window.text = QStringLiteral("held open");
        window.key = kKey;
        window.files[0] = attachment;
        window.files[1] = out;
        services.messageBox.answers.enqueue(Button::Ok);
        // -1 for the "by name" row, where the run opens the output itself.
        const Outcome outcome = EncryptMessage(window, descriptor);
        // Closed before the first check, so a failing check does not leave it open.
        if (descriptor >= 0)
            ::close(descriptor);
        QCOMPARE(outcome, Outcome::Done);
        // Exactly two waits of 100 ms, one for each temporary name claimed.
        QCOMPARE(services.sleep.calls, (QList<int>{100, 100}));
        // The report gives the size of the file as written.
        QVERIFY(services.messageBox.shown.last().text.contains(
            QLocale().toString(QFileInfo(out).size() / 1024.0, 'f', 2)));
    }

    const QByteArray written = readFile(out);
    // The first 64 old bytes are gone from the output; rows with no old bytes pass trivially.
    QVERIFY(!written.contains(heldBefore.left(64)) || heldBefore.isEmpty());
    const int h = static_cast<unsigned char>(written.at(HeaderLengthOffset));
    QVERIFY(h >= 37 && h <= 42);
    QCOMPARE(written.mid(h, 8), QByteArray("SLPCIPH\x1a"));
    // The header's sizes follow the ciphertext's length, header left out:
    // uncompressed 105 % to 115 % of it, compressed 40 % to 75 % of that.
    const auto field = [&](int at) {
        return qint64(quint8(written[at])) | qint64(quint8(written[at + 1])) << 8
               | qint64(quint8(written[at + 2])) << 16 | qint64(quint8(written[at + 3])) << 24;
    };
    // The ciphertext length is the file's size without its clear header.
    const qint64 cipherLength = written.size() - h;
    const qint64 uncompressed = field(22);
    // With a ciphertext of 200,000 bytes, the uncompressed size at offset 22 must lie between
    // 210,000 and 230,001. The +1 allows for integer rounding.
    QVERIFY2(uncompressed >= cipherLength * 105 / 100 && uncompressed <= cipherLength * 115 / 100 + 1,
             qPrintable(QStringLiteral("%1 for %2").arg(uncompressed).arg(cipherLength)));
    // The compressed size at offset 18 must be 40 % to 75 % of that figure; for 220,000 that is
    // 88,000 to 165,001.
    QVERIFY(field(18) >= uncompressed * 40 / 100 && field(18) <= uncompressed * 75 / 100 + 1);

    fakes::FakeServices services;
    // Two Oks: the box about choosing a folder, then the closing message.
    services.messageBox.answers << Button::Ok << Button::Ok;
    TestWindow reader;
    const QString folder = m_files->filePath(QStringLiteral("received"));
    QVERIFY(QDir().mkpath(folder));
    reader.folderAnswers.enqueue(folder);
    DecryptDetails details;
    QCOMPARE(decrypt(out, reader, &details), Outcome::Done);
    QCOMPARE(reader.text, QStringLiteral("held open"));
    QCOMPARE(readFile(details.savedPath), fileData);
}

void TstEncDec::changedHeaderBytesStillDecrypt()
{
    const QString out = m_files->filePath(QStringLiteral("header.zip"));
    QCOMPARE(encryptTo(out, QStringLiteral("header test")), Outcome::Done);
    const QByteArray original = readFile(out);
    const int h = static_cast<unsigned char>(original.at(11));
    const QString changedPath = m_files->filePath(QStringLiteral("changed.zip"));
    // Each byte of the clear header is changed in its own copy, and every copy must still decrypt
    // to the same text.
    for (int offset = 0; offset < h; ++offset) {
        // Offset 11 holds h itself; changing it makes a file that is no message (the "byte11" row
        // of damagedInput).
        if (offset == 11)
            continue;
        QByteArray changed = original;
        // XOR with 0x5A always changes the byte, whatever its value.
        changed[offset] = char(changed.at(offset) ^ 0x5A);
        QVERIFY(writeFile(changedPath, changed));
        fakes::FakeServices services;
        services.messageBox.answers.enqueue(Button::Ok);
        TestWindow window;
        QCOMPARE(decrypt(changedPath, window), Outcome::Done);
        QCOMPARE(window.text, QStringLiteral("header test"));
    }
}

void TstEncDec::damagedInput_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message");
    // Whether the file is told at once, without the key, to be no message.
    QTest::addColumn<bool>("noMessage");
    // The damaged-file warning: PT(148) and PT(151) on two lines.
    const QString damaged = PT(148) + QLatin1Char('\n') + PT(151);
    // A single bit flipped at h + 300, inside the ciphertext.
    QTest::newRow("flipped ciphertext bit") << "flip" << Outcome::BadMessage << damaged << false;
    QTest::newRow("truncated") << "truncate" << Outcome::BadMessage << damaged << false;
    QTest::newRow("trailing bytes") << "append" << Outcome::BadMessage << damaged << false;
    QTest::newRow("foreign file") << "foreign" << Outcome::BadMessage << damaged << true;
    // Byte 11 set to 40, or to 41 when h is already 40, so it always differs from the real header
    // length.
    QTest::newRow("wrong header length byte") << "byte11" << Outcome::BadMessage << damaged << true;
    QTest::newRow("ends within its header") << "header only" << Outcome::BadMessage << PT(408) << true;
    QTest::newRow("under 12 bytes") << "tiny" << Outcome::BadMessage << PT(408) << true;
    QTest::newRow("empty") << "empty" << Outcome::BadMessage << PT(408) << true;
    // Over the size limit, yet not flagged by ReceivedFileIsNoMessage; decryption then refuses it
    // with PT(408).
    QTest::newRow("far too large") << "huge" << Outcome::BadMessage << PT(408) << false;
}

void TstEncDec::damagedInput()
{
    QFETCH(QString, damage);
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);
    QFETCH(bool, noMessage);

    const QString out = m_files->filePath(QStringLiteral("good.zip"));
    QCOMPARE(encryptTo(out, QStringLiteral("secret text")), Outcome::Done);
    // The intact file passes the quick check, so any change in that check's answer comes from the
    // damage alone.
    QVERIFY(!ReceivedFileIsNoMessage(out));
    QByteArray bytes = readFile(out);
    const int h = static_cast<unsigned char>(bytes.at(11));
    if (damage == QLatin1String("flip"))
        bytes[h + 300] = char(bytes.at(h + 300) ^ 0x01);
    else if (damage == QLatin1String("truncate"))
        bytes.chop(100);
    else if (damage == QLatin1String("append"))
        bytes += "more";
    else if (damage == QLatin1String("foreign"))
        bytes = QByteArray("This is an ordinary text file, not a message.\n").repeated(20);
    else if (damage == QLatin1String("byte11"))
        bytes[11] = char(h == 40 ? 41 : 40);
    else if (damage == QLatin1String("header only"))
        bytes = bytes.left(h);
    else if (damage == QLatin1String("tiny"))
        bytes = bytes.left(11);
    else if (damage == QLatin1String("empty"))
        bytes.clear();
    else if (damage == QLatin1String("huge"))
        bytes += QByteArray(MaxMessageFileSize, 'z');
    const QString input = m_files->filePath(QStringLiteral("input.zip"));
    QVERIFY(writeFile(input, bytes));
    // The quick check, which needs no key, agrees with the row's noMessage column.
    QCOMPARE(ReceivedFileIsNoMessage(input), noMessage);

    fakes::FakeServices services;
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    QCOMPARE(decrypt(input, window), outcome);
    // Exactly one box: the warning, and no report or question after it.
    QCOMPARE(services.messageBox.shown.size(), 1);
    QCOMPARE(services.messageBox.shown[0].text, message);
    QCOMPARE(services.messageBox.shown[0].icon, Icon::Exclamation);
    QCOMPARE(services.messageBox.shown[0].title, QStringLiteral("Decrypt-Title"));
    QVERIFY(window.text.isEmpty());
}

void TstEncDec::wrongKey()
{
    const QString out = m_files->filePath(QStringLiteral("keyed.zip"));
    QCOMPARE(encryptTo(out, QStringLiteral("for the right key only")), Outcome::Done);
    fakes::FakeServices services;
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    window.key = kOtherKey;
    QCOMPARE(decrypt(out, window), Outcome::WrongKey);
    QCOMPARE(services.messageBox.shown.size(), 1);
    QCOMPARE(services.messageBox.shown[0].text,
             PT(148) + QLatin1Char('\n') + PT(153) + QLatin1Char('\n') + PT(154));
    QVERIFY(window.text.isEmpty());

    // Case and spaces do not matter: the same key typed differently opens it.
    fakes::FakeServices again;
    again.messageBox.answers.enqueue(Button::Ok);
    TestWindow other;
    // The same letters in upper case with the spaces moved still open the message made with kKey.
    other.key = QStringLiteral("CORRECTHORSE BATTERYSTAPLE");
    QCOMPARE(decrypt(out, other), Outcome::Done);
    QCOMPARE(other.text, QStringLiteral("for the right key only"));
}

// A message that deciphers under the right key but whose compressed stage
// is not a complete stream: decompression refuses it and nothing is shown.
void TstEncDec::brokenCompressedStage_data()
{
    QTest::addColumn<QByteArray>("stage");
    // Text that was never compressed, enciphered as the compressed stage.
    QTest::newRow("not compressed at all")
        << QByteArray("this was never compressed, only enciphered").repeated(20);
    // A valid frame header announcing 131,591 bytes, cut after its first block.
    QTest::newRow("stream cut short")
        << QByteArray::fromHex("28b52ffd04585400001000000100fbff39c002");
}

void TstEncDec::brokenCompressedStage()
{
    QFETCH(QByteArray, stage);
    // Builds a message whose compressed stage is `stage`, enciphered under kKey, to reach the
    // decompression step directly.
    const QByteArray sealed = messagetest::sealStage(stage, kKey, m_files->path(), false);
    QVERIFY(!sealed.isEmpty());
    const QString in = m_files->filePath(QStringLiteral("broken.zip"));
    QVERIFY(testfiles::writeFile(in, sealed));
    fakes::FakeServices services;
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    QCOMPARE(decrypt(in, window), Outcome::BadMessage);
    QCOMPARE(services.messageBox.shown.size(), 1);
    // The compression-failure text with an exclamation icon; the window shows nothing of the
    // message.
    QCOMPARE(services.messageBox.shown[0].text, PT(CompressionFailedText));
    QCOMPARE(services.messageBox.shown[0].icon, Icon::Exclamation);
    QVERIFY(window.text.isEmpty());
}

void TstEncDec::noInputFile()
{
    fakes::FakeServices services;
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    // No input path: the run is Refused with PT(138) and no icon.
    QCOMPARE(decrypt(QString(), window), Outcome::Refused);
    QCOMPARE(services.messageBox.shown[0].text, PT(138));
    QCOMPARE(services.messageBox.shown[0].icon, Icon::None);
    // Checked here as well as in cleanup: refusing a missing input creates no work folder.
    QVERIFY(workFoldersLeft().isEmpty());
}

void TstEncDec::digestMismatch_data()
{
    QTest::addColumn<Button>("answer");
    QTest::newRow("show anyway") << Button::Yes;
    QTest::newRow("do not show") << Button::No;
}

void TstEncDec::digestMismatch()
{
    QFETCH(Button, answer);
    // A valid head plus 20,000 filler bytes.
    const QByteArray body = ContainerHead("unverified text", "") + QByteArray(20000, 'f');
    // The last byte of the container, part of the stored digest, is swapped between 'A' and 'B',
    // so it always differs and the digest no longer matches.
    QByteArray container = WithDigest(body);
    container[container.size() - 1] = container.at(container.size() - 1) == 'A' ? 'B' : 'A';
    const QString input = m_files->filePath(QStringLiteral("mismatch.zip"));
    QVERIFY(writeFile(input, seal(container)));

    fakes::FakeServices services;
    services.messageBox.answers.enqueue(answer);
    if (answer == Button::Yes)
        services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    DecryptDetails details;
    // Set beforehand, so the check below shows the run clearing it.
    details.verified = true;
    const Outcome outcome = decrypt(input, window, &details);
    QVERIFY(!details.verified);
    const fakes::ShownBox &question = services.messageBox.shown.first();
    // The question is PT(21), PT(55) and PT(56), with Yes and No buttons, an exclamation icon and
    // Yes as the default.
    QCOMPARE(question.text, PT(21) + QLatin1Char('\n') + PT(55) + QLatin1Char('\n') + PT(56));
    QCOMPARE(question.buttons, Buttons::YesNo);
    QCOMPARE(question.icon, Icon::Exclamation);
    QCOMPARE(question.defaultButton, Button::Yes);
    // Yes shows the text anyway with outcome Done. No returns Unverified, shows nothing after the
    // question and leaves the window empty.
    if (answer == Button::Yes) {
        QCOMPARE(outcome, Outcome::Done);
        QCOMPARE(window.text, QStringLiteral("unverified text"));
    } else {
        QCOMPARE(outcome, Outcome::Unverified);
        QCOMPARE(services.messageBox.shown.size(), 1);
        QVERIFY(window.text.isEmpty());
    }
}

void TstEncDec::inconsistentContainer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("digestMatches");
    // The row names say what each body breaks: "99999short" announces far more text than follows,
    // and "00002hi999name" announces a name longer than what follows it.
    QTest::newRow("text length past the end") << QByteArray("99999short") << true;
    QTest::newRow("name length past the end") << QByteArray("00002hi999name") << true;
    QTest::newRow("no name length") << QByteArray("00002hi") << true;
    // The digest is made not to match, the text is shown anyway, and the container then turns out
    // inconsistent.
    QTest::newRow("shown anyway, then inconsistent") << QByteArray("50000abc") << false;
    // Instead of an empty body, a bare 10-byte container is sealed, shorter than a digest.
    QTest::newRow("shorter than a digest") << QByteArray() << true;
}

void TstEncDec::inconsistentContainer()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, digestMatches);
    QByteArray container = body.isEmpty() ? QByteArray("0123456789") : WithDigest(body);
    // The last 32 bytes, where WithDigest put the digest, become ASCII zeros.
    if (!digestMatches)
        container.replace(container.size() - 32, 32, QByteArray(32, '0'));
    const QString input = m_files->filePath(QStringLiteral("inconsistent.zip"));
    QVERIFY(writeFile(input, seal(container)));

    fakes::FakeServices services;
    // Yes to the digest question, before the warning's Ok.
    if (!digestMatches)
        services.messageBox.answers.enqueue(Button::Yes);
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    QCOMPARE(decrypt(input, window), Outcome::BadMessage);
    // Whatever the fault, the last box is PT(408) and no text is shown.
    QCOMPARE(services.messageBox.shown.last().text, PT(408));
    QVERIFY(window.text.isEmpty());
}

void TstEncDec::receivedNameStaysInFolder_data()
{
    QTest::addColumn<QByteArray>("storedName");
    QTest::addColumn<QString>("savedName");
    // Parts of a path are dropped, keeping only the last component. ".." and names with control
    // characters fall back to "appended-file", a leading dot is removed, and the direction
    // override becomes '_'.
    QTest::newRow("climbing up") << QByteArray("../../evil") << QStringLiteral("evil");
    QTest::newRow("both separators") << QByteArray("a/b\\c.txt") << QStringLiteral("c.txt");
    QTest::newRow("dot dot") << QByteArray("..") << QStringLiteral("appended-file");
    QTest::newRow("absolute path") << QByteArray("/tmp/x") << QStringLiteral("x");
    QTest::newRow("control characters") << QByteArray("a\x1b[2Jb") << QStringLiteral("appended-file");
    QTest::newRow("hidden name") << QByteArray(".bashrc") << QStringLiteral("bashrc");
    QTest::newRow("direction override") << QStringLiteral("invoice\u202Efdp.exe").toUtf8()
                                        << QStringLiteral("invoice_fdp.exe");
    // Longer than the 255 bytes a file system takes: cut, keeping the extension.
    QTest::newRow("300-byte name") << QByteArray(296, 'n') + ".txt"
                                   << QString(244, QLatin1Char('n')) + QStringLiteral(".txt");
}

void TstEncDec::receivedNameStaysInFolder()
{
    QFETCH(QByteArray, storedName);
    QFETCH(QString, savedName);
    const QByteArray container = WithDigest(ContainerHead("crafted", storedName) + "payload");
    const QString input = m_files->filePath(QStringLiteral("crafted.zip"));
    QVERIFY(writeFile(input, seal(container)));

    QDir top(m_files->path());
    // Two levels deep, so "../../evil", if it were followed, would land in the test's own folder,
    // which `before` covers.
    QVERIFY(top.mkpath(QStringLiteral("a/b/chosen")));
    const QString folder = m_files->filePath(QStringLiteral("a/b/chosen"));
    // The listing the top folder must still match after the run.
    const QStringList before = top.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    fakes::FakeServices services;
    services.messageBox.answers.enqueue(Button::Ok);
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    window.folderAnswers.enqueue(folder);
    DecryptDetails details;
    // The saved file is the owner's alone, whatever the usual umask allows.
    const mode_t previousMask = ::umask(022);
    const Outcome outcome = decrypt(input, window, &details);
    ::umask(previousMask);
    QCOMPARE(outcome, Outcome::Done);
    QCOMPARE(details.savedPath, folder + QLatin1Char('/') + savedName);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{savedName});
    QCOMPARE(readFile(details.savedPath), QByteArray("payload"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(details.savedPath).constData(), &st), 0);
    // Only the permission bits are compared: 0600, where umask 022 alone would allow 0644.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    // Nothing new appeared in the top folder, and nothing in "a" either, whatever the stored name.
    QCOMPARE(top.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(QDir(m_files->filePath(QStringLiteral("a"))).entryList(QDir::Files), QStringList());
}

void TstEncDec::nameClashSavesUnderNewName()
{
    const QString out = m_files->filePath(QStringLiteral("clash.zip"));
    const QString original = m_files->filePath(QStringLiteral("report.pdf"));
    // The sender's file is named report.pdf and holds "new content".
    QVERIFY(writeFile(original, "new content"));
    QCOMPARE(encryptTo(out, QStringLiteral("report attached"), original), Outcome::Done);
    // The recipient's folder already holds a report.pdf and a report (2).pdf.
    QDir(m_files->path()).mkdir(QStringLiteral("inbox"));
    const QString inbox = m_files->filePath(QStringLiteral("inbox"));
    // report.pdf and report (2).pdf are both taken, so the received file must go to report
    // (3).pdf.
    QVERIFY(writeFile(inbox + QStringLiteral("/report.pdf"), "old one"));
    QVERIFY(writeFile(inbox + QStringLiteral("/report (2).pdf"), "old two"));

    fakes::FakeServices services;
    services.messageBox.answers.enqueue(Button::Ok);
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    window.folderAnswers.enqueue(inbox);
    QCOMPARE(decrypt(out, window), Outcome::Done);
    // Neither existing file is touched, and the new one gets the first free number.
    QCOMPARE(window.files[1], inbox + QStringLiteral("/report (3).pdf"));
    QCOMPARE(readFile(window.files[1]), QByteArray("new content"));
    QCOMPARE(readFile(inbox + QStringLiteral("/report.pdf")), QByteArray("old one"));
    QCOMPARE(readFile(inbox + QStringLiteral("/report (2).pdf")), QByteArray("old two"));
}

void TstEncDec::folderQuestionAsksAgainThenSaves()
{
    const QByteArray container = WithDigest(ContainerHead("msg", "f.txt") + "file");
    const QString input = m_files->filePath(QStringLiteral("in.zip"));
    QVERIFY(writeFile(input, seal(container)));

    fakes::FakeServices services;
    // Ok to the folder box, No to the question that follows the cancelled chooser, Ok to the
    // folder box shown again, and Ok to the closing message.
    services.messageBox.answers << Button::Ok << Button::No << Button::Ok << Button::Ok;
    TestWindow window;
    // The first chooser answer is empty, like a cancel, and the second is the test folder.
    window.folderAnswers << QString() << m_files->path();
    QCOMPARE(decrypt(input, window), Outcome::Done);
    // The chooser was asked twice, both times for field 1.
    QCOMPARE(window.specifyFileCalls, (QList<int>{1, 1}));
    const auto &shown = services.messageBox.shown;
    QCOMPARE(shown.size(), 4);
    // The size of "file" is shown as "4 bytes".
    QCOMPARE(shown[0].text, PT(65) + QStringLiteral("\n") + PT(433) + QStringLiteral(" f.txt, 4 bytes\n")
                                + PT(66));
    // After the empty answer the run asks PT(73), with Yes and No buttons and No as the default;
    // No leads back to the folder box.
    QCOMPARE(shown[1].text, PT(73));
    QCOMPARE(shown[1].buttons, Buttons::YesNo);
    QCOMPARE(shown[1].defaultButton, Button::No);
    QCOMPARE(shown[2].text, shown[0].text);
    QVERIFY(shown[3].text.startsWith(PT(68) + QStringLiteral("\n\n")));
    QCOMPARE(window.files[1], m_files->path() + QStringLiteral("/f.txt"));
}

void TstEncDec::decliningToSave()
{
    const QByteArray container = WithDigest(ContainerHead("msg", "f.txt") + "file");
    const QString input = m_files->filePath(QStringLiteral("in.zip"));
    QVERIFY(writeFile(input, seal(container)));

    fakes::FakeServices services;
    // No folder is queued for the chooser, and the Yes goes to the question that follows it, which
    // ends without saving.
    services.messageBox.answers << Button::Ok << Button::Yes << Button::Ok;
    TestWindow window;
    DecryptDetails details;
    QCOMPARE(decrypt(input, window, &details), Outcome::Done);
    QCOMPARE(window.text, QStringLiteral("msg"));
    // The label becomes PT(41), and files[1] stays empty, though details still name the file.
    QCOMPARE(window.labelCaption, PT(41));
    QVERIFY(window.files[1].isEmpty());
    QCOMPARE(details.fileName, QStringLiteral("f.txt"));
    QVERIFY(details.savedPath.isEmpty());
    // The closing message starts with PT(67) and PT(74) rather than PT(68).
    QVERIFY(services.messageBox.shown.last().text.startsWith(PT(67) + QLatin1Char(' ') + PT(74)
                                                             + QStringLiteral("\n\n")));
    // Only the input is in the folder: nothing was saved there.
    QCOMPARE(QDir(m_files->path()).entryList(QDir::Files), QStringList{QStringLiteral("in.zip")});
}

void TstEncDec::saveFailure()
{
    const QByteArray container = WithDigest(ContainerHead("msg", "f.txt") + "file");
    const QString input = m_files->filePath(QStringLiteral("in.zip"));
    QVERIFY(writeFile(input, seal(container)));
    // A folder that was never created.
    const QString missing = m_files->filePath(QStringLiteral("gone"));

    fakes::FakeServices services;
    services.messageBox.answers << Button::Ok << Button::Ok;
    TestWindow window;
    window.folderAnswers << missing;
    QCOMPARE(decrypt(input, window), Outcome::FileError);
    // Two boxes, the folder box and the failure; no closing message follows.
    QCOMPARE(services.messageBox.shown.size(), 2); // no closing message
    // PT(31) followed by the folder that could not be written to.
    QCOMPARE(services.messageBox.shown[1].text, PT(31) + QLatin1Char(' ') + missing);
    QCOMPARE(services.messageBox.shown[1].icon, Icon::Exclamation);
    // The label becomes PT(43), yet the text of the message stays shown.
    QCOMPARE(window.labelCaption, PT(43));
    QVERIFY(window.files[1].isEmpty());
    QCOMPARE(window.text, QStringLiteral("msg"));
}

void TstEncDec::longestNameDecrypts()
{
    // A 990-character name fits the container; the recipient, who declines
    // to save the file, is shown the name as it would be saved.
    const QByteArray name = QByteArray(986, 'n') + ".txt";
    const QByteArray container = WithDigest(ContainerHead("long name", name) + "data");
    const QString input = m_files->filePath(QStringLiteral("in.zip"));
    QVERIFY(writeFile(input, seal(container)));
    fakes::FakeServices services;
    // Ok, then Yes to decline saving, then the closing Ok.
    services.messageBox.answers << Button::Ok << Button::Yes << Button::Ok;
    TestWindow window;
    DecryptDetails details;
    QCOMPARE(decrypt(input, window, &details), Outcome::Done);
    // The shown name is cut the same way as the 300-byte row of receivedNameStaysInFolder: 244 'n'
    // plus ".txt".
    QCOMPARE(details.fileName, QString(244, QLatin1Char('n')) + QStringLiteral(".txt"));
}

void TstEncDec::germanClosingMessages()
{
    // From here PT, like the engine, gives language-1 texts.
    Language::intLanguage = 1;
    const QString out = m_files->filePath(QStringLiteral("de.zip"));
    fakes::FakeServices services;
    TestWindow window;
    window.text = QStringLiteral("Hallo");
    QCOMPARE(encrypt(window, services, out), Outcome::Done);
    // The report still ends with PT(70) and PT(71), now in language 1.
    QVERIFY(services.messageBox.shown.last().text.endsWith(PT(70) + QLatin1Char('\n') + PT(71)));

    fakes::FakeServices readServices;
    readServices.messageBox.answers.enqueue(Button::Ok);
    TestWindow reader;
    QCOMPARE(decrypt(out, reader), Outcome::Done);
    // The closing message's last line ends in "klicken." in language 1, rather than with the
    // period of language 0.
    QVERIFY(readServices.messageBox.shown.last().text.endsWith(
        QStringLiteral("\n'Encrypt-Option' klicken.")));
    // Also reset by init; done here too so later checks within this test would read language 0.
    Language::intLanguage = 0;
}

namespace {

// What each file held at the moment it was unlinked: whether the marker of
// the test's message was still in it.
QList<QPair<QString, bool>> &unlinked()
{
    // Static, because the unlink hook is a plain function pointer; each test that installs the
    // hook clears the list first.
    static QList<QPair<QString, bool>> list;
    return list;
}

// Put into both the text and the appended file, so any stage holding the message holds this
// marker.
const QByteArray kStageMarker = "stage-marker-7f3a9c";

int recordingUnlink(const char *path)
{
    QFile file(QFile::decodeName(path));
    // A file that cannot be opened is recorded as not holding the marker.
    const bool held = file.open(QIODevice::ReadOnly) && file.readAll().contains(kStageMarker);
    unlinked().append({QFile::decodeName(path), held});
    // Returns the real unlink's result, so the run sees the same success or failure as without the
    // hook.
    return ::unlink(path);
}

} // namespace

// Every stage that held plaintext is overwritten before its name goes: at
// the moment of the unlink, no file of the work folder still holds the
// message, whether encrypting or decrypting.
void TstEncDec::stagesOverwrittenBeforeTheyGo()
{
    const QString attachment = m_files->filePath(QStringLiteral("notes.txt"));
    // The marker ten times in the appended file.
    QVERIFY(testfiles::writeFile(attachment, kStageMarker.repeated(10)));
    const QString out = m_files->filePath(QStringLiteral("staged.zip"));
    unlinked().clear();
    FileProc::detail::SetUnlinkFunction(&recordingUnlink);
    // Both runs go through the hook, so the stages of encryption and of decryption are both
    // recorded.
    const Outcome encrypted =
        encryptTo(out, QString::fromLatin1(kStageMarker) + QStringLiteral(" in the text"), attachment);
    TestWindow window;
    // The folder is queued first but created before decryption starts.
    window.folderAnswers.enqueue(m_files->filePath(QStringLiteral("saved")));
    QDir().mkpath(m_files->filePath(QStringLiteral("saved")));
    fakes::FakeServices services;
    services.messageBox.answers << Button::Ok << Button::Ok << Button::Ok;
    const Outcome decrypted = decrypt(out, window);
    FileProc::detail::SetUnlinkFunction(nullptr);
    QCOMPARE(encrypted, Outcome::Done);
    QCOMPARE(decrypted, Outcome::Done);

    int stages = 0;
    // Only unlinks of paths within a temp_slp work folder count as stages.
    for (const auto &[path, held] : unlinked()) {
        if (!path.contains(QStringLiteral("temp_slp")))
            continue;
        ++stages;
        QVERIFY2(!held, qPrintable(path));
    }
    // At least three stages over the two runs, so an empty or missed list cannot pass.
    QVERIFY2(stages >= 3, qPrintable(QString::number(stages)));
}

namespace {

using FileProc::detail::Operation;

// The fault hook of failureMidRun: fails the n-th call of one kind in a run
// and, before each call about a file under the work root, gives that file a
// second name outside it, so that what its blocks hold once the run is over
// can still be read.
struct MidRunFault {
    // The kind of operation to fail; other kinds always go ahead.
    Operation operation = Operation::Read;
    int call = 0;  // 1: the first call of that kind; 0: none fails
    int value = 0; // what the failing call fails with
    // How many calls of that kind have come so far.
    int seen = 0;
    // Set once the chosen call has failed, so the test knows the run reached it.
    bool fired = false;
    // With a trailing '/', so the prefix test matches only paths inside the root, not a sibling
    // whose name starts the same.
    QString workRoot;
    // Where the second names are made, numbered 0, 1, 2, … in the order of `linked`.
    QString linkFolder;
    QString workFolder; // as handed to the first new temporary name
    // The work-root files given a second name already, each linked once.
    QStringList linked;
};

MidRunFault &midRunFault()
{
    // A static shared by the hook and the tests. failureMidRun and stopMidRun reset it before each
    // run.
    static MidRunFault fault;
    return fault;
}

int failChosenCall(Operation operation, const QString &path)
{
    MidRunFault &f = midRunFault();
    // The first path handed to a new-name request is kept, cleaned, as the work folder that <work>
    // stands for.
    if (operation == Operation::NewTempName && f.workFolder.isEmpty())
        f.workFolder = QDir::cleanPath(path);
    // A hard link shares the file's data, so whatever the run leaves in the file can still be read
    // under the second name after the run unlinks the first.
    if (path.startsWith(f.workRoot) && QFileInfo(path).isFile() && !f.linked.contains(path)) {
        // The first file linked becomes "links/0", the second "links/1".
        const QString second = f.linkFolder + QLatin1Char('/') + QString::number(f.linked.size());
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0)
            f.linked << path;
    }
    // Only calls of the chosen kind are counted. With call 2 for NewTempName, the first new name
    // goes ahead and the second fails; with call 0 the count never matches and nothing fails.
    if (operation != f.operation || ++f.seen != f.call)
        return 0;
    f.fired = true;
    // The operation fails with this value: an error number or a library code, as the row gives.
    return f.value;
}

// Whether the bytes left under a second name still give the message away:
// as they are, or, for a compressed stage, once decompressed.
bool givesTheMessageAway(const QString &path, const QString &scratch)
{
    const QByteArray left = readFile(path);
    // The marker in the raw bytes is enough to tell.
    if (left.contains(kStageMarker))
        return true;
    // An empty file holds nothing, and without compression buffers nothing can be decompressed, so
    // both cases count as giving nothing away.
    if (left.isEmpty() || !FileProc::AllocateCompressionBuffers())
        return false;
    // Decompresses into `scratch`, looks for the marker there, and removes the scratch file again.
    const bool unpacked = FileProc::DecompressFile(path, scratch, 0) == PACKLIB_OK;
    FileProc::DeallocateCompressionBuffers();
    const bool found = unpacked && readFile(scratch).contains(kStageMarker);
    QFile::remove(scratch);
    return found;
}

} // namespace

// One operation fails in the middle of a run: the warning names what failed
// (and the folder where the text asks for one), the run ends with the
// matching outcome, no output is left or reported as written, and no stage
// under the work root, nor the blocks it had, still holds the message.
void TstEncDec::failureMidRun_data()
{
    // "descriptor" and "read-only descriptor" encrypt into a file the test holds open, the second
    // opened for reading only.
    QTest::addColumn<QString>("run"); // "encrypt", "descriptor", "read-only descriptor", "decrypt"
    QTest::addColumn<Operation>("operation");
    // 1 for the first call of that kind, 2 for the second, 0 when none is failed.
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("fault");
    // <out>: the output file's folder; <in>: the received file's; <work>:
    // the work folder; <error>:
    // the description of the error number in "fault".
    QTest::addColumn<QString>("message");
    QTest::addColumn<Outcome>("outcome");

    const QString nl = QStringLiteral("\n");
    // The warning shared by the three rows where deciphering fails on a file.
    const QString ciphering = PT(148) + nl + PT(150);

    // Encryption's first new name is the plaintext stage and its second the compressed stage, so
    // call 1 and call 2 of NewTempName fail them in turn.
    QTest::newRow("encrypt: plaintext stage not named")
        << "encrypt" << Operation::NewTempName << 1 << int(ENOSPC)
        << PT(22) + nl + QStringLiteral("<error>") << Outcome::FileError;
    QTest::newRow("encrypt: plaintext stage not written")
        << "encrypt" << Operation::Write << 1 << int(ENOSPC) << PT(19) + QStringLiteral(" <out>")
        << Outcome::FileError;
    QTest::newRow("encrypt: compressed stage not named")
        << "encrypt" << Operation::NewTempName << 2 << int(EMFILE)
        << PT(23) + nl + QStringLiteral("<error>") << Outcome::FileError;
    // For the buffer rows any non-zero value means the allocation fails.
    QTest::newRow("encrypt: no compression buffers")
        << "encrypt" << Operation::CompressionBuffers << 1 << 1 << PT(62) << Outcome::Failed;
    QTest::newRow("encrypt: compressed stage not written")
        << "encrypt" << Operation::Compress << 1 << int(PACKLIB_TARGET_UNWRITABLE)
        << PT(CompressionFailedText) << Outcome::FileError;
    QTest::newRow("encrypt: compression fails")
        << "encrypt" << Operation::Compress << 1 << int(PACKLIB_COMPRESS_FAILED)
        << PT(CompressionFailedText) << Outcome::Failed;
    QTest::newRow("encrypt: no cipher buffers")
        << "encrypt" << Operation::CipherBuffers << 1 << 1 << PT(33) << Outcome::Failed;
    QTest::newRow("encrypt: enciphering fails")
        << "encrypt" << Operation::Encipher << 1 << int(FILECIPHER_TARGET_UNWRITABLE) << PT(32)
        << Outcome::Failed;
    // The second write of an encryption run is rewriting the output with its header.
    QTest::newRow("encrypt: output not rewritten with its header")
        << "encrypt" << Operation::Write << 2 << int(ENOSPC) << PT(86) + QStringLiteral(" <out>")
        << Outcome::FileError;
    QTest::newRow("descriptor: enciphering fails")
        << "descriptor" << Operation::Encipher << 1 << int(FILECIPHER_TARGET_UNWRITABLE)
        << PT(32) << Outcome::Failed;
    // Nothing is failed by the hook. Writing through a descriptor opened for reading fails on its
    // own, and that gives PT(32) with Failed.
    QTest::newRow("descriptor: ciphertext not written through it")
        << "read-only descriptor" << Operation::Write << 0 << 0 << PT(32) << Outcome::Failed;

    // In decryption the new names come in this order: received stage, deciphered stage,
    // decompressed stage. The first read is the message and the second is reading the decompressed
    // stage back.
    QTest::newRow("decrypt: no cipher buffers")
        << "decrypt" << Operation::CipherBuffers << 1 << 1 << PT(34) << Outcome::Failed;
    QTest::newRow("decrypt: received stage not named")
        << "decrypt" << Operation::NewTempName << 1 << int(EMFILE)
        << PT(87) + nl + QStringLiteral("<error>") << Outcome::FileError;
    QTest::newRow("decrypt: message not read")
        << "decrypt" << Operation::Read << 1 << int(EIO)
        << PT(87) + QStringLiteral(" <in>:") + nl + QStringLiteral("<error>")
        << Outcome::FileError;
    QTest::newRow("decrypt: received stage not written")
        << "decrypt" << Operation::Write << 1 << int(ENOSPC)
        << PT(86) + QStringLiteral(" <work>:") + nl + QStringLiteral("<error>")
        << Outcome::FileError;
    QTest::newRow("decrypt: deciphered stage not named")
        << "decrypt" << Operation::NewTempName << 2 << int(EMFILE)
        << PT(22) + nl + QStringLiteral("<error>") << Outcome::FileError;
    QTest::newRow("decrypt: received stage unreadable")
        << "decrypt" << Operation::Decipher << 1 << int(FILECIPHER_SOURCE_UNREADABLE) << ciphering
        << Outcome::FileError;
    QTest::newRow("decrypt: received stage read error")
        << "decrypt" << Operation::Decipher << 1 << int(FILECIPHER_READ_ERROR) << ciphering
        << Outcome::FileError;
    QTest::newRow("decrypt: deciphered stage not written")
        << "decrypt" << Operation::Decipher << 1 << int(FILECIPHER_TARGET_UNWRITABLE) << ciphering
        << Outcome::FileError;
    // A failed key derivation gives Failed, while the three file faults before it give FileError.
    QTest::newRow("decrypt: key derivation fails")
        << "decrypt" << Operation::Decipher << 1 << int(FILECIPHER_KDF_FAILED)
        << PT(148) + nl + PT(152) << Outcome::Failed;
    QTest::newRow("decrypt: no compression buffers")
        << "decrypt" << Operation::CompressionBuffers << 1 << 1 << PT(63) << Outcome::Failed;
    QTest::newRow("decrypt: decompressed stage not named")
        << "decrypt" << Operation::NewTempName << 3 << int(EMFILE)
        << PT(23) + nl + QStringLiteral("<error>") << Outcome::FileError;
    QTest::newRow("decrypt: decompressed stage not written")
        << "decrypt" << Operation::Decompress << 1 << int(PACKLIB_TARGET_UNWRITABLE)
        << PT(CompressionFailedText) << Outcome::FileError;
    QTest::newRow("decrypt: decompressed stage not read back")
        << "decrypt" << Operation::Read << 2 << int(EIO)
        << PT(20) + QStringLiteral(" <work>:") + nl + QStringLiteral("<error>")
        << Outcome::FileError;
}

void TstEncDec::failureMidRun()
{
    QFETCH(QString, run);
    QFETCH(Operation, operation);
    QFETCH(int, call);
    QFETCH(int, fault);
    QFETCH(QString, message);
    QFETCH(Outcome, outcome);

    const bool decrypting = run == QLatin1String("decrypt");
    const QString text = QString::fromLatin1(kStageMarker) + QStringLiteral(" in a message");
    const QString chosen = m_files->filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    const QString out = chosen + QStringLiteral("/out.zip");
    const QString input = m_files->filePath(QStringLiteral("in.zip"));
    // The input is made before any hook is set, so the fault hits only the run under test.
    if (decrypting)
        QCOMPARE(encryptTo(input, text), Outcome::Done);
    const QString links = m_files->filePath(QStringLiteral("links"));
    QVERIFY(QDir().mkpath(links));

    MidRunFault &f = midRunFault();
    // Every field is reset, since the static would otherwise carry the last row's count and links.
    f = MidRunFault();
    f.operation = operation;
    f.call = call;
    f.value = fault;
    f.workRoot = m_runtime.path() + QLatin1Char('/');
    f.linkFolder = links;
    // Cleared, since recordingUnlink is installed again for this run.
    unlinked().clear();

    fakes::FakeServices services;
    TestWindow window;
    DecryptDetails details;
    int descriptor = -1;
    // A fresh, empty file opened for reading and writing.
    if (run == QLatin1String("descriptor"))
        descriptor = ::open(QFile::encodeName(out).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    else if (run == QLatin1String("read-only descriptor"))
        descriptor = QFile(out).open(QIODevice::WriteOnly)
                         ? ::open(QFile::encodeName(out).constData(), O_RDONLY | O_CLOEXEC)
                         : -1;
    if (run.contains(QLatin1String("descriptor")))
        QVERIFY(descriptor >= 0);

    // Both hooks are set just before the run and removed right after it, before any check.
    FileProc::detail::SetUnlinkFunction(&recordingUnlink);
    FileProc::detail::SetFaultFunction(&failChosenCall);
    Outcome result = Outcome::Done;
    if (decrypting) {
        // Only the warning is answered: a failed decryption run asks nothing.
        services.messageBox.answers.enqueue(Button::Ok);
        result = decrypt(input, window, &details);
    } else {
        window.text = text;
        window.key = kKey;
        window.files[1] = out;
        // No to the append question, then Ok to the warning.
        services.messageBox.answers << Button::No << Button::Ok;
        result = EncryptMessage(window, descriptor);
    }
    FileProc::detail::SetFaultFunction(nullptr);
    FileProc::detail::SetUnlinkFunction(nullptr);
    if (descriptor >= 0)
        ::close(descriptor);

    // Rows with call 0 fail without the hook, so only the others must have reached their call.
    if (call > 0)
        QVERIFY2(f.fired, "the run never came to the call that was to fail");
    // Placeholders filled in. <error> takes the description of the row's fault number, and only
    // rows that carry an error number use it.
    message.replace(QStringLiteral("<out>"), chosen)
        .replace(QStringLiteral("<in>"), m_files->path())
        .replace(QStringLiteral("<work>"), f.workFolder)
        .replace(QStringLiteral("<error>"), QString::fromLocal8Bit(std::strerror(fault)));
    QCOMPARE(result, outcome);
    QVERIFY(!services.messageBox.unexpected);
    const fakes::ShownBox &warning = services.messageBox.shown.last();
    QCOMPARE(warning.text, message);
    QCOMPARE(warning.icon, Icon::Exclamation);
    QCOMPARE(warning.buttons, Buttons::Ok);

    // The window is left as after any failed run.
    if (decrypting) {
        // Decryption shows just the warning; encryption shows the append question and then the
        // warning.
        QCOMPARE(services.messageBox.shown.size(), 1);
        QCOMPARE(warning.title, QStringLiteral("Decrypt-Title"));
        QVERIFY(window.text.isEmpty());
        QVERIFY(!window.lowerRowVisible);
        // Nothing of the message is reported, not the name and not a verified digest.
        QVERIFY(details.fileName.isEmpty() && details.savedPath.isEmpty());
        QVERIFY(!details.verified);
    } else {
        QCOMPARE(services.messageBox.shown.size(), 2);
        QCOMPARE(warning.title, QStringLiteral("Encrypt-Title"));
        QCOMPARE(window.text, text);
        QVERIFY(!window.randomnessButton);
    }

    // No output: none at the chosen name, and a file the caller holds open
    // is left as empty as it was handed over.
    if (run.contains(QLatin1String("descriptor")))
        QCOMPARE(QFileInfo(out).size(), 0);
    else
        QVERIFY2(!QFileInfo::exists(out), "a failed run left an output file");
    // The chosen folder holds the held file for descriptor runs and nothing at all otherwise.
    QCOMPARE(QDir(chosen).entryList(QDir::Files), run.contains(QLatin1String("descriptor"))
                                                      ? QStringList{QStringLiteral("out.zip")}
                                                      : QStringList());

    // Nothing of the message is left in the work root, under a name or in
    // the blocks of a stage.
    QCOMPARE(workFoldersLeft(), QStringList());
    // No stage unlinked under the work root still held the marker.
    for (const auto &[path, held] : unlinked()) {
        if (path.startsWith(f.workRoot))
            QVERIFY2(!held, qPrintable(path));
    }
    const QString scratch = m_files->filePath(QStringLiteral("unpacked"));
    // Every second name is checked, both raw and decompressed, for what the stage's blocks held at
    // the end.
    for (int i = 0; i < f.linked.size(); ++i)
        QVERIFY2(!givesTheMessageAway(links + QLatin1Char('/') + QString::number(i), scratch),
                 qPrintable(f.linked.at(i)));
}

// The user quits in the middle of a run, during one of its slow calls or
// one of its waits: the run stops at the step's end without a word more,
// leaves no output file, no work folder and nothing of the message in any
// stage it made, and shows nothing of what it had decrypted.
void TstEncDec::stopMidRun_data()
{
    QTest::addColumn<QString>("run");   // "encrypt" or "decrypt"
    QTest::addColumn<int>("slowCall");  // the slow call during which the user quits; 0: none
    QTest::addColumn<int>("wait");      // the wait during which the user quits; 0: none
    QTest::addColumn<QStringList>("statuses"); // what the key field said, in order

    // The status texts the key field may show: encrypting, decrypting and deriving the key.
    const QString encrypting = WorkingStatus(84);
    const QString decrypting = WorkingStatus(85);
    const QString deriving = WorkingStatus(DerivingKeyText);
    // Encryption's waits: the first after the plaintext stage is named, the second after the
    // compressed stage.
    QTest::newRow("encrypt: wait after the plaintext stage's name")
        << "encrypt" << 0 << 1 << QStringList{encrypting};
    QTest::newRow("encrypt: wait after the compressed stage's name")
        << "encrypt" << 0 << 2 << QStringList{encrypting};
    QTest::newRow("encrypt: plaintext measurement") << "encrypt" << 1 << 0 << QStringList{encrypting};
    QTest::newRow("encrypt: compression run") << "encrypt" << 3 << 0 << QStringList{encrypting};
    // The key-derivation status first appears with the cipher run.
    QTest::newRow("encrypt: key derivation and cipher run")
        << "encrypt" << 4 << 0 << QStringList{encrypting, deriving};
    QTest::newRow("encrypt: ciphertext measurement")
        << "encrypt" << 5 << 0 << QStringList{encrypting, deriving, encrypting};
    // Decryption shows no status before its cipher run.
    QTest::newRow("decrypt: wait after the received stage's name")
        << "decrypt" << 0 << 1 << QStringList{};
    QTest::newRow("decrypt: wait after the deciphered stage's name")
        << "decrypt" << 0 << 2 << QStringList{};
    QTest::newRow("decrypt: key derivation and cipher run")
        << "decrypt" << 1 << 0 << QStringList{deriving};
    // The third wait comes after derivation has been shown, followed by the decrypting status.
    QTest::newRow("decrypt: wait after the decompressed stage's name")
        << "decrypt" << 0 << 3 << QStringList{deriving, decrypting};
    QTest::newRow("decrypt: decompression run")
        << "decrypt" << 2 << 0 << QStringList{deriving, decrypting};
    QTest::newRow("decrypt: digest check")
        << "decrypt" << 3 << 0 << QStringList{deriving, decrypting};
}

void TstEncDec::stopMidRun()
{
    QFETCH(QString, run);
    QFETCH(int, slowCall);
    QFETCH(int, wait);
    QFETCH(QStringList, statuses);

    const bool decrypting = run == QLatin1String("decrypt");
    const QString text = QString::fromLatin1(kStageMarker) + QStringLiteral(" in a message");
    const QString attachment = m_files->filePath(QStringLiteral("notes.txt"));
    // The appended file also carries the marker, in the encrypted message and in the stopped run
    // alike.
    QVERIFY(testfiles::writeFile(attachment, QByteArray(kStageMarker) + " in the appended file"));
    const QString chosen = m_files->filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    const QString out = chosen + QStringLiteral("/out.zip");
    const QString input = m_files->filePath(QStringLiteral("in.zip"));
    if (decrypting)
        QCOMPARE(encryptTo(input, text, attachment), Outcome::Done);
    const QString links = m_files->filePath(QStringLiteral("links"));
    QVERIFY(QDir().mkpath(links));

    // Every stage is linked under a second name as it is used, to show what
    // its blocks still hold once the run has stopped.
    MidRunFault &f = midRunFault();
    // Only the root and link folder are set; operation stays Read with call 0, which never
    // matches, so here the hook only makes second names.
    f = MidRunFault();
    f.workRoot = m_runtime.path() + QLatin1Char('/');
    f.linkFolder = links;
    FileProc::detail::SetFaultFunction(&failChosenCall);

    fakes::FakeServices services;
    TestWindow window;
    // The slow call during which the window asks to stop; 0 means none.
    window.stopAtSlowCall = slowCall;
    // Runs during each wait and asks to stop during wait number `wait`, counted by the waits
    // recorded so far.
    services.sleep.during = [&window, &services, wait](int) {
        if (services.sleep.calls.size() == wait)
            window.stop = true;
    };
    Outcome result = Outcome::Done;
    if (decrypting) {
        // The folder is queued, yet the chooser must never be asked (specifyFileCalls stays
        // empty).
        window.folderAnswers.enqueue(chosen);
        result = decrypt(input, window);
    } else {
        window.text = text;
        window.files[0] = attachment;
        window.key = kKey;
        window.files[1] = out;
        // No answers are queued at all; a stopped run shows no box.
        result = EncryptMessage(window);
    }
    FileProc::detail::SetFaultFunction(nullptr);

    // The stop was actually requested, so the row's point was reached.
    QVERIFY(window.stop);
    QCOMPARE(result, Outcome::Stopped);
    QVERIFY(!services.messageBox.unexpected);
    QCOMPARE(services.messageBox.shown.size(), 0);
    QCOMPARE(window.statuses, statuses);
    if (decrypting) {
        QVERIFY(window.text.isEmpty());
        QCOMPARE(window.specifyFileCalls, QList<int>());
    } else {
        QCOMPARE(window.text, text);
    }
    // Not even a hidden file is left in the chosen folder.
    QCOMPARE(QDir(chosen).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(workFoldersLeft(), QStringList());
    const QString scratch = m_files->filePath(QStringLiteral("unpacked"));
    for (int i = 0; i < f.linked.size(); ++i)
        QVERIFY2(!givesTheMessageAway(links + QLatin1Char('/') + QString::number(i), scratch),
                 qPrintable(f.linked.at(i)));
}

// A device without end (or a pipe from a program that never stops) is read
// only one byte past the largest message, then refused as no message.
void TstEncDec::endlessInputIsReadOnlyAsFarAsTheLimit()
{
    fakes::FakeServices services;
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow window;
    // A device that never ends, read by name like any received file.
    QCOMPARE(decrypt(QStringLiteral("/dev/zero"), window), Outcome::BadMessage);
    QCOMPARE(services.messageBox.shown.size(), 1);
    // Refused with InconsistentFileText after reading only as far as the limit.
    QCOMPARE(services.messageBox.shown[0].text, PT(InconsistentFileText));
}

namespace {

// The fault hook of linkPlantedAfterClaimIsNotFollowed: before the first
// write (the plaintext stage's, right after its name was claimed), puts a
// link where the stage or its numbered folder was.
struct LinkPlanter {
    // True to replace the run's numbered folder, false to replace the stage file.
    bool folder = false;
    QString victim; // a file, or a folder, of someone else's
    // The stage's folder, recorded when the folder is replaced.
    QString workFolder;
    // So the link is planted once, at the first write only.
    bool planted = false;
};

LinkPlanter &linkPlanter()
{
    static LinkPlanter planter;
    return planter;
}

int plantLink(Operation operation, const QString &path)
{
    LinkPlanter &p = linkPlanter();
    // Every operation other than the first write goes ahead untouched.
    if (operation != Operation::Write || p.planted)
        return 0;
    p.planted = true;
    if (p.folder) {
        // The real folder is renamed aside to "-moved" and a symbolic link to the victim folder
        // takes its old path.
        p.workFolder = QFileInfo(path).absolutePath();
        ::rename(QFile::encodeName(p.workFolder).constData(),
                 QFile::encodeName(p.workFolder + QStringLiteral("-moved")).constData());
        QFile::link(p.victim, p.workFolder);
    } else {
        // The stage file is removed and a symbolic link to the victim file takes its name.
        QFile::remove(path);
        QFile::link(p.victim, path);
    }
    // The write itself goes ahead after the swap.
    return 0;
}

} // namespace

void TstEncDec::linkPlantedAfterClaimIsNotFollowed_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("the stage") << false;
    QTest::newRow("the numbered folder") << true;
}

// A link put in place of a stage, or of the run's numbered folder, between
// the claim of the stage's name and its write is never followed: the run
// writes through the descriptors it holds, and what the link leads to is
// left as it was.
void TstEncDec::linkPlantedAfterClaimIsNotFollowed()
{
    QFETCH(bool, folder);
    const QString victim = folder ? m_files->filePath(QStringLiteral("victim folder"))
                                  : m_files->filePath(QStringLiteral("victim.txt"));
    if (folder)
        QVERIFY(QDir().mkpath(victim));
    else
        QVERIFY(writeFile(victim, "someone else's"));
    LinkPlanter &p = linkPlanter();
    // Reset, since the static keeps the last row's state.
    p = LinkPlanter();
    p.folder = folder;
    p.victim = victim;

    const QString text = QString::fromLatin1(kStageMarker) + QStringLiteral(" planted");
    const QString out = m_files->filePath(QStringLiteral("out.zip"));
    FileProc::detail::SetFaultFunction(&plantLink);
    const Outcome outcome = encryptTo(out, text);
    FileProc::detail::SetFaultFunction(nullptr);
    QVERIFY(p.planted);
    QCOMPARE(outcome, Outcome::Done);
    if (folder) {
        // The victim folder is still empty, hidden entries included.
        QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        // The real folder, moved away, was emptied all the same.
        QCOMPARE(QDir(p.workFolder + QStringLiteral("-moved"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        // The link and the moved folder are removed by hand, and RemoveWorkFolder clears what
        // remains, so cleanup finds no work folder.
        QVERIFY(QFile::remove(p.workFolder));
        QVERIFY(QDir().rmdir(p.workFolder + QStringLiteral("-moved")));
        RemoveWorkFolder();
    } else {
        // The victim file still holds its own bytes.
        QCOMPARE(readFile(victim), QByteArray("someone else's"));
    }
    fakes::FakeServices services;
    services.messageBox.answers.enqueue(Button::Ok);
    TestWindow reader;
    // The message written despite the swap still decrypts to the same text.
    QCOMPARE(decrypt(out, reader), Outcome::Done);
    QCOMPARE(reader.text, text);
}


// ---------------------------------------------------------------------------
// Messages as armored text

namespace {

// Counts the steps of a run that come after the received text is taken:
// the cipher buffers and the names claimed in the work folder.
int &runStepsTaken()
{
    // A static, read and reset by armoredRefusals around each way.
    static int steps = 0;
    return steps;
}

int countRunSteps(Operation operation, const QString &)
{
    // Counts buffer allocations and new names, and never fails an operation.
    if (operation == Operation::CipherBuffers || operation == Operation::NewTempName)
        ++runStepsTaken();
    return 0;
}

// Every line of `text` changed by `edit`, line ends kept.
QByteArray eachLine(const QByteArray &text, const std::function<QByteArray(QByteArray)> &edit)
{
    // Split on '\n' only, so a CR stays at the end of its line. A final empty piece means the text
    // ended with a line end; "a\nb\n" gives "a" and "b", and the '\n' is added back after the
    // join.
    QList<QByteArray> lines = text.split('\n');
    const bool endsInLineEnd = lines.last().isEmpty();
    if (endsInLineEnd)
        lines.removeLast();
    for (QByteArray &line : lines)
        line = edit(line);
    return lines.join('\n') + (endsInLineEnd ? "\n" : "");
}

// The armored text `armored` as `how` passes it on.
QByteArray dressed(const QByteArray &armored, const QString &how)
{
    // Each name is one way of passing the text on. Names with no case here, such as "as written",
    // "two blocks" and "filled to the bound", return it unchanged.
    if (how == QLatin1String("crlf"))
        return QByteArray(armored).replace("\n", "\r\n");
    if (how == QLatin1String("trailing spaces"))
        return eachLine(armored, [](QByteArray l) { return l + " \t "; });
    if (how == QLatin1String("leading spaces"))
        return eachLine(armored, [](QByteArray l) { return "   " + l; });
    if (how == QLatin1String("quoted"))
        return eachLine(armored, [](QByteArray l) { return "> " + l; });
    if (how == QLatin1String("quoted twice"))
        return eachLine(armored, [](QByteArray l) { return ">> " + l; });
    if (how == QLatin1String("quoted without space"))
        return eachLine(armored, [](QByteArray l) { return ">" + l; });
    // A line before the quote, every line quoted with "> ", then a quoted empty line and "Bye",
    // all with CRLF line ends.
    if (how == QLatin1String("quoted reply in crlf"))
        return QByteArray("On Monday you wrote:\n"
                          + eachLine(armored, [](QByteArray l) { return "> " + l; })
                          + ">\n> Bye\n")
            .replace("\n", "\r\n");
    if (how == QLatin1String("text around"))
        return "Hello,\n\nhere is the message:\n\n" + armored + "\nRegards\n";
    // The text without its last byte, the final '\n'.
    if (how == QLatin1String("no final line end"))
        return armored.chopped(1);
    return armored;
}

// How a received text reaches the engine: as a file, through a pipe (no
// size known first), or as text in memory.
enum class Way { File, Pipe, Memory };

// Decrypts `text` in `window` (decrypt mode, the test key) the given way;
// `file` holds the text for Way::File.
Outcome decryptReceived(Way way, const QByteArray &text, const QString &file, TestWindow &window,
                        DecryptDetails *details = nullptr)
{
    window.encryptSelected = false;
    window.key = kKey;
    window.files[1].clear();
    // The text itself is handed over, with no file involved.
    if (way == Way::Memory)
        return DecryptMessageText(window, text, details);
    if (way == Way::File) {
        window.files[0] = file;
        return DecryptMessage(window, details);
    }
    // A writer that the reader may leave behind: it stops at the first
    // write that fails once the reading end is closed.
    int ends[2];
    if (::pipe(ends) != 0)
        return Outcome::Failed;
    // Ignored so that a write after the reader has closed returns an error instead of ending the
    // process; the old handler is put back at the end.
    const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
    // Writes in a loop because a pipe write may take only part of the text.
    std::thread writer([&] {
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t w = ::write(ends[1], text.constData() + done, size_t(text.size() - done));
            if (w <= 0)
                break;
            done += w;
        }
        ::close(ends[1]);
    });
    // The read end, given as a path, so DecryptMessage opens it by name like a file whose size is
    // not known first.
    window.files[0] = QStringLiteral("/dev/fd/%1").arg(ends[0]);
    const Outcome outcome = DecryptMessage(window, details);
    ::close(ends[0]);
    writer.join();
    std::signal(SIGPIPE, oldHandler);
    return outcome;
}

} // namespace

// A message passed on as armored text, the way mail programs pass text on,
// decrypts from a received file and from text in memory alike (the largest
// text also through a pipe), to the message that was encrypted; of two
// blocks the first is taken.
void TstEncDec::armoredRoundTrip_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"as written", "crlf", "trailing spaces", "leading spaces", "quoted",
                            "quoted twice", "quoted without space", "quoted reply in crlf",
                            "text around", "no final line end", "two blocks",
                            "filled to the bound"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

void TstEncDec::armoredRoundTrip()
{
    QFETCH(QString, how);

    // Non-ASCII text, so the decrypted result also shows the characters came through the armor
    // intact.
    const QString text = QStringLiteral("Grüße aus Köln, über den Text im Mail-Körper");
    const QString out = m_files->filePath(QStringLiteral("message.zip"));
    QCOMPARE(encryptTo(out, text), Outcome::Done);
    // The message file armored, then passed on the row's way.
    QByteArray armored = dressed(Armor::Encode(readFile(out)), how);
    if (how == QLatin1String("two blocks")) {
        const QString second = m_files->filePath(QStringLiteral("second.zip"));
        QCOMPARE(encryptTo(second, QStringLiteral("the second block")), Outcome::Done);
        // A second, valid block after the first; the text expected is still the first block's.
        armored += "\n" + Armor::Encode(readFile(second));
    } else if (how == QLatin1String("filled to the bound")) {
        // The block starts within the bytes read first (one past the bound
        // of a message file) and ends past them; text after it fills the
        // bound of armored text.
        const QByteArray line = QByteArray(79, '.') + '\n';
        const qsizetype before = MaxMessageFileSize - 100;
        QByteArray text = line.repeated(before / line.size());
        text += QByteArray(before - text.size() - 1, ' ') + '\n';
        armored.prepend(text);
        // Padded with spaces and a final '\n' to exactly the size limit for armored text.
        armored += QByteArray(MaxArmoredTextSize - armored.size() - 1, ' ') + '\n';
        QCOMPARE(armored.size(), MaxArmoredTextSize);
        // The END line lies beyond the first MaxMessageFileSize + 1 bytes, so the block ends past
        // the bytes read first.
        QVERIFY(armored.indexOf(Armor::EndLine) > MaxMessageFileSize + 1);
    }
    const QString received = m_files->filePath(QStringLiteral("mail body.txt"));
    QVERIFY(writeFile(received, armored));
    // The quick check does not take armored text for no message.
    QVERIFY(!ReceivedFileIsNoMessage(received));

    // A pipe is read past the bound of a message file only for armored
    // text; the largest text shows that it is read to the end.
    QList<Way> ways{Way::File, Way::Memory};
    if (how == QLatin1String("filled to the bound"))
        ways << Way::Pipe;
    // Fresh fakes and window per way, so each way is checked on its own.
    for (const Way way : ways) {
        fakes::FakeServices services;
        services.messageBox.answers.enqueue(Button::Ok);
        TestWindow window;
        DecryptDetails details;
        const Outcome outcome = decryptReceived(way, armored, received, window, &details);
        QCOMPARE(outcome, Outcome::Done);
        QVERIFY(!services.messageBox.unexpected);
        QVERIFY(details.verified);
        QCOMPARE(window.text, text);
        QCOMPARE(services.messageBox.shown.last().title, QStringLiteral("Decrypt-Title"));
        QVERIFY(services.messageBox.shown.last().text.startsWith(PT(67)));
    }
}

// A received text whose block is broken, or that is too large, is not a
// message file: the warning of a damaged file, or for a block cut before
// its END line the text that says how to copy it whole, before any step of
// the run is taken, from a file, a pipe and text in memory alike.
void TstEncDec::armoredRefusals_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("asFile"); // also tried as a received file and a pipe
    QTest::addColumn<int>("message");
    for (const char *damage : {"no END line", "cut inside a line"})
        QTest::newRow(damage) << QString::fromLatin1(damage) << true << CutBlockText;
    for (const char *damage :
         {"line too short", "bad character", "wrong padding", "mixed quoting",
          "empty line inside", "second BEGIN inside", "block over the largest message",
          "text over the bound"})
        QTest::newRow(damage) << QString::fromLatin1(damage) << true << InconsistentFileText;
    // A file without a block is taken for the message file itself.
    QTest::newRow("no block") << QStringLiteral("no block") << false << InconsistentFileText;
    QTest::newRow("message file bytes")
        << QStringLiteral("message file bytes") << false << InconsistentFileText;
}

void TstEncDec::armoredRefusals()
{
    QFETCH(QString, damage);
    QFETCH(bool, asFile);
    QFETCH(int, message);

    const QString out = m_files->filePath(QStringLiteral("message.zip"));
    QCOMPARE(encryptTo(out, QStringLiteral("secret text")), Outcome::Done);
    const QByteArray messageFile = readFile(out);
    const QByteArray armored = Armor::Encode(messageFile);
    QList<QByteArray> lines = armored.split('\n');
    // This drops the empty piece after the final '\n'.
    lines.removeLast(); // after the END line
    // lines: BEGIN, at least two full Base64 lines, the last one, END.
    QVERIFY(lines.size() >= 5);
    if (damage == QLatin1String("no END line")) {
        lines.removeLast();
    } else if (damage == QLatin1String("cut inside a line")) {
        // BEGIN and two Base64 lines are kept, and the second loses its last 25 characters.
        lines = lines.mid(0, 3);
        lines[2].chop(25);
    } else if (damage == QLatin1String("line too short")) {
        // The first Base64 line is four characters short.
        lines[1].chop(4);
    } else if (damage == QLatin1String("bad character")) {
        // '*' is not a Base64 character.
        lines[2][10] = '*';
    } else if (damage == QLatin1String("wrong padding")) {
        QByteArray &last = lines[lines.size() - 2];
        // Padding left out, or padding after stray bits.
        last = last.endsWith('=') ? QByteArray(last).replace('=', "") : last.chopped(4) + "AB==";
    } else if (damage == QLatin1String("mixed quoting")) {
        for (QByteArray &line : lines)
            line.prepend("> ");
        lines[2].prepend(">");
    } else if (damage == QLatin1String("empty line inside")) {
        lines.insert(2, QByteArray());
    } else if (damage == QLatin1String("second BEGIN inside")) {
        lines.insert(2, Armor::BeginLine);
    } else if (damage == QLatin1String("block over the largest message")) {
        // A well-formed block whose content is one byte over the largest message file.
        lines = Armor::Encode(QByteArray(MaxMessageFileSize + 1, 'x')).split('\n');
        lines.removeLast();
    } else if (damage == QLatin1String("text over the bound")) {
        // Joined with its '\n' and the final '\n', the text comes to MaxArmoredTextSize + 1 bytes,
        // one over the limit.
        lines.append(QByteArray(MaxArmoredTextSize - armored.size(), ' '));
    } else if (damage == QLatin1String("no block")) {
        lines = {"Just a mail, with no block in it."};
    } else if (damage == QLatin1String("message file bytes")) {
        // The raw message file plus a '\n' from the join, one byte longer than the file.
        lines = {messageFile};
    }
    const QByteArray text = lines.join('\n') + '\n';
    const QString received = m_files->filePath(QStringLiteral("received.txt"));
    QVERIFY(writeFile(received, text));

    QList<Way> ways{Way::Memory};
    if (asFile)
        ways << Way::File << Way::Pipe;
    for (const Way way : ways) {
        fakes::FakeServices services;
        services.messageBox.answers.enqueue(Button::Ok);
        TestWindow window;
        // Reset per way, so any step taken before the refusal shows in this way's count.
        runStepsTaken() = 0;
        FileProc::detail::SetFaultFunction(&countRunSteps);
        const Outcome outcome = decryptReceived(way, text, received, window);
        FileProc::detail::SetFaultFunction(nullptr);
        QCOMPARE(outcome, Outcome::BadMessage);
        QCOMPARE(services.messageBox.shown.size(), 1);
        const fakes::ShownBox &warning = services.messageBox.shown.first();
        QCOMPARE(warning.text, PT(message));
        QCOMPARE(warning.icon, Icon::Exclamation);
        QCOMPARE(warning.title, QStringLiteral("Decrypt-Title"));
        // Zero means the text was refused before any cipher buffer or any name in a work folder.
        QCOMPARE(runStepsTaken(), 0);
        QCOMPARE(workFoldersLeft(), QStringList());
        QVERIFY(window.text.isEmpty());
    }
}

// Builds main without a GUI application and runs every test slot of TstEncDec.
QTEST_GUILESS_MAIN(TstEncDec)
#include "tst_encdec.moc"
