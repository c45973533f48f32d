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
        // Printable characters are kept whatever the low byte of their code
        // unit: U+2020 (0x20), U+0100 (0x00), U+0152 (0x52).
        QTest::newRow("printable with a low byte of 32 or less")
            << QString::fromUtf8("x\u2020y\u0100z") << QString::fromUtf8("X\u2020Y\u0100Z");
        QTest::newRow("low byte above 32")
            << QString::fromUtf8("a\u0152") << QString::fromUtf8("A\u0152");
        QTest::newRow("byte 33 kept") << QStringLiteral("!") << QStringLiteral("!");
        // Cyrillic capitals U+0410..U+0420 have low bytes 0x10..0x20.
        QTest::newRow("Cyrillic capitals")
            << QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПР") << QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПР");
        QTest::newRow("Cyrillic small letters")
            << QString::fromUtf8("абвгдежзийклмнопр") << QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПР");
        QTest::newRow("A macron, G dot, CJK")
            << QString::fromUtf8("āĀ ġĠ 一") << QString::fromUtf8("ĀĀĠĠ一");
        // The low surrogate of U+1F600 is 0xDE00.
        QTest::newRow("supplementary symbol kept whole")
            << QString::fromUtf8("a😀b") << QString::fromUtf8("A😀B");
        QTest::newRow("supplementary letter upper-cased")
            << QString::fromUtf8("\U00010428\U00010429") << QString::fromUtf8("\U00010400\U00010401");
        // Letters without a one-character capital stay as they are.
        QTest::newRow("sharp s: 8 stay 8")
            << QString::fromUtf8("ßßßßßßßß") << QString::fromUtf8("ßßßßßßßß");
        QTest::newRow("sharp s in a word")
            << QString::fromUtf8("straße") << QString::fromUtf8("STRAßE");
        QTest::newRow("n with apostrophe, ff ligature")
            << QString::fromUtf8("ŉﬀ") << QString::fromUtf8("ŉﬀ");
        QTest::newRow("dotted capital I stays one character")
            << QString::fromUtf8("İi") << QString::fromUtf8("İI");
        QTest::newRow("title-case digraph") << QString::fromUtf8("ǅǆ") << QString::fromUtf8("ǄǄ");
        QTest::newRow("DEL and C1 controls dropped")
            << QString::fromUtf8("a\u007fb\u0080c\u0085d") << QStringLiteral("ABCD");
        QTest::newRow("tab, line break, zero-width space, no-break space dropped")
            << QString::fromUtf8("a\tb\nc\u200Bd\u00A0e") << QStringLiteral("ABCDE");
        QTest::newRow("other format characters dropped")
            << QString::fromUtf8("a\u200Eb\uFEFFc\u00ADd\u2060e") << QStringLiteral("ABCDE");
        QTest::newRow("other white space dropped")
            << QString::fromUtf8("a\u3000b\u2028c\u2029d\u2003e") << QStringLiteral("ABCDE");
        QTest::newRow("decomposed letter composed")
            << QString::fromUtf8("e\u0301") << QString::fromUtf8("É");
        // What is dropped or upper-cased can leave a letter and a mark that
        // compose; the result is composed too.
        QTest::newRow("mark after a dropped character")
            << QString::fromUtf8("e\u200B\u0301") << QString::fromUtf8("É");
        QTest::newRow("mark after upper-casing")
            << QString::fromUtf8("i\u0307") << QString::fromUtf8("İ");
    }
    void normalizeKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, normalized);
        QCOMPARE(CRC::NormalizeKey(key), normalized);
        // A normalised key is its own normal form, so the length and the
        // checksum of a key field's text and of its normalised form agree.
        QCOMPARE(CRC::NormalizeKey(normalized), normalized);
    }

    // Keys that look alike but are different keys: neither the normalised
    // text nor the checksum may match.
    void differentKeys_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("sharp s and SS")
            << QString::fromUtf8("straße") << QStringLiteral("STRASSE");
        QTest::newRow("eight sharp s and sixteen S")
            << QString::fromUtf8("ßßßßßßßß") << QStringLiteral("SSSSSSSSSSSSSSSS");
        QTest::newRow("Cyrillic capitals in front")
            << QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПРabcdefghijklmnop")
            << QStringLiteral("abcdefghijklmnop");
        QTest::newRow("A macron, G dot, CJK inside")
            << QString::fromUtf8("abcdĀefghĠijkl一mnop") << QStringLiteral("abcdefghijklmnop");
        QTest::newRow("dotted capital I and plain I")
            << QString::fromUtf8("İSTANBUL") << QStringLiteral("ISTANBUL");
    }
    void differentKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(CRC::NormalizeKey(a) != CRC::NormalizeKey(b));
        QVERIFY(CRC::Crc32Hex(CRC::NormalizeKey(a)) != CRC::Crc32Hex(CRC::NormalizeKey(b)));
        QVERIFY(CRC::KeyChecksum(a) != CRC::KeyChecksum(b));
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
        QTest::newRow("Cyrillic case")
            << QString::fromUtf8("абвгдежзийклмнопр") << QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПР");
        QTest::newRow("supplementary case")
            << QString::fromUtf8("\U00010428\U00010429 key") << QString::fromUtf8("\U00010400\U00010401 KEY");
        QTest::newRow("decomposed and precomposed")
            << QString::fromUtf8("cafe\u0301 schlu\u0308ssel") << QString::fromUtf8("café schlüssel");
        QTest::newRow("no-break and zero-width spaces")
            << QString::fromUtf8("secret\u00A0key\u200Bone") << QStringLiteral("secret key one");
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
