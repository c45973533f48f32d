// The file cipher through its C-style contract: round trips at the chunk
// boundaries, and each kind of damage, foreign input and wrong key mapped to
// its own result code with no target left behind.

#include "libs/filecipher/filecipher.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>
#include <unistd.h>


namespace {

using testfiles::randomBytes;
using testfiles::readFile;
using testfiles::writeFile;

const char kKey[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ01";

int runCipher(int mode, const QString &src, const QString &dst, const char *key = kKey)
{
    if (!allocate_buffers())
        return 1000;
    operation_initialization(key, mode, QFileInfo(src).size(), 0);
    const QByteArray s = src.toUtf8(), d = dst.toUtf8();
    int rc = mode == 1 ? encrypt_file(s.constData(), d.constData())
                       : decrypt_file(s.constData(), d.constData());
    deallocate_buffers();
    return rc;
}

void resealChecksum(QByteArray &file)
{
    auto *h = reinterpret_cast<unsigned char *>(file.data());
    crypto_generichash(h + 96, 32, h, 96, nullptr, 0);
}

void putLE(QByteArray &file, int offset, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file[offset + i] = static_cast<char>(value >> (8 * i));
}

enum Damage { Flip, Cut, Append, DropFirstChunk, Foreign };

// Puts the cheap derivation cost of these tests back when a test ends,
// whether it passed or not.
struct KdfLimitsRestorer {
    ~KdfLimitsRestorer()
    {
        if (filecipher_set_kdf_limits(1, 8192) != 0)
            qFatal("the cheap key derivation cost could not be put back");
    }
};

} // namespace

class TestFileCipher : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    // Encrypts `plain` with the test key into "sealed" and returns the ciphertext.
    QByteArray seal(const QByteArray &plain)
    {
        if (!writeFile(path("plain"), plain))
            return {};
        if (runCipher(1, path("plain"), path("sealed")) != 0)
            return {};
        return readFile(path("sealed"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QCOMPARE(sodium_init() >= 0, true);
        // The cheapest accepted derivation keeps each run fast.
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("chunk - 1") << kFileCipherChunkSize - 1;
        QTest::newRow("chunk") << kFileCipherChunkSize;
        QTest::newRow("chunk + 1") << kFileCipherChunkSize + 1;
        QTest::newRow("two chunks") << 2 * kFileCipherChunkSize;
        QTest::newRow("largest message") << 2027520 + 61440 + 1200;
    }
    void roundTrip()
    {
        QFETCH(int, size);
        const QByteArray plain = randomBytes(size, 7 + size);
        const QByteArray sealed = seal(plain);
        QVERIFY(!sealed.isEmpty());
        // Header, then one 17-byte tag per chunk; a chunk-aligned source must
        // not grow an extra empty chunk, an empty one still gets its FINAL chunk.
        const int chunks = size == 0 ? 1 : (size + kFileCipherChunkSize - 1) / kFileCipherChunkSize;
        QCOMPARE(sealed.size(), kFileCipherHeaderSize + size + 17 * chunks);
        if (size >= 16)
            QVERIFY(!sealed.contains(plain.left(16)));

        QCOMPARE(runCipher(0, path("sealed"), path("opened")), 0);
        QCOMPARE(readFile(path("opened")), plain);
    }

    void headerRecordsDefaultDerivationCost()
    {
        QCOMPARE(filecipher_set_kdf_limits(0, 0), 0);
        const KdfLimitsRestorer restore;
        const QByteArray plain = "a short message";
        const QByteArray sealed = seal(plain);
        QVERIFY(sealed.size() >= kFileCipherHeaderSize);
        QCOMPARE(sealed.left(8), QByteArray("SLPCIPH\x1a"));
        QCOMPARE(qFromLittleEndian<quint32>(sealed.constData() + 12), 3u);
        QCOMPARE(qFromLittleEndian<quint64>(sealed.constData() + 16), 256ull * 1024 * 1024);
        QCOMPARE(runCipher(0, path("sealed"), path("opened")), 0);
        QCOMPARE(readFile(path("opened")), plain);
    }

    // The reader accepts at most the derivation cost it writes itself: the
    // header checksum needs no key, so a file asking for more would make the
    // recipient spend time and memory before hearing of a wrong key. Such a
    // file is refused at once; one written at the same or a lower cost opens.
    void derivationCostAboveOwnIsRefused_data()
    {
        QTest::addColumn<quint64>("configuredOps"); // 0, 0: the program's defaults
        QTest::addColumn<quint64>("configuredMem");
        QTest::addColumn<quint64>("fileOps");
        QTest::addColumn<quint64>("fileMem");
        QTest::addColumn<int>("expected");
        const auto row = [](const char *name, quint64 configuredOps, quint64 configuredMem,
                            quint64 fileOps, quint64 fileMem, int expected) {
            QTest::newRow(name) << configuredOps << configuredMem << fileOps << fileMem << expected;
        };
        const quint64 defOps = kFileCipherDefaultOpsLimit, defMem = kFileCipherDefaultMemLimit;
        const int refused = FILECIPHER_UNSUPPORTED;
        row("exactly the configured cost", 2, 16384, 2, 16384, 0);
        row("written at a lower cost", 3, 32768, 2, 16384, 0);
        row("one pass more", 2, 16384, 3, 16384, refused);
        row("twice the memory", 2, 16384, 2, 32768, refused);
        row("default cost, one pass more", 0, 0, defOps + 1, defMem, refused);
        row("default cost, twice the memory", 0, 0, defOps, 2 * defMem, refused);
        row("default cost, largest of the format", 0, 0, kFileCipherMaxOpsLimit,
            kFileCipherMaxMemLimit, refused);
    }
    void derivationCostAboveOwnIsRefused()
    {
        QFETCH(quint64, configuredOps);
        QFETCH(quint64, configuredMem);
        QFETCH(quint64, fileOps);
        QFETCH(quint64, fileMem);
        QFETCH(int, expected);
        const KdfLimitsRestorer restore;
        // A real file at a cheap cost; for a higher cost its header is
        // rewritten to ask for it, with the checksum made to fit again.
        QCOMPARE(filecipher_set_kdf_limits(2, 16384), 0);
        QByteArray sealed = seal("hello");
        QVERIFY(!sealed.isEmpty());
        if (fileOps != 2 || fileMem != 16384) {
            putLE(sealed, 12, fileOps, 4);
            putLE(sealed, 16, fileMem, 8);
            resealChecksum(sealed);
        }
        QVERIFY(writeFile(path("crafted"), sealed));
        QFile::remove(path("opened"));
        QCOMPARE(filecipher_set_kdf_limits(configuredOps, configuredMem), 0);

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runCipher(0, path("crafted"), path("opened")), expected);
        if (expected == 0) {
            QCOMPARE(readFile(path("opened")), QByteArray("hello"));
        } else {
            QVERIFY(!QFile::exists(path("opened")));
            // Refused before the derivation, which alone takes seconds at
            // the default cost.
            QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed()) + " ms"));
        }
    }

    void sameInputGivesFreshCiphertext()
    {
        const QByteArray plain = randomBytes(1000, 3);
        const QByteArray first = seal(plain);
        const QByteArray second = seal(plain);
        QVERIFY(!first.isEmpty());
        QCOMPARE(first.size(), second.size());
        QVERIFY(first.mid(24, 16) != second.mid(24, 16)); // salt
        QVERIFY(first.mid(kFileCipherHeaderSize) != second.mid(kFileCipherHeaderSize));
    }

    void damagedInput_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<int>("at"); // Flip: offset (negative from the end); Cut: new length (negative: bytes to chop)
        QTest::addColumn<int>("expected");
        const int twoChunks = kFileCipherHeaderSize + kFileCipherChunkSize + 17;

        QTest::newRow("magic") << int(Flip) << 0 << int(FILECIPHER_NOT_OURS);
        QTest::newRow("major version") << int(Flip) << 8 << int(FILECIPHER_UNSUPPORTED);
        QTest::newRow("minor version") << int(Flip) << 9 << int(FILECIPHER_DAMAGED);
        QTest::newRow("passes") << int(Flip) << 12 << int(FILECIPHER_DAMAGED);
        QTest::newRow("salt") << int(Flip) << 30 << int(FILECIPHER_DAMAGED);
        QTest::newRow("stream header") << int(Flip) << 50 << int(FILECIPHER_DAMAGED);
        QTest::newRow("key check") << int(Flip) << 70 << int(FILECIPHER_DAMAGED);
        QTest::newRow("checksum") << int(Flip) << 127 << int(FILECIPHER_DAMAGED);
        QTest::newRow("first chunk bit") << int(Flip) << kFileCipherHeaderSize + 5000 << int(FILECIPHER_DAMAGED);
        QTest::newRow("last byte") << int(Flip) << -1 << int(FILECIPHER_DAMAGED);
        QTest::newRow("empty file") << int(Cut) << 0 << int(FILECIPHER_NOT_OURS);
        QTest::newRow("within magic") << int(Cut) << 5 << int(FILECIPHER_NOT_OURS);
        QTest::newRow("within header") << int(Cut) << 100 << int(FILECIPHER_DAMAGED);
        QTest::newRow("header only") << int(Cut) << kFileCipherHeaderSize << int(FILECIPHER_DAMAGED);
        QTest::newRow("final chunk missing") << int(Cut) << twoChunks << int(FILECIPHER_DAMAGED);
        QTest::newRow("last byte missing") << int(Cut) << -1 << int(FILECIPHER_DAMAGED);
        QTest::newRow("trailing byte") << int(Append) << 0 << int(FILECIPHER_DAMAGED);
        QTest::newRow("first chunk dropped") << int(DropFirstChunk) << 0 << int(FILECIPHER_DAMAGED);
        QTest::newRow("foreign file") << int(Foreign) << 0 << int(FILECIPHER_NOT_OURS);
    }
    void damagedInput()
    {
        QFETCH(int, damage);
        QFETCH(int, at);
        QFETCH(int, expected);
        // Two chunks, so that chunk order and a missing FINAL chunk can be shown.
        QByteArray f = seal(randomBytes(kFileCipherChunkSize + 100, 11));
        QVERIFY(!f.isEmpty());
        switch (damage) {
        case Flip: {
            const int i = at < 0 ? int(f.size()) + at : at;
            f[i] = static_cast<char>(f[i] ^ 0x01);
            break;
        }
        case Cut:
            f.truncate(at < 0 ? f.size() + at : at);
            break;
        case Append:
            f.append('\0');
            break;
        case DropFirstChunk:
            f.remove(kFileCipherHeaderSize, kFileCipherChunkSize + 17);
            break;
        case Foreign:
            f = QByteArray("PK\x03\x04") + QByteArray(300, 'x');
            break;
        }
        QVERIFY(writeFile(path("damaged"), f));
        QVERIFY(writeFile(path("opened"), "stale content"));
        // A second link to the target shows what its blocks hold once the
        // target's name is gone.
        QFile::remove(path("opened.link"));
        QCOMPARE(::link(QFile::encodeName(path("opened")).constData(),
                        QFile::encodeName(path("opened.link")).constData()),
                 0);

        QCOMPARE(runCipher(0, path("damaged"), path("opened")), expected);
        // Rejected before the target was touched, or the target removed:
        // never partial output.
        QVERIFY2(!QFile::exists(path("opened")) || readFile(path("opened")) == "stale content",
                 "a failed run left partial output behind");
        // Whatever was deciphered before the failure was overwritten before
        // the unlink.
        const QByteArray left = readFile(path("opened.link"));
        QVERIFY2(left == "stale content" || left.count('\0') == left.size(),
                 "deciphered bytes survive in the unlinked target");
    }

    void wrongKey()
    {
        QVERIFY(!seal(randomBytes(3000, 5)).isEmpty());
        const char other[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ02";
        QCOMPARE(runCipher(0, path("sealed"), path("opened"), other), int(FILECIPHER_WRONG_KEY));
        QVERIFY(!QFile::exists(path("opened")));
        // The key is taken as UTF-8 bytes: a key differing only beyond ASCII is another key.
        QCOMPARE(runCipher(1, path("plain"), path("sealed"), "Schlüssel-Ä"), 0);
        QCOMPARE(runCipher(0, path("sealed"), path("opened"), "Schlüssel-Ö"), int(FILECIPHER_WRONG_KEY));
        QCOMPARE(runCipher(0, path("sealed"), path("opened"), "Schlüssel-Ä"), 0);
    }

    // A header whose checksum is intact but which asks for a derivation this
    // reader refuses: refused before any memory is spent on it.
    void unsupportedParameters_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<quint64>("value");
        QTest::newRow("11 passes") << 12 << 4 << quint64(11);
        QTest::newRow("no passes") << 12 << 4 << quint64(0);
        QTest::newRow("1 GiB + 1 KiB") << 16 << 8 << quint64(1024ull * 1024 * 1024 + 1024);
        QTest::newRow("1 TiB") << 16 << 8 << quint64(1ull << 40);
        QTest::newRow("below minimum memory") << 16 << 8 << quint64(4096);
        QTest::newRow("unknown derivation") << 10 << 1 << quint64(2);
        QTest::newRow("reserved byte set") << 11 << 1 << quint64(1);
    }
    void unsupportedParameters()
    {
        QFETCH(int, offset);
        QFETCH(int, bytes);
        QFETCH(quint64, value);
        QByteArray sealed = seal("hello");
        QVERIFY(!sealed.isEmpty());
        putLE(sealed, offset, value, bytes);
        resealChecksum(sealed);
        QVERIFY(writeFile(path("crafted"), sealed));
        QFile::remove(path("opened"));
        QCOMPARE(runCipher(0, path("crafted"), path("opened")), int(FILECIPHER_UNSUPPORTED));
        QVERIFY(!QFile::exists(path("opened")));
    }

    // Changed parameters with a resealed checksum are still caught: the key
    // check covers them. (Lowered, since a higher cost is refused earlier.)
    void resealedHeaderIsNotAccepted()
    {
        const KdfLimitsRestorer restore;
        QCOMPARE(filecipher_set_kdf_limits(2, 16384), 0);
        QByteArray sealed = seal("hello");
        QVERIFY(!sealed.isEmpty());
        putLE(sealed, 12, 1, 4);
        resealChecksum(sealed);
        QVERIFY(writeFile(path("crafted"), sealed));
        QCOMPARE(runCipher(0, path("crafted"), path("opened")), int(FILECIPHER_WRONG_KEY));
    }

    void fileErrors_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("expected");
        QTest::newRow("encrypt, missing source") << 1 << "missing" << "out" << int(FILECIPHER_SOURCE_UNREADABLE);
        QTest::newRow("decrypt, missing source") << 0 << "missing" << "out" << int(FILECIPHER_SOURCE_UNREADABLE);
        QTest::newRow("encrypt, folder as source") << 1 << "." << "out" << int(FILECIPHER_SOURCE_UNREADABLE);
        QTest::newRow("encrypt, target in missing folder") << 1 << "plain" << "nowhere/out" << int(FILECIPHER_TARGET_UNWRITABLE);
        QTest::newRow("decrypt, target in missing folder") << 0 << "sealed" << "nowhere/out" << int(FILECIPHER_TARGET_UNWRITABLE);
        QTest::newRow("decrypt, folder as target") << 0 << "sealed" << "." << int(FILECIPHER_TARGET_UNWRITABLE);
    }
    void fileErrors()
    {
        QFETCH(int, mode);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, expected);
        QVERIFY(!seal("some text").isEmpty());
        QCOMPARE(runCipher(mode, path(source), path(target)), expected);
        QVERIFY(QFile::exists(path("sealed")));
        QVERIFY(!QFile::exists(path("nowhere")));
    }

    void callsOutOfOrder()
    {
        QVERIFY(writeFile(path("plain"), "text"));
        const QByteArray src = path("plain").toUtf8(), dst = path("out").toUtf8();
        // No buffers yet.
        QCOMPARE(int(encrypt_file(src, dst)), int(FILECIPHER_NO_BUFFERS));
        QVERIFY(allocate_buffers());
        // No key yet.
        QCOMPARE(int(encrypt_file(src, dst)), int(FILECIPHER_NOT_INITIALIZED));
        // Set up for the other direction, and an empty key.
        operation_initialization(kKey, 1, 4, 0);
        QCOMPARE(int(decrypt_file(src, dst)), int(FILECIPHER_NOT_INITIALIZED));
        operation_initialization("", 1, 4, 0);
        QCOMPARE(int(encrypt_file(src, dst)), int(FILECIPHER_NOT_INITIALIZED));
        // The key does not outlive the buffers.
        operation_initialization(kKey, 1, 4, 0);
        deallocate_buffers();
        QVERIFY(allocate_buffers());
        QCOMPARE(int(encrypt_file(src, dst)), int(FILECIPHER_NOT_INITIALIZED));
        deallocate_buffers();
        QVERIFY(!QFile::exists(path("out")));
    }

    void derivationLimits_data()
    {
        QTest::addColumn<quint64>("ops");
        QTest::addColumn<quint64>("mem");
        QTest::addColumn<int>("expected");
        QTest::newRow("cheapest") << quint64(1) << quint64(8192) << 0;
        QTest::newRow("largest") << quint64(10) << quint64(1024ull * 1024 * 1024) << 0;
        QTest::newRow("11 passes") << quint64(11) << quint64(8192) << int(FILECIPHER_UNSUPPORTED);
        QTest::newRow("too much memory") << quint64(1) << quint64(1024ull * 1024 * 1024 + 1) << int(FILECIPHER_UNSUPPORTED);
        QTest::newRow("too little memory") << quint64(1) << quint64(8191) << int(FILECIPHER_UNSUPPORTED);
    }
    void derivationLimits()
    {
        QFETCH(quint64, ops);
        QFETCH(quint64, mem);
        QFETCH(int, expected);
        QCOMPARE(filecipher_set_kdf_limits(ops, mem), expected);
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }
};

QTEST_GUILESS_MAIN(TestFileCipher)
#include "tst_filecipher.moc"
