// Memory of a long-lived process that reads many messages. The window reads
// every message in one process, so a decryption must give back all it took,
// whatever the message file held. Each row decrypts one kind of message file
// a few thousand times through the window interface and compares the
// resident size at two points of the same run, after a warm-up that lets the
// allocator and the libraries settle.

#include "TestWindow.h"
#include "engine/EncDecMsg2.h"
#include "platform/Services.h"
#include "support/MessageTestSupport.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace EncDecMsg2;

namespace {

const QString kKey = QStringLiteral("memory test key of enough length");

// A leak of a few hundred bytes a message shows as a megabyte over the
// measured runs; the allocator's own settling stays far below it.
constexpr int kWarmUpRuns = 300;
constexpr int kMeasuredRuns = 3000;
constexpr qint64 kAllowedGrowthBytes = 1024 * 1024;

// Answers every box with its default button and keeps nothing, so that the
// test itself does not grow with the runs.
class DefaultAnswers final : public platform::MessageBoxService {
public:
    platform::Button show(QWidget *, const QString &, const QString &, platform::Buttons,
                          platform::Icon, platform::Button defaultButton) override
    {
        return defaultButton;
    }
};

class NoSleep final : public platform::SleepService {
public:
    void sleep(int) override {}
};

// The resident size of this process in bytes, from /proc/self/statm.
qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2 ? -1 : fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// A scratch folder on a memory file system where there is one: every run
// overwrites and syncs its stages.
QString ScratchTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    return (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath())
           + QStringLiteral("/sealpost-memory-XXXXXX");
}

} // namespace

class TstMemory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void repeatedDecryptionKeepsMemoryFlat_data();
    void repeatedDecryptionKeepsMemoryFlat();

private:
    QTemporaryDir m_runtime{ScratchTemplate()};
    QTemporaryDir m_config;
    QTemporaryDir m_files{ScratchTemplate()};
    DefaultAnswers m_boxes;
    NoSleep m_sleep;
    QByteArray m_message; // a real message with an appended file
};

void TstMemory::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory in quarantine and every allocation's stack, "
          "so the resident size says nothing about the program here");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer keeps freed memory in quarantine and every allocation's stack, "
          "so the resident size says nothing about the program here");
#endif
#endif
    QVERIFY(messagetest::prepare(m_runtime, m_config));
    QVERIFY(m_files.isValid());
    SetSizeLimits();
    platform::Services quiet;
    quiet.messageBox = &m_boxes;
    quiet.sleep = &m_sleep;
    platform::install(quiet);

    const QDir files(m_files.path());
    const QString attachment = files.filePath(QStringLiteral("Notes.TXT"));
    QVERIFY(testfiles::writeFile(attachment, QByteArray(5000, 'n')));
    TestWindow sender;
    sender.text = QStringLiteral("A message that is read many times.");
    sender.key = kKey;
    sender.files[0] = attachment;
    sender.files[1] = files.filePath(QStringLiteral("sent.zip"));
    QCOMPARE(EncryptMessage(sender), Outcome::Done);
    m_message = testfiles::readFile(sender.files[1]);
    QVERIFY(!m_message.isEmpty());
    QVERIFY(QFile::remove(sender.files[1]));
}

void TstMemory::repeatedDecryptionKeepsMemoryFlat_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("alteration");

    // Every path a received file can take: read and saved, refused at each
    // stage, and a different file on every run, as a fuzz search reads them.
    QTest::newRow("read and saved") << kKey << QString();
    QTest::newRow("wrong key") << QStringLiteral("another key of enough length") << QString();
    QTest::newRow("damaged") << kKey << QStringLiteral("flip a middle byte");
    QTest::newRow("cut short") << kKey << QStringLiteral("cut");
    QTest::newRow("not a message") << kKey << QStringLiteral("text");
    QTest::newRow("other decoy header every run") << kKey << QStringLiteral("header");
    QTest::newRow("other damage every run") << kKey << QStringLiteral("random byte");
}

void TstMemory::repeatedDecryptionKeepsMemoryFlat()
{
    QFETCH(QString, key);
    QFETCH(QString, alteration);

    const QDir files(m_files.path());
    const QString input = files.filePath(QStringLiteral("received.zip"));
    const QString chosen = files.filePath(QStringLiteral("chosen"));
    QVERIFY(files.mkpath(QStringLiteral("chosen")));
    QRandomGenerator random(4711);

    const auto messageFile = [&]() -> QByteArray {
        QByteArray bytes = m_message;
        const qsizetype middle = bytes.size() / 2;
        if (alteration == QLatin1String("flip a middle byte"))
            bytes[middle] = char(bytes[middle] ^ 0x40);
        else if (alteration == QLatin1String("cut"))
            bytes.chop(100);
        else if (alteration == QLatin1String("text"))
            bytes = "PK\x03\x04 not a message, only text";
        else if (alteration == QLatin1String("header"))
            bytes[random.bounded(10)] = char(random.bounded(256)); // bytes the reader skips
        else if (alteration == QLatin1String("random byte"))
            bytes[random.bounded(int(bytes.size()))] ^= char(1 + random.bounded(255));
        return bytes;
    };
    const auto decrypt = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (!testfiles::writeFile(input, messageFile()))
                return false;
            TestWindow window;
            window.encryptSelected = false;
            window.key = key;
            window.files[0] = input;
            window.folderAnswers.enqueue(chosen);
            DecryptMessage(window);
            for (const QString &name : QDir(chosen).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(QDir(chosen).filePath(name));
        }
        return true;
    };

    QVERIFY(decrypt(kWarmUpRuns));
    const qint64 before = ResidentBytes();
    QVERIFY(decrypt(kMeasuredRuns));
    const qint64 after = ResidentBytes();
    QVERIFY(before > 0 && after > 0);
    const qint64 growth = after - before;
    qInfo("%d decryptions: %lld KB resident before, %lld KB after (%+.2f KB a message)",
          kMeasuredRuns, before / 1024, after / 1024, double(growth) / 1024.0 / kMeasuredRuns);
    QVERIFY2(growth < kAllowedGrowthBytes,
             qPrintable(QStringLiteral("grew by %1 KB").arg(growth / 1024)));
}

QTEST_GUILESS_MAIN(TstMemory)
#include "tst_memory.moc"
