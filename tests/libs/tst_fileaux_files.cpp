// The auxiliary file operations: the randomness figure, overwriting a file in
// place, and the test whether a new file can be made under a name.

#include "libs/fileaux/fileaux.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// Each value of `values` repeated `times` times.
QByteArray spread(int values, int times)
{
    // The outer loop runs over the repeats, so the values come round in order, e.g. spread(2, 3)
    // gives 0,1,0,1,0,1; each value appears exactly `times` times.
    QByteArray data;
    for (int t = 0; t < times; ++t)
        for (int v = 0; v < values; ++v)
            data.append(static_cast<char>(v));
    return data;
}

} // namespace

// Every slot works inside one temporary folder that lives as long as the test object, so names
// such as "wipe" are reused and overwritten from one row to the next.
class TestFileauxFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    // The fileaux functions take C strings, so paths are encoded in the local 8-bit file name
    // encoding rather than UTF-8.
    static QByteArray local(const QString &p) { return QFile::encodeName(p); }

private slots:
    // Every test writes into this folder, so nothing runs if it could not be made.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void randomness_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<double>("expected"); // -1: no figure
        // The expected figures fit entropy in bits per byte divided by 8, e.g. 16 equally frequent
        // values give log2(16)/8 = 0.5 and 64 give 6/8 = 0.75.
        QTest::newRow("every value once") << spread(256, 1) << 64 << 1.0;
        QTest::newRow("every value 8 times") << spread(256, 8) << 64 << 1.0;
        QTest::newRow("one value") << QByteArray(500, 'x') << 64 << 0.0;
        QTest::newRow("two values, halves") << spread(2, 64) << 64 << 0.125;
        QTest::newRow("16 values") << spread(16, 8) << 64 << 0.5;
        // One byte short of `minimum` gives no figure, while exactly `minimum` bytes are measured.
        QTest::newRow("63 bytes below 64") << spread(63, 1) << 64 << -1.0;
        QTest::newRow("64 bytes at 64") << spread(64, 1) << 64 << 0.75;
        QTest::newRow("nothing") << QByteArray() << 0 << -1.0;
    }
    void randomness()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, minimum);
        QFETCH(double, expected);
        const double figure = randomness_measure(
            reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), minimum);
        // For the no-figure rows only the sign is checked: any negative result passes.
        if (expected < 0)
            QVERIFY(figure < 0);
        else
            QVERIFY2(qAbs(figure - expected) < 1e-12, QByteArray::number(figure, 'g', 17));
    }

    void overwriteKeepsLengthAndReplacesContent_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one block - 1") << 256 * 1024 - 1;
        QTest::newRow("one block + 1") << 256 * 1024 + 1;
        QTest::newRow("largest file") << 2027520;
    }
    void overwriteKeepsLengthAndReplacesContent()
    {
        QFETCH(int, size);
        const QByteArray before(size, '\0');
        QVERIFY(writeFile(path("wipe"), before));
        // Zero means success here; the refusal rows expect a negative result.
        QCOMPARE(int(overwrite_file(local(path("wipe")), 1000, 0, -1)), 0);
        const QByteArray after = readFile(path("wipe"));
        QCOMPARE(after.size(), before.size());
        // Keystream bytes match the old ones at about 1 position in 256, in
        // every stretch of the file: a stretch left alone shows up at once.
        const int window = 4096;
        // The last window may be short: for 256 KiB - 1 bytes it starts at 258048 and holds n =
        // 4095 bytes.
        for (int start = 0; start < size; start += window) {
            const int n = qMin(window, size - start);
            int same = 0;
            for (int i = start; i < start + n; ++i)
                same += after[i] == before[i];
            // About 16 matches are expected in a full window of 4096 bytes, and the limit is
            // 4096/32 + 8 = 136, so chance matches pass but an untouched window of zeros fails.
            QVERIFY2(same <= n / 32 + 8, qPrintable(QStringLiteral("unchanged stretch at %1").arg(start)));
        }
        const double figure = randomness_measure(
            reinterpret_cast<const unsigned char *>(after.constData()), after.size(), 64);
        QVERIFY(figure > 0.99);
    }

    // Two passes over the same file must not write the same bytes, so the overwrite bytes differ
    // from one run to the next.
    void overwriteTwiceGivesOtherBytes()
    {
        QVERIFY(writeFile(path("wipe"), QByteArray(4096, 'a')));
        QCOMPARE(int(overwrite_file(local(path("wipe")), 1000, 0, -1)), 0);
        const QByteArray first = readFile(path("wipe"));
        QCOMPARE(int(overwrite_file(local(path("wipe")), 1000, 0, -1)), 0);
        QVERIFY(readFile(path("wipe")) != first);
    }

    void overwriteSmallAndClusterRounded_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("cluster");
        QTest::newRow("empty") << 0 << 0 << -1;
        QTest::newRow("one byte") << 1 << 0 << -1;
        QTest::newRow("empty, clusters") << 0 << 1 << 4096;
        QTest::newRow("1000 bytes, 4096-byte clusters") << 1000 << 1 << 4096;
        QTest::newRow("cluster-aligned") << 8192 << 1 << 4096;
    }
    void overwriteSmallAndClusterRounded()
    {
        QFETCH(int, size);
        QFETCH(int, flag);
        QFETCH(int, cluster);
        QVERIFY(writeFile(path("wipe"), QByteArray(size, 'z')));
        QCOMPARE(int(overwrite_file(local(path("wipe")), 1000, flag, cluster)), 0);
        // Rounding to clusters must not change the visible length: a 1000-byte file with 4096-byte
        // clusters is still 1000 bytes long afterwards.
        QCOMPARE(QFileInfo(path("wipe")).size(), qint64(size));
    }

    void overwriteRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("empty path") << "";
    }
    void overwriteRefuses()
    {
        QFETCH(QString, name);
        const QByteArray content = "content that must survive";
        QVERIFY(writeFile(path("target"), content));
        // Each data row runs this setup again, so the old link and pipe are removed before they
        // are made anew.
        QFile::remove(path("link"));
        QVERIFY(QFile::link(path("target"), path("link")));
        QVERIFY(QDir(dir.path()).mkpath("folder"));
        QFile::remove(path("pipe"));
        QCOMPARE(::mkfifo(local(path("pipe")).constData(), 0600), 0);

        // The empty row passes the data of an empty QByteArray instead of a path inside the
        // folder.
        const QByteArray p = name.isEmpty() ? QByteArray() : local(path(name));
        QVERIFY(overwrite_file(p.constData(), 1000, 0, -1) < 0);
        // The link row shows that overwrite_file did not write through the link to the file it
        // points to.
        QCOMPARE(readFile(path("target")), content);
    }

    void creatable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("new name") << "fresh.tmp" << 1;
        QTest::newRow("existing file") << "taken" << 0;
        QTest::newRow("dangling link") << "dangling" << 0;
        QTest::newRow("missing folder") << "nowhere/file" << 0;
        QTest::newRow("empty path") << "" << 0;
    }
    void creatable()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QVERIFY(writeFile(path("taken"), "kept"));
        QFile::remove(path("dangling"));
        QVERIFY(QFile::link(path("link-target"), path("dangling")));
        // QDir::System widens the listing to special entries such as the pipe from
        // overwriteRefuses, so a change to any kind of entry shows up.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

        const QByteArray p = name.isEmpty() ? QByteArray() : local(path(name));
        // Only a fresh name in an existing folder counts as creatable; a dangling link counts as
        // taken, even though its target does not exist.
        QCOMPARE(new_file_creatable(p.constData()), expected);
        // Nothing made, nothing removed, nothing changed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
        QCOMPARE(readFile(path("taken")), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestFileauxFiles)
#include "tst_fileaux_files.moc"
