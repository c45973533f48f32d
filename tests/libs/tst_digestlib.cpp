// MD5 through the library's C-style contract, against the RFC 1321 test suite.

#include "libs/digestlib/digestlib.h"

#include <QTest>

namespace {

// Hashes data in chunks of pieceSize bytes through MD5Init2, MD5Update2 and MD5Final2, and returns
// the 16-byte digest as 32 lowercase hex characters; the last chunk is shorter when the size is
// not a multiple, e.g. 10 bytes in pieces of 7 go as 7 then 3.
QByteArray md5Hex(const QByteArray &data, int pieceSize)
{
    MD5Context2 ctx;
    MD5Init2(&ctx);
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    // Empty input makes no update call at all, so MD5Final2 alone must give the empty-message
    // digest.
    for (qsizetype at = 0; at < data.size(); at += pieceSize)
        MD5Update2(&ctx, bytes + at, size_t(qMin<qsizetype>(pieceSize, data.size() - at)));
    unsigned char digest[16];
    MD5Final2(digest, &ctx);
    return QByteArray(reinterpret_cast<const char *>(digest), 16).toHex();
}

} // namespace

class TestDigestlib : public QObject {
    Q_OBJECT

private slots:
    void rfc1321_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << QByteArray("message digest")
                                        << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                  << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("alphanumeric")
            << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
            << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("digits")
            << QByteArray("1234567890123456789012345678901234567890"
                          "1234567890123456789012345678901234567890")
            << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }
    void rfc1321()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        // The piece size is at least 1, since a step of 0 would never advance the loop.
        QCOMPARE(md5Hex(input, int(qMax<qsizetype>(input.size(), 1))), digest);
        // Fed in pieces that straddle the 64-byte blocks, the digest is the same.
        QCOMPARE(md5Hex(input, 1), digest);
        QCOMPARE(md5Hex(input, 7), digest);
    }

    // All 256 byte values, zero and high bytes included, in one update of four 64-byte blocks.
    void binaryBytes()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QCOMPARE(md5Hex(all, 256), QByteArray("e2c865db4162bed963bfaa9ef6ac18f0"));
    }

    // After MD5Final2 every byte of the context's record must be zero.
    void recordWipedAfterFinal()
    {
        MD5Context2 ctx;
        MD5Init2(&ctx);
        MD5Update2(&ctx, reinterpret_cast<const unsigned char *>("abc"), 3);
        unsigned char digest[16];
        MD5Final2(digest, &ctx);
        for (unsigned char b : ctx.record)
            QCOMPARE(int(b), 0);
        // A finished record is no longer live: updates are ignored, the digest is zero.
        MD5Update2(&ctx, reinterpret_cast<const unsigned char *>("abc"), 3);
        MD5Final2(digest, &ctx);
        for (unsigned char b : digest)
            QCOMPARE(int(b), 0);
    }
};

// QTEST_GUILESS_MAIN runs without a GUI application, since only hashing is tested.
QTEST_GUILESS_MAIN(TestDigestlib)
#include "tst_digestlib.moc"
