// Runs every vector of the kit in tests/vectors through the decryption
// engine, as the window does (with the platform fakes), and through
// sealpost-cli, and checks the outcome, the text's hash and the saved file's
// name and hash exactly. Every body goes to the readers as it is, armored or
// not: they tell the two forms apart themselves. Armored bodies are also
// handed to the engine as text in memory and to sealpost-cli on standard
// input.

#include "TestWindow.h"
#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"
#include "libs/filecipher/filecipher.h"
#include "support/FakeServices.h"
#include "support/MessageTestSupport.h"
#include "support/TestFiles.h"
#include "text/Language.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace EncDecMsg2;
using platform::Button;

namespace {

// One vector file: its header lines and its body.
struct VectorFile {
    QMap<QByteArray, QByteArray> fields;
    QByteArray body;
};

// False when the file has no empty line ending its header, or a header
// line without "name: ".
bool parseVector(const QByteArray &bytes, VectorFile &v)
{
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0)
        return false;
    for (const QByteArray &line : bytes.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(": ");
        if (colon <= 0)
            return false;
        v.fields.insert(line.left(colon), line.mid(colon + 2));
    }
    v.body = bytes.mid(end + 2);
    return true;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return "success";
    case Outcome::WrongKey:
        return "wrong key";
    case Outcome::BadMessage:
        return "damaged or not a message";
    case Outcome::Unverified:
        return "unverified";
    case Outcome::Refused:
        return "refused";
    case Outcome::FileError:
        return "file error";
    case Outcome::Failed:
        return "failed";
    case Outcome::Stopped:
        return "stopped";
    }
    return "?";
}

// Exit codes of sealpost-cli by outcome.
QByteArray exitName(int code)
{
    switch (code) {
    case 0:
        return "success";
    case 3:
        return "wrong key";
    case 4:
        return "damaged or not a message";
    case 6:
        return "unverified";
    default:
        return "exit " + QByteArray::number(code);
    }
}

// The vector at `path`; false when it cannot be read or names no known form.
bool loadVector(const QString &path, VectorFile &v)
{
    if (!parseVector(testfiles::readFile(path), v))
        return false;
    return v.fields.value("form") == "binary" || v.fields.value("form") == "armored";
}

// The engine gives one outcome for a damaged file and for one that is no
// message at all; the kit keeps them apart for readers that tell them apart.
QByteArray engineOutcome(const QByteArray &expect)
{
    if (expect == "damaged" || expect == "not a message")
        return "damaged or not a message";
    return expect;
}

// The causes a refused armored block may name, as the format gives them.
const QMap<QByteArray, Armor::ArmorError> &Refusals()
{
    static const QMap<QByteArray, Armor::ArmorError> refusals{
        {"no block", Armor::ArmorError::NoBlock},
        {"no END line", Armor::ArmorError::NoEndLine},
        {"foreign line", Armor::ArmorError::ForeignLine},
        {"bad Base64", Armor::ArmorError::BadBase64},
        {"too large", Armor::ArmorError::TooLarge},
    };
    return refusals;
}

// What the window and sealpost-cli say for a refused block: a block cut
// before its END line has its own text, every other cause the damaged
// file's.
QString RefusalText(const QByteArray &refusal)
{
    return Language::ProgramText(refusal == "no END line" ? CutBlockText : InconsistentFileText);
}

} // namespace

class TstVectors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void kitIsComplete();
    void engine_data();
    void engine();
    void commandLine_data();
    void commandLine();

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
};

void TstVectors::initTestCase()
{
    QVERIFY(messagetest::prepare(m_runtime, m_config));
    SetSizeLimits();
    // A reader accepts every cost up to this version's own, as the program does.
    QCOMPARE(filecipher_set_kdf_limits(0, 0), 0);
}

void TstVectors::kitIsComplete()
{
    const QStringList files =
        QDir(QStringLiteral(SEALPOST_VECTORS_DIR)).entryList({QStringLiteral("*.vec")});
    QVERIFY2(files.size() >= 80, qPrintable(QString::number(files.size())));
    for (const QString &name : files) {
        VectorFile v;
        QVERIFY2(parseVector(testfiles::readFile(QStringLiteral(SEALPOST_VECTORS_DIR "/") + name), v),
                 qPrintable(name));
        for (const char *field : {"expect", "key", "form", "about"})
            QVERIFY2(v.fields.contains(field), qPrintable(name + QLatin1Char(' ') + field));
        QVERIFY2(QByteArrayList({"success", "wrong key", "damaged", "not a message", "unverified"})
                     .contains(v.fields.value("expect")),
                 qPrintable(name));
        QCOMPARE(v.fields.value("expect") == "success", v.fields.contains("text-sha256"));
        if (v.fields.contains("refusal")) {
            QVERIFY2(Refusals().contains(v.fields.value("refusal")), qPrintable(name));
            QCOMPARE(v.fields.value("form"), QByteArray("armored"));
            QCOMPARE(v.fields.value("expect"), QByteArray("not a message"));
        }
    }
}

void TstVectors::engine_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(SEALPOST_VECTORS_DIR));
    for (const QString &name : dir.entryList({QStringLiteral("*.vec")}))
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

// One vector made ready to decrypt: its body written to a file of its own,
// and an empty folder to save an appended file into.
struct VectorRun {
    VectorFile vector;
    QByteArray expect;
    bool armored = false;
    QTemporaryDir files;
    QString input;
    QString saveFolder;
};

void prepareRun(const QString &path, VectorRun &run)
{
    QVERIFY(loadVector(path, run.vector));
    run.expect = run.vector.fields.value("expect");
    run.armored = run.vector.fields.value("form") == "armored";
    QVERIFY(run.files.isValid());
    run.input = run.files.filePath(QStringLiteral("received.msg"));
    QVERIFY(testfiles::writeFile(run.input, run.vector.body));
    run.saveFolder = run.files.filePath(QStringLiteral("saved"));
}

// The folder for an appended file, empty again before each reader.
void emptySaveFolder(const VectorRun &run)
{
    QDir(run.saveFolder).removeRecursively();
    QVERIFY(QDir().mkpath(run.saveFolder));
}

// What a reader showed and saved, against the vector: nothing unless it
// succeeded; then the text as stored (a reader shows it with its own line
// breaks) and the saved file's name and bytes.
void checkShown(const VectorRun &run, const QString &text)
{
    const QStringList saved = QDir(run.saveFolder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (run.expect != "success") {
        QCOMPARE(text, QString());
        QCOMPARE(saved, QStringList());
        return;
    }
    const VectorFile &v = run.vector;
    QCOMPARE(sha256(TextToContainer(text)), v.fields.value("text-sha256"));
    if (!v.fields.contains("file-name")) {
        QCOMPARE(saved, QStringList());
        return;
    }
    QCOMPARE(saved, QStringList{QString::fromUtf8(v.fields.value("file-name"))});
    QCOMPARE(sha256(testfiles::readFile(QDir(run.saveFolder).filePath(saved.first()))),
             v.fields.value("file-sha256"));
}

void TstVectors::engine()
{
    QFETCH(QString, path);
    VectorRun run;
    prepareRun(path, run);
    if (QTest::currentTestFailed())
        return;

    for (const bool fromMemory : {false, true}) {
        if (fromMemory && !run.armored)
            break;
        emptySaveFolder(run);
        if (QTest::currentTestFailed())
            return;
        fakes::FakeServices services;
        TestWindow window;
        window.encryptSelected = false;
        window.key = QString::fromUtf8(run.vector.fields.value("key"));
        window.files[0] = run.input;
        // The folder is always at hand, so a reader that wrongly finds a file
        // fails the comparisons below instead of asking for a folder forever.
        window.folderAnswers.enqueue(run.saveFolder);
        if (run.expect == "unverified") {
            services.messageBox.answers.enqueue(Button::No); // do not show unverified data
        } else {
            if (run.vector.fields.contains("file-name"))
                services.messageBox.answers.enqueue(Button::Ok); // choose a folder
            services.messageBox.answers.enqueue(Button::Ok); // closing message or failure
        }

        const Outcome outcome =
            fromMemory ? DecryptMessageText(window, run.vector.body) : DecryptMessage(window);
        QCOMPARE(outcomeName(outcome), engineOutcome(run.expect));
        if (run.vector.fields.contains("refusal")) {
            const QByteArray refusal = run.vector.fields.value("refusal");
            QCOMPARE(Armor::Decode(run.vector.body).error, Refusals().value(refusal));
            QVERIFY(!services.messageBox.shown.isEmpty());
            QCOMPARE(services.messageBox.shown.last().text, RefusalText(refusal));
        }
        checkShown(run, window.text);
        if (QTest::currentTestFailed())
            return;
    }
}

void TstVectors::commandLine_data()
{
    engine_data();
}

// The same vectors through sealpost-cli decrypt --in, the key from the
// environment; armored ones also through decrypt - on standard input.
void TstVectors::commandLine()
{
    QFETCH(QString, path);
    VectorRun run;
    prepareRun(path, run);
    if (QTest::currentTestFailed())
        return;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SEALPOST_KEY"), QString::fromUtf8(run.vector.fields.value("key")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (const bool fromStandardInput : {false, true}) {
        if (fromStandardInput && !run.armored)
            break;
        emptySaveFolder(run);
        if (QTest::currentTestFailed())
            return;
        QProcess process;
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sealpost-cli"),
                      {QStringLiteral("decrypt"), QStringLiteral("--in"),
                       fromStandardInput ? QStringLiteral("-") : run.input,
                       QStringLiteral("--save-dir"), run.saveFolder});
        if (fromStandardInput)
            process.write(run.vector.body);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(exitName(process.exitCode()), engineOutcome(run.expect));
        if (run.vector.fields.contains("refusal"))
            QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                     RefusalText(run.vector.fields.value("refusal")) + QLatin1Char('\n'));
        checkShown(run, QString::fromUtf8(process.readAllStandardOutput()));
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(TstVectors)
#include "tst_vectors.moc"
