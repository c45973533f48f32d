// Key normalisation and key checksum.

#include "keys/CRC.h"

#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

namespace {

// Independent reference: zlib's table-driven CRC-32 over the low bytes of
// the code units.
QString zlibCrcHex(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes.constData()),
                static_cast<uInt>(bytes.size()));
    return QStringLiteral("%1").arg(static_cast<quint32>(crc), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class TestCrc : public QObject {
    Q_OBJECT

private slots:
    void normalizeKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only blanks and controls")
            << QStringLiteral(" \t\r\n\x01\x1f ") << QString();
        QTest::newRow("lower case") << QStringLiteral("abc") << QStringLiteral("ABC");
        QTest::newRow("spaces inside") << QStringLiteral("a b c") << QStringLiteral("ABC");
        QTest::newRow("tab and line break")
            << QStringLiteral("ab\tcd\r\nef") << QStringLiteral("ABCDEF");
        QTest::newRow("accented letters")
            << QString::fromUtf8("äöü éà ñ") << QString::fromUtf8("ÄÖÜÉÀÑ");
        // Code units whose low byte is 0..32 are dropped though they are
        // printable: U+2020 (low byte 0x20) and U+0100 (low byte 0x00).
        QTest::newRow("low byte 32 or less")
            << QString::fromUtf8("x\u2020y\u0100z") << QStringLiteral("XYZ");
        // U+0152 has low byte 0x52: kept.
        QTest::newRow("low byte above 32")
            << QString::fromUtf8("a\u0152") << QString::fromUtf8("A\u0152");
        QTest::newRow("byte 33 kept") << QStringLiteral("!") << QStringLiteral("!");
    }
    void normalizeKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, normalized);
        QCOMPARE(CRC::NormalizeKey(key), normalized);
    }

    void knownChecksums_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<int>("checksum");
        QTest::newRow("empty") << QString() << "00000000" << 1000;
        QTest::newRow("only spaces") << QStringLiteral("    ") << "00000000" << 1000;
        QTest::newRow("abc") << QStringLiteral("abc") << "A3830348" << 6032;
        QTest::newRow("a b c") << QStringLiteral("a b c") << "A3830348" << 6032;
        QTest::newRow("ABC") << QStringLiteral("ABC") << "A3830348" << 6032;
        QTest::newRow("check value") << QStringLiteral("123456789") << "CBF43926" << 8034;
    }
    void knownChecksums()
    {
        QFETCH(QString, key);
        QFETCH(QString, hex);
        QFETCH(int, checksum);
        QCOMPARE(CRC::Crc32Hex(CRC::NormalizeKey(key)), hex);
        QCOMPARE(int(CRC::KeyChecksum(key)), checksum);
    }

    // Crc32Hex works on its argument as given (no normalisation).
    void crcOfRawText()
    {
        QCOMPARE(CRC::Crc32Hex(QStringLiteral("abc")), QStringLiteral("352441C2"));
        QCOMPARE(CRC::Crc32Hex(QString()), QStringLiteral("00000000"));
    }

    // A CRC below 0x10000000 keeps its leading zeros. Searches short
    // strings for one, then checks the padding and the value.
    void leadingZerosKept()
    {
        int found = 0;
        for (int i = 0; i < 100000 && found < 3; ++i) {
            const QString s = QString::number(i);
            const QString ref = zlibCrcHex(s);
            if (!ref.startsWith(QLatin1Char('0')))
                continue;
            ++found;
            const QString hex = CRC::Crc32Hex(s);
            QCOMPARE(hex.size(), 8);
            QCOMPARE(hex, ref);
        }
        QVERIFY(found > 0);
    }

    // A batch of texts of every length up to 80, with code units over the
    // whole 16-bit range, against zlib.
    void batchAgainstZlib()
    {
        QRandomGenerator gen(20240521);
        for (int i = 0; i < 2000; ++i) {
            const int len = i % 81;
            QString s;
            for (int k = 0; k < len; ++k) {
                const quint16 unit = (i % 3 == 0) ? quint16(gen.bounded(0x10000))
                                                  : quint16(gen.bounded(256));
                s.append(QChar(unit));
            }
            QCOMPARE(CRC::Crc32Hex(s), zlibCrcHex(s));
        }
    }

    // The checksum is always in 1000..9999 and matches the fold of the
    // independent CRC read as a signed number.
    void checksumRangeAndFold()
    {
        QRandomGenerator gen(77);
        for (int i = 0; i < 2000; ++i) {
            QString key;
            const int len = 1 + int(gen.bounded(64));
            for (int k = 0; k < len; ++k)
                key.append(QChar(quint16(33 + gen.bounded(90))));
            const qint16 sum = CRC::KeyChecksum(key);
            QVERIFY2(sum >= 1000 && sum <= 9999, qPrintable(key));
            const qint64 v = qint32(zlibCrcHex(CRC::NormalizeKey(key)).toUInt(nullptr, 16));
            QCOMPARE(qint64(sum), (v < 0 ? -v : v) % 9000 + 1000);
        }
    }

    void checksumIgnoresCaseAndBlanks_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("tab inside") << QStringLiteral("secret key one") << QStringLiteral("secret\tkey\tone");
        QTest::newRow("line breaks") << QStringLiteral("abcdefghijklmnop") << QStringLiteral("abcd\r\nefgh\nijklmnop");
        QTest::newRow("case") << QStringLiteral("Hello World 2024") << QStringLiteral("hELLO wORLD 2024");
        QTest::newRow("accented case") << QString::fromUtf8("schlüssel ärger") << QString::fromUtf8("SCHLÜSSEL ÄRGER");
    }
    void checksumIgnoresCaseAndBlanks()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(CRC::KeyChecksum(a), CRC::KeyChecksum(b));
        QCOMPARE(CRC::KeyChecksum(a), CRC::KeyChecksum(CRC::NormalizeKey(a)));
    }

    void updateByteAndShift()
    {
        QCOMPARE(CRC::ShiftRightOne(0x80000001u), 0x40000000u);
        QCOMPARE(CRC::ShiftRightOne(0xFFFFFFFFu), 0x7FFFFFFFu);
        QCOMPARE(CRC::ShiftRightOne(0u), 0u);
        // One step from the initial register, fed 'a', then inverted, is the
        // CRC of "a".
        quint32 reg = 0xFFFFFFFFu;
        CRC::Crc32UpdateByte(reg, 'a');
        QCOMPARE(~reg, 0xE8B7BE43u);
    }
};

QTEST_GUILESS_MAIN(TestCrc)
#include "tst_crc.moc"
