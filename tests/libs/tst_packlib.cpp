// The compression library through its C-style contract: round trips, the
// output bound of decompression, and broken input reported without a partial
// target left behind.

#include "libs/packlib/packlib.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zstd.h>

#include <algorithm>

#include <unistd.h>

namespace {

using testfiles::randomBytes;
using testfiles::readFile;
using testfiles::writeFile;

// One compression run: alb, cf or dcf, dalb.
int run(bool compress, const QString &src, const QString &dst)
{
    if (!alb())
        return 1000;
    const QByteArray s = src.toUtf8(), d = dst.toUtf8();
    int rc = compress ? cf(s.constData(), d.constData(), 0) : dcf(s.constData(), d.constData(), 0);
    dalb();
    return rc;
}

enum Content { Random, Zeros, Text, FixedFrame };

// Bytes the decompressor hands on per call: the larger of zstd's two
// recommended streaming output sizes.
int outputBufferSize()
{
    return int(std::max(ZSTD_CStreamOutSize(), ZSTD_DStreamOutSize()));
}

// A small valid frame, not made by cf, holding 131,591 zero bytes: exactly
// one output buffer.
const QByteArray kFrameOf131591Zeros =
    QByteArray::fromHex("28b52ffd04585400001000000100fbff39c0023b1000007c9ccc9b");

enum Broken { Garbage, Empty, Truncated, FlippedByte, TrailingGarbage };

QByteArray make(int content, qsizetype size)
{
    switch (content) {
    case Random:
        return randomBytes(size, quint32(size) + 1);
    case Zeros:
        return QByteArray(size, '\0');
    default: {
        QByteArray text;
        while (text.size() < size)
            text += "00042Dear friend, the meeting is at noon.\r\n";
        return text.left(size);
    }
    }
}

} // namespace

class TestPacklib : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    QByteArray pack(const QByteArray &plain)
    {
        if (!writeFile(path("plain"), plain) || run(true, path("plain"), path("packed")) != 0)
            return {};
        return readFile(path("packed"));
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Through descriptors the caller holds: the output goes at the target's
    // position, after what the caller put there; a stream cut short, after
    // much plaintext was written, leaves the target as it was handed over.
    void descriptorRuns()
    {
        const QByteArray plain = make(Text, 300000);
        const QByteArray packed = pack(plain);
        QVERIFY(!packed.isEmpty());
        QVERIFY(writeFile(path("fd-packed"), packed));
        QVERIFY(writeFile(path("fd-cut"), packed.left(packed.size() - 10)));
        for (const bool whole : {true, false}) {
            QFile source(path(whole ? "fd-packed" : "fd-cut"));
            QFile target(path("fd-target"));
            QVERIFY(source.open(QIODevice::ReadOnly)
                    && target.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QVERIFY(target.write("kept") == 4 && target.flush());
            QVERIFY(alb());
            const int rc = packlib_dcf_fd(source.handle(), target.handle());
            dalb();
            target.close();
            if (whole) {
                QCOMPARE(rc, int(PACKLIB_OK));
                QCOMPARE(readFile(path("fd-target")), "kept" + plain);
            } else {
                QCOMPARE(rc, int(PACKLIB_TRUNCATED));
                QCOMPARE(readFile(path("fd-target")), QByteArray("kept"));
            }
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << int(Text) << 0;
        QTest::newRow("one byte") << int(Text) << 1;
        QTest::newRow("message text") << int(Text) << 61440;
        QTest::newRow("incompressible, largest file") << int(Random) << 2027520;
        QTest::newRow("zeros, exactly at the bound") << int(Zeros) << int(kPacklibMaxOutput);
    }
    void roundTrip()
    {
        QFETCH(int, content);
        QFETCH(int, size);
        const QByteArray plain = make(content, size);
        const QByteArray packed = pack(plain);
        QVERIFY(!packed.isEmpty());
        if (content == Random) // stored, not blown up
            QVERIFY(packed.size() < plain.size() + plain.size() / 100 + 64);
        else if (size > 1000)
            QVERIFY(packed.size() < plain.size() / 10);

        QCOMPARE(run(false, path("packed"), path("unpacked")), 0);
        QCOMPARE(readFile(path("unpacked")), plain);
    }

    // Output that ends exactly where the output buffer ends, once or several
    // times over, is a complete frame like any other; sizes one below and one
    // above take the other paths through the decoder loop. A frame that ends
    // at a buffer end and is followed by another must go on to the second.
    void outputAtBufferEnd_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("secondFrame");
        const int buffer = outputBufferSize();
        for (int times : {1, 2, 8}) {
            for (int delta : {-1, 0, 1})
                QTest::addRow("zeros, %d x buffer %+d", times, delta)
                    << int(Zeros) << times * buffer + delta << false;
            // Input that takes several reads.
            QTest::addRow("random, %d x buffer", times) << int(Random) << times * buffer << false;
        }
        QTest::newRow("fixed frame of 131,591 zeros") << int(FixedFrame) << 131591 << false;
        QTest::newRow("zeros to the buffer end, then a second frame")
            << int(Zeros) << buffer << true;
    }
    void outputAtBufferEnd()
    {
        QFETCH(int, content);
        QFETCH(int, size);
        QFETCH(bool, secondFrame);
        QByteArray plain;
        QByteArray packed;
        if (content == FixedFrame) {
            plain = QByteArray(size, '\0');
            packed = kFrameOf131591Zeros;
        } else {
            plain = make(content, size);
            packed = pack(plain);
        }
        QVERIFY(!packed.isEmpty());
        if (secondFrame) {
            const QByteArray tail = "and a second frame";
            const QByteArray packedTail = pack(tail);
            QVERIFY(!packedTail.isEmpty());
            plain += tail;
            packed += packedTail;
        }
        QVERIFY(writeFile(path("packed"), packed));
        QCOMPARE(run(false, path("packed"), path("unpacked")), 0);
        QCOMPARE(readFile(path("unpacked")), plain);
    }

    // A tiny stream that expands past the bound must stop there and leave
    // nothing, not even a file that was there before.
    void expansionBeyondBound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("frames");
        QTest::newRow("one byte past") << qint64(kPacklibMaxOutput + 1) << 1;
        QTest::newRow("64 MiB") << qint64(64) * 1024 * 1024 << 1;
        // Each frame alone stays below the bound; the output counts as a whole.
        QTest::newRow("two frames of 3 MiB") << qint64(3) * 1024 * 1024 << 2;
    }
    void expansionBeyondBound()
    {
        QFETCH(qint64, size);
        QFETCH(int, frames);
        const QByteArray frame = pack(QByteArray(size, '\0'));
        QVERIFY(!frame.isEmpty());
        const QByteArray bomb = frame.repeated(frames);
        QVERIFY(bomb.size() < 64 * 1024);
        QVERIFY(writeFile(path("packed"), bomb));
        QVERIFY(writeFile(path("unpacked"), "old"));
        QCOMPARE(run(false, path("packed"), path("unpacked")), int(PACKLIB_TOO_LARGE));
        QVERIFY(!QFile::exists(path("unpacked")));
    }

    void brokenInput_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("not compressed data") << int(Garbage) << int(PACKLIB_BAD_DATA);
        QTest::newRow("empty file") << int(Empty) << int(PACKLIB_BAD_DATA);
        QTest::newRow("cut in the middle") << int(Truncated) << int(PACKLIB_TRUNCATED);
        QTest::newRow("flipped byte") << int(FlippedByte) << int(PACKLIB_BAD_DATA);
        QTest::newRow("garbage after the frame") << int(TrailingGarbage) << int(PACKLIB_BAD_DATA);
    }
    void brokenInput()
    {
        QFETCH(int, kind);
        QFETCH(int, expected);
        QByteArray packed = pack(make(Text, 200000));
        QVERIFY(!packed.isEmpty());
        switch (kind) {
        case Garbage:
            packed = "this is plain text, not a compressed stream";
            break;
        case Empty:
            packed.clear();
            break;
        case Truncated:
            packed.truncate(packed.size() / 2);
            break;
        case FlippedByte:
            packed[packed.size() / 2] = static_cast<char>(packed[packed.size() / 2] ^ 0x10);
            break;
        case TrailingGarbage:
            packed += "junk";
            break;
        }
        QVERIFY(writeFile(path("broken"), packed));
        QVERIFY(writeFile(path("unpacked"), "old"));
        // A second link to the target shows what its blocks hold once the
        // target's name is gone.
        QFile::remove(path("unpacked.link"));
        QCOMPARE(::link(QFile::encodeName(path("unpacked")).constData(),
                        QFile::encodeName(path("unpacked.link")).constData()),
                 0);
        QCOMPARE(run(false, path("broken"), path("unpacked")), expected);
        QVERIFY(!QFile::exists(path("unpacked")));
        const QByteArray left = readFile(path("unpacked.link"));
        QVERIFY2(left.count('\0') == left.size(), "decompressed bytes survive in the unlinked target");
    }

    void fileErrors_data()
    {
        QTest::addColumn<bool>("compress");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("expected");
        QTest::newRow("cf, missing source") << true << "missing" << "out" << int(PACKLIB_SOURCE_UNREADABLE);
        QTest::newRow("dcf, missing source") << false << "missing" << "out" << int(PACKLIB_SOURCE_UNREADABLE);
        QTest::newRow("cf, target in missing folder") << true << "plain" << "nowhere/out" << int(PACKLIB_TARGET_UNWRITABLE);
        QTest::newRow("dcf, target in missing folder") << false << "packed" << "nowhere/out" << int(PACKLIB_TARGET_UNWRITABLE);
    }
    void fileErrors()
    {
        QFETCH(bool, compress);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, expected);
        QVERIFY(!pack("some text").isEmpty());
        QCOMPARE(run(compress, path(source), path(target)), expected);
        QVERIFY(!QFile::exists(path("out")));
    }

    void withoutBuffers()
    {
        QVERIFY(writeFile(path("plain"), "text"));
        const QByteArray src = path("plain").toUtf8(), dst = path("out").toUtf8();
        QCOMPARE(cf(src, dst, 0), int(PACKLIB_NO_BUFFERS));
        QCOMPARE(dcf(src, dst, 0), int(PACKLIB_NO_BUFFERS));
        QVERIFY(!QFile::exists(path("out")));
    }
};

QTEST_GUILESS_MAIN(TestPacklib)
#include "tst_packlib.moc"
