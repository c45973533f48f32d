// The message file's pieces: digest, number fields, container layout and
// reading rules, decoy header, cipher key, and the names under which a
// received file is saved.

#include "TestWindow.h"
#include "engine/EncDecMsg2.h"
#include "engine/MessageFile.h"
#include "engine/WorkFolder.h"
#include "support/FakeServices.h"
#include "text/Language.h"
#include "util/Random.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <sys/stat.h>

using namespace EncDecMsg2;

// Each private slot is a Qt Test function, run in declaration order after initTestCase; a slot
// whose name ends in _data fills the rows for the slot of the same name without that suffix, and
// the test function then runs once per row.
class TstMessageFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void md5Hex_data();
    void md5Hex();
    void md5DigestIsRaw();

    void leadingNumber_data();
    void leadingNumber();
    void paddedNumber_data();
    void paddedNumber();

    void containerRoundTrip_data();
    void containerRoundTrip();
    void containerLayoutIsByteExact();
    void inconsistentBodies_data();
    void inconsistentBodies();
    void digestCheck();

    void textLineBreaksAndUtf8();

    void fillerRangesAndLength();

    void decoyHeaderFieldsInRange();
    void decoyHeaderRepeatsForSameSeed();
    void decoyHeaderRoundsHalfToEven();

    void cipherKey_data();
    void cipherKey();
    void makeCipherKeyWithoutKeyShowsNoKeyMessage_data();
    void makeCipherKeyWithoutKeyShowsNoKeyMessage();

    void appendedFileNameFits_data();
    void appendedFileNameFits();

    void safeReceivedFileName_data();
    void safeReceivedFileName();
    void numberedFileName_data();
    void numberedFileName();
    void saveAsNewFileNeverReplaces();
    void saveAsNewFileDoesNotFollowLinks();
    void saveAsNewFileReportsUnwritableFolder();
    void savedFileIsForTheOwnerAlone();
};

void TstMessageFile::initTestCase()
{
    // The program texts must load before any test, because
    // makeCipherKeyWithoutKeyShowsNoKeyMessage compares a box's text with Language::ProgramText; a
    // failure here stops the remaining test functions.
    QVERIFY(Language::LoadProgramText(QStringLiteral("slp.dat")));
    // Language index 0 is fixed, so every compared program text comes from the same language
    // whatever ran before.
    Language::intLanguage = 0;
    // The size limits are set once, before any container, header or file name is built.
    SetSizeLimits();
}

void TstMessageFile::md5Hex_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("hex");
    // RFC 1321 test suite.
    QTest::newRow("empty") << QByteArray() << QByteArray("D41D8CD98F00B204E9800998ECF8427E");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0CC175B9C0F1B6A831C399E269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983CD24FB0D6963F7D28E17F72");
    QTest::newRow("message digest")
        << QByteArray("message digest") << QByteArray("F96B697D7CB7938D525A2F31AAF161D0");
    QTest::newRow("80 digits")
        << QByteArray("1234567890123456789012345678901234567890"
                      "1234567890123456789012345678901234567890")
        << QByteArray("57EDF4A22BE3C955AC49DA2E2107B67A");
    // The expected value comes from Qt's own MD5, upper-cased, so this row checks only that a zero
    // byte and a 0xff byte reach MD5Hex as data; the explicit size 2 keeps the zero byte from
    // ending the array.
    QTest::newRow("bytes 0 and 255")
        << QByteArray("\x00\xff", 2) << QCryptographicHash::hash(QByteArray("\x00\xff", 2),
                                                                 QCryptographicHash::Md5)
                                            .toHex()
                                            .toUpper();
}

void TstMessageFile::md5Hex()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, hex);
    // MD5Hex must give the digest as 32 upper-case hex characters, which is the form WithDigest
    // appends and CheckDigest compares.
    QCOMPARE(MD5Hex(input), hex);
}

void TstMessageFile::md5DigestIsRaw()
{
    // MD5Digest gives the raw 16 bytes; their upper-case hex must equal the "abc" row of
    // md5Hex_data.
    const QByteArray digest = MD5Digest("abc");
    QCOMPARE(digest.size(), 16);
    QCOMPARE(digest.toHex().toUpper(), QByteArray("900150983CD24FB0D6963F7D28E17F72"));
}

void TstMessageFile::leadingNumber_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<qint64>("value");
    // LeadingNumber reads digits from the start and stops at the first non-digit, so "12ab3" gives
    // 12; a field that does not open with a digit, even a space or an empty field, gives 0 and is
    // not an error.
    QTest::newRow("zero padded") << QByteArray("00042") << qint64(42);
    QTest::newRow("all digits") << QByteArray("99999") << qint64(99999);
    QTest::newRow("zeros") << QByteArray("000") << qint64(0);
    QTest::newRow("digits then letters") << QByteArray("12ab3") << qint64(12);
    QTest::newRow("no leading digit") << QByteArray("x1234") << qint64(0);
    QTest::newRow("space first") << QByteArray(" 123") << qint64(0);
    QTest::newRow("empty") << QByteArray() << qint64(0);
}

void TstMessageFile::leadingNumber()
{
    QFETCH(QByteArray, field);
    QFETCH(qint64, value);
    QCOMPARE(LeadingNumber(field), value);
}

void TstMessageFile::paddedNumber_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("text");
    // PaddedNumber pads with zeros to the width, and a value with more digits than the width keeps
    // only its last digits: 123456 at width 5 gives "23456".
    QTest::newRow("5 digits") << qint64(7) << 5 << QByteArray("00007");
    QTest::newRow("full") << qint64(99999) << 5 << QByteArray("99999");
    QTest::newRow("zero name") << qint64(0) << 3 << QByteArray("000");
    QTest::newRow("990") << qint64(990) << 3 << QByteArray("990");
    QTest::newRow("cut to last digits") << qint64(123456) << 5 << QByteArray("23456");
}

void TstMessageFile::paddedNumber()
{
    QFETCH(qint64, value);
    QFETCH(int, width);
    QFETCH(QByteArray, text);
    QCOMPARE(PaddedNumber(value, width), text);
}

void TstMessageFile::containerRoundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("with file") << QByteArray("Hello\r\nworld") << QByteArray("report.pdf")
                               << QByteArray("\x00\x01\xff data", 8);
    // File data of 64 'F' characters looks like hex digests, so the round trip shows that the
    // digest is taken from the fixed last 32 bytes and is not searched for.
    QTest::newRow("file data looks like a digest")
        << QByteArray("t") << QByteArray("a") << QByteArray(64, 'F');
    // 99999 is the largest text length the five-digit field holds, and 990 bytes is the longest
    // name AppendedFileNameFits accepts.
    QTest::newRow("largest text") << QByteArray(99999, 'x') << QByteArray("n") << QByteArray("d");
    QTest::newRow("990-byte name") << QByteArray("t") << QByteArray(990, 'n') << QByteArray("d");
    QTest::newRow("empty file data") << QByteArray("t") << QByteArray("empty.txt") << QByteArray();
}

void TstMessageFile::containerRoundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, data);
    // The container is the head, then the file data, then the digest, in the order an encryption
    // builds it.
    const QByteArray container = WithDigest(ContainerHead(text, name) + data);

    QByteArray body;
    bool matches = false;
    // CheckDigest reports two things: its return says whether the container could be split into
    // body and digest, and matches says whether the digest agrees with the body.
    QVERIFY(CheckDigest(container, body, matches));
    QVERIFY(matches);
    ContainerParts parts;
    QVERIFY(ParseContainerBody(body, parts));
    QCOMPARE(parts.text, text);
    QCOMPARE(parts.name, name);
    QCOMPARE(parts.data, data);
}

void TstMessageFile::containerLayoutIsByteExact()
{
    const QByteArray body = ContainerHead("Hi", "a.txt") + QByteArray("DATA");
    // Worked layout: "00002" is the five-digit text length, "Hi" the text, "005" the three-digit
    // name length, "a.txt" the name, and "DATA" the file data, which has no length field and runs
    // to the end of the body.
    QCOMPARE(body, QByteArray("00002Hi005a.txtDATA"));
    const QByteArray container = WithDigest(body);
    // WithDigest appends the 32 upper-case hex characters of the body's MD5 and nothing else.
    QCOMPARE(container, body + MD5Hex(body));

    // Without a file the filler is dropped unread.
    ContainerParts parts;
    // An empty name gives the name length "000", so whatever follows is filler and is not returned
    // as data.
    QVERIFY(ParseContainerBody(ContainerHead("Hi", QByteArray()) + QByteArray("filler"), parts));
    QCOMPARE(parts.text, QByteArray("Hi"));
    QVERIFY(parts.name.isEmpty());
    QVERIFY(parts.data.isEmpty());
}

void TstMessageFile::inconsistentBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    // Each row claims more bytes than follow: "00010abc000" says 10 text bytes where 6 remain,
    // "00003abc00" leaves two of the three name-length digits, and "99999" promises text that is
    // not there.
    QTest::newRow("shorter than the text length") << QByteArray("0001");
    QTest::newRow("text length past the end") << QByteArray("00010abc000");
    QTest::newRow("no name length") << QByteArray("00003abc00");
    QTest::newRow("name length past the end") << QByteArray("00003abc010ab");
    QTest::newRow("largest lengths, nothing there") << QByteArray("99999");
}

void TstMessageFile::inconsistentBodies()
{
    QFETCH(QByteArray, body);
    ContainerParts parts;
    // ParseContainerBody must return false instead of reading past the end of the body.
    QVERIFY(!ParseContainerBody(body, parts));
}

void TstMessageFile::digestCheck()
{
    // The container is "00004text000", 100 filler bytes and the digest.
    const QByteArray container = WithDigest(ContainerHead("text", "") + QByteArray(100, 'f'));
    QByteArray body;
    bool matches = true;

    QByteArray changed = container;
    // Byte 7 is the 'x' of "text"; changing it to 'X' leaves the container well formed but breaks
    // the digest.
    changed[7] = 'X';
    QVERIFY(CheckDigest(changed, body, matches));
    QVERIFY(!matches);
    // Even when the digest does not match, body holds everything except the last 32 bytes.
    QCOMPARE(body, changed.left(changed.size() - 32));

    // A lower-case digest is not the stored form.
    QByteArray lower = container;
    lower.replace(lower.size() - 32, 32, lower.right(32).toLower());
    QVERIFY(CheckDigest(lower, body, matches));
    // If the stored digest holds none of the letters A to F, lowering it changes nothing and it
    // still matches; otherwise the lower-case copy must not match.
    QCOMPARE(matches, lower == container);

    // 31 bytes cannot hold the 32-byte digest, so CheckDigest fails; exactly 32 bytes, the digest
    // of an empty body, checks and gives an empty body.
    QVERIFY(!CheckDigest(QByteArray(31, 'A'), body, matches));
    QVERIFY(CheckDigest(MD5Hex(QByteArray()), body, matches));
    QVERIFY(matches);
    QVERIFY(body.isEmpty());
}

void TstMessageFile::textLineBreaksAndUtf8()
{
    // The text mixes LF, CRLF and a lone CR; storing turns each into CRLF without doubling an
    // existing CRLF, and reading turns each CRLF back into LF.
    const QString text = QStringLiteral("Grüße\nzweite Zeile\r\ndritte\rvierte €");
    const QByteArray stored = TextToContainer(text);
    QVERIFY(!stored.contains("\r\r"));
    QCOMPARE(stored, QStringLiteral("Grüße\r\nzweite Zeile\r\ndritte\r\nvierte €").toUtf8());
    // Lengths count bytes: "ü", "ß" and "€" take more than one.
    QCOMPARE(ContainerHead(stored, "").left(5),
             PaddedNumber(stored.size(), 5));
    // UTF-8 takes more bytes than the string has UTF-16 units here, so a length counted in
    // characters would be too short.
    QVERIFY(stored.size() > text.size());
    QCOMPARE(TextFromContainer(stored), QStringLiteral("Grüße\nzweite Zeile\ndritte\nvierte €"));
}

void TstMessageFile::fillerRangesAndLength()
{
    // A fixed seed makes the twenty fillers the same on every run of the test.
    Rnd::Randomize(QByteArray("filler test"));
    for (int run = 0; run < 20; ++run) {
        const QByteArray filler = MakeFiller();
        // Each filler is 20000 to 50000 bytes long and holds no 0x00 or 0xff byte.
        QVERIFY(filler.size() >= 20000 && filler.size() <= 50000);
        QVERIFY(!filler.contains('\x00'));
        QVERIFY(!filler.contains('\xff'));
    }
}

// Reads a little-endian number from the header.
static quint32 LittleEndian(const QByteArray &bytes, int offset, int size)
{
    // The loop starts at the highest byte and shifts left, so the byte at offset ends lowest:
    // bytes 0x14 0x00 at offset 4 give 20.
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

void TstMessageFile::decoyHeaderFieldsInRange()
{
    // The eleven extensions a decoy name may end in; all eleven must be drawn over the runs.
    const QSet<QByteArray> extensions = {"doc", "xls", "txt", "xml", "prn", "pdf",
                                         "ppt", "rtf", "odt", "ods", "lwp"};
    QSet<int> lengthsSeen, flagsSeen, methodsSeen, extrasLow, extrasHigh, dateLows, dateHighs;
    // The lowest and highest value seen of the time's low byte and of each
    // CRC byte, which are drawn from the whole byte range.
    int lowest[5] = {255, 255, 255, 255, 255};
    int highest[5] = {0, 0, 0, 0, 0};
    QSet<QByteArray> extensionsSeen;
    // The range checks hold for any seed; the counts after the loop expect every possible value to
    // turn up within the 3000 runs.
    Rnd::RandomizeFromSystem();
    for (int run = 0; run < 3000; ++run) {
        // The claimed ciphertext sizes step by 7919 and wrap below 2200000: run 1 gives 7920.
        const qint64 c = 1 + (run * 7919) % 2200000;
        const QByteArray h = MakeDecoyHeader(c);
        // Byte 11 gives the header length, 37 to 42, and the header is exactly that long, so the
        // name after byte 30 has n = length − 34 letters, a dot and a three-letter extension; 37
        // gives a seven-byte name such as "abc.pdf".
        const int length = static_cast<unsigned char>(h.at(11));
        QVERIFY2(length >= 37 && length <= 42, qPrintable(QString::number(length)));
        QCOMPARE(h.size(), length);
        const int n = length - 34;

        // The fields sit at the offsets of a ZIP local file header: signature, version 20, flags 0
        // or 2, and method 0 or 8.
        QCOMPARE(h.left(4), QByteArray("PK\x03\x04"));
        QCOMPARE(LittleEndian(h, 4, 2), 20u);
        const quint32 flags = LittleEndian(h, 6, 2);
        QVERIFY(flags == 0 || flags == 2);
        const quint32 method = LittleEndian(h, 8, 2);
        QVERIFY(method == 0 || method == 8);
        const int dateLow = static_cast<unsigned char>(h.at(12));
        const int dateHigh = static_cast<unsigned char>(h.at(13));
        // The two date bytes range over 52..64 and 60..64, which is why 13 and 5 distinct values
        // are expected at the end.
        QVERIFY(dateLow >= 52 && dateLow <= 64);
        QVERIFY(dateHigh >= 60 && dateHigh <= 64);
        dateLows << dateLow;
        dateHighs << dateHigh;
        for (int i = 0; i < 5; ++i) {
            // Index 0 reads byte 10, the time's low byte, and indexes 1 to 4 read bytes 14 to 17,
            // the CRC.
            const int b = static_cast<unsigned char>(h.at(i == 0 ? 10 : 13 + i));
            lowest[i] = qMin(lowest[i], b);
            highest[i] = qMax(highest[i], b);
        }

        const quint32 uncompressed = LittleEndian(h, 22, 4);
        // The uncompressed size is 105 to 115 percent of the ciphertext size: for c = 7920 it lies
        // within 8316..9108.
        QVERIFY(uncompressed >= std::floor(c * 1.05) && uncompressed <= std::ceil(c * 1.15));
        const quint32 compressed = LittleEndian(h, 18, 4);
        // The compressed size is 40 to 75 percent of that uncompressed size, not of c.
        QVERIFY(compressed >= std::floor(uncompressed * 0.40)
                && compressed <= std::ceil(uncompressed * 0.75));

        // The name-length field counts the n letters, the dot and the three extension letters.
        QCOMPARE(LittleEndian(h, 26, 2), quint32(n + 4));
        const quint32 extra = LittleEndian(h, 28, 2);
        // The extra-field length is 1 to 126, and values are tallied on each side of 63 so that
        // both halves must occur.
        QVERIFY(extra >= 1 && extra <= 126);

        const QByteArray name = h.mid(30);
        QCOMPARE(name.size(), n + 4);
        for (int i = 0; i < n; ++i)
            QVERIFY(name.at(i) >= 'a' && name.at(i) <= 'z');
        QCOMPARE(name.at(n), '.');
        QVERIFY(extensions.contains(name.mid(n + 1)));

        lengthsSeen << length;
        flagsSeen << int(flags);
        methodsSeen << int(method);
        extensionsSeen << name.mid(n + 1);
        (extra <= 63 ? extrasLow : extrasHigh) << int(extra);
    }
    // Every choice is actually drawn, not stuck on one value.
    QCOMPARE(lengthsSeen.size(), 6);
    QCOMPARE(flagsSeen.size(), 2);
    QCOMPARE(methodsSeen.size(), 2);
    QCOMPARE(extensionsSeen.size(), 11);
    QVERIFY(!extrasLow.isEmpty() && !extrasHigh.isEmpty());
    // 52..64 holds 13 values and 60..64 holds 5, so every date byte value must appear.
    QCOMPARE(dateLows.size(), 13);
    QCOMPARE(dateHighs.size(), 5);
    for (int i = 0; i < 5; ++i)
        QVERIFY2(lowest[i] <= 4 && highest[i] >= 251,
                 qPrintable(QStringLiteral("byte %1: %2..%3").arg(i).arg(lowest[i]).arg(highest[i])));
}

// Sizes are rounded half to even: for 50 bytes of ciphertext the claimed
// size (100 + q) / 2 is a half for every odd q, and 52.5 becomes 52.
void TstMessageFile::decoyHeaderRoundsHalfToEven()
{
    Rnd::RandomizeFromSystem();
    QSet<quint32> seen;
    for (int run = 0; run < 2000; ++run)
        seen << LittleEndian(MakeDecoyHeader(50), 22, 4);
    // The set must be exactly 52..58, with no value outside that range.
    QCOMPARE(seen, (QSet<quint32>{52, 53, 54, 55, 56, 57, 58}));
}

void TstMessageFile::decoyHeaderRepeatsForSameSeed()
{
    // Seeding again with the same bytes must give the same header, so the header draws only from
    // Rnd.
    Rnd::Randomize(QByteArray("seed"));
    const QByteArray first = MakeDecoyHeader(5000);
    Rnd::Randomize(QByteArray("seed"));
    QCOMPARE(MakeDecoyHeader(5000), first);
    // The sizes are rounded half to even: with q and p drawn, U = C(100+q)/100.
    const quint32 uncompressed = LittleEndian(first, 22, 4);
    QVERIFY(uncompressed >= 5250 && uncompressed <= 5750);
    // 5000 × (100 + q) / 100 equals 50 × (100 + q), so no rounding occurs and 5250..5750 covers q
    // from 5 to 15.
    QCOMPARE(uncompressed % 50, 0u); // 5000 × (100 + q) / 100 is a whole multiple of 50
}

void TstMessageFile::cipherKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("cipherKey");
    const QString k16 = QStringLiteral("ABCDEFGHIJKLMNOP");
    // Spaces are dropped and letters upper-cased; the 16 that remain repeat to 64 characters.
    QTest::newRow("16 repeated four times") << QStringLiteral("abcd efgh ijkl mnop")
                                            << k16 + k16 + k16 + k16;
    const QString k20 = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    // 20 letters fill 60 characters, and the first 4 letters complete the 64.
    QTest::newRow("20 three times and 4 more")
        << k20.toLower() << k20 + k20 + k20 + k20.left(4);
    const QString k40 = QStringLiteral("0123456789ABCDEFGHIJ0123456789KLMNOPQRST");
    QTest::newRow("40 then its first 24") << k40 << k40 + k40.left(24);
    const QString k64 = QString(32, QLatin1Char('A')) + QString(32, QLatin1Char('B'));
    QTest::newRow("64 is itself") << k64 << k64;
    QTest::newRow("tabs and line breaks do not count")
        << QStringLiteral("abcd\tefgh\nijkl\r\nmnop") << k16 + k16 + k16 + k16;
    QTest::newRow("accented letters upper-cased")
        << QStringLiteral("äöüäöüäöüäöüäöüä") << QStringLiteral("ÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄ").repeated(4);
    // A key of spaces only leaves nothing to repeat, so the cipher key is empty.
    QTest::newRow("only spaces") << QStringLiteral("    ") << QString();
    // Every letter counts, whatever the low byte of its code unit.
    const QString cyrillic = QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПРABCDEFGHIJKLMNOP");
    // 17 Cyrillic and 16 Latin letters make 33, so the first 31 are appended to reach 64.
    QTest::newRow("Cyrillic capitals kept")
        << QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПРabcdefghijklmnop") << cyrillic + cyrillic.left(31);
    // A sharp s has no one-character capital: sixteen stay sixteen.
    QTest::newRow("sharp s not doubled")
        << QString::fromUtf8("ßßßßßßßßßßßßßßßß") << QString::fromUtf8("ß").repeated(64);
}

void TstMessageFile::cipherKey()
{
    QFETCH(QString, key);
    QFETCH(QString, cipherKey);
    const QString made = CipherKeyFromKey(key);
    QCOMPARE(made, cipherKey);
    // Each non-empty cipher key is exactly 64 characters, whatever the key's length.
    if (!made.isEmpty())
        QCOMPARE(made.size(), 64);
}

void TstMessageFile::makeCipherKeyWithoutKeyShowsNoKeyMessage_data()
{
    // Titled like every box of the command: with its button's caption.
    QTest::addColumn<bool>("encryptMode");
    QTest::addColumn<QString>("title");
    // The expected title depends only on the window's mode.
    QTest::newRow("encrypt mode") << true << "Encrypt-Title";
    QTest::newRow("decrypt mode") << false << "Decrypt-Title";
}

void TstMessageFile::makeCipherKeyWithoutKeyShowsNoKeyMessage()
{
    QFETCH(bool, encryptMode);
    QFETCH(QString, title);
    fakes::FakeServices services;
    // One Ok answer is queued for the single box this test expects.
    services.messageBox.answers.enqueue(platform::Button::Ok);
    TestWindow window;
    window.encryptSelected = encryptMode;
    // With no key set, MakeCipherKey returns empty and shows one box that offers only an Ok
    // button.
    QVERIFY(MakeCipherKey(window).isEmpty());
    QCOMPARE(services.messageBox.shown.size(), 1);
    QCOMPARE(services.messageBox.shown[0].title, title);
    QCOMPARE(services.messageBox.shown[0].text, Language::ProgramText(382));
    QCOMPARE(services.messageBox.shown[0].buttons, platform::Buttons::Ok);

    // Once a key is set, the result equals CipherKeyFromKey and the count of boxes stays at one.
    window.key = QStringLiteral("a key of enough characters");
    QCOMPARE(MakeCipherKey(window), CipherKeyFromKey(window.key));
    QCOMPARE(services.messageBox.shown.size(), 1);
}

void TstMessageFile::appendedFileNameFits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fits");
    // Two limits apply: at most 990 characters and at most 999 UTF-8 bytes, so 499 "ä" and one "a"
    // make 500 characters in 999 bytes and fit.
    QTest::newRow("990 characters") << QString(990, QLatin1Char('a')) << true;
    QTest::newRow("991 characters") << QString(991, QLatin1Char('a')) << false;
    QTest::newRow("short") << QStringLiteral("report.pdf") << true;
    // 500 characters of two bytes each: fewer than 990 characters, but the
    // three-digit length field cannot hold 1,000 bytes.
    QTest::newRow("too many bytes") << QString(500, QChar(0x00E4)) << false;
    QTest::newRow("999 bytes") << QString(499, QChar(0x00E4)) + QLatin1Char('a') << true;
}

void TstMessageFile::appendedFileNameFits()
{
    QFETCH(QString, name);
    QFETCH(bool, fits);
    QCOMPARE(AppendedFileNameFits(name), fits);
}

void TstMessageFile::safeReceivedFileName_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("name");
    // Only the part after the last '/' or '\' is kept; if that part is empty, "." or "..", the
    // name becomes "appended-file".
    QTest::newRow("plain") << QByteArray("report.pdf") << QStringLiteral("report.pdf");
    QTest::newRow("climbing up") << QByteArray("../../evil") << QStringLiteral("evil");
    QTest::newRow("both separators") << QByteArray("a/b\\c.txt") << QStringLiteral("c.txt");
    QTest::newRow("absolute") << QByteArray("/etc/passwd") << QStringLiteral("passwd");
    QTest::newRow("dot dot") << QByteArray("..") << QStringLiteral("appended-file");
    QTest::newRow("dot") << QByteArray(".") << QStringLiteral("appended-file");
    QTest::newRow("ends in a separator") << QByteArray("folder/") << QStringLiteral("appended-file");
    QTest::newRow("dot dot after a folder") << QByteArray("x\\..") << QStringLiteral("appended-file");
    // ASCII control characters and DEL reject the whole name in favour of the fallback instead of
    // being replaced.
    QTest::newRow("control character") << QByteArray("a\x01" "b.txt")
                                       << QStringLiteral("appended-file");
    QTest::newRow("line break") << QByteArray("a\nb") << QStringLiteral("appended-file");
    QTest::newRow("delete character") << QByteArray("a\x7f") << QStringLiteral("appended-file");
    QTest::newRow("utf-8") << QStringLiteral("ärger.txt").toUtf8() << QStringLiteral("ärger.txt");
    // Leading dots and dashes are stripped, and if nothing remains the fallback is used; dots and
    // dashes inside the name stay.
    QTest::newRow("leading dot dropped") << QByteArray(".profile") << QStringLiteral("profile");
    QTest::newRow("leading dash dropped") << QByteArray("-rf") << QStringLiteral("rf");
    QTest::newRow("leading dots and dashes") << QByteArray("-.-.x.txt") << QStringLiteral("x.txt");
    QTest::newRow("only dots and dashes") << QByteArray("...-") << QStringLiteral("appended-file");
    QTest::newRow("inner dots and dashes kept") << QByteArray("a-b..c.d") << QStringLiteral("a-b..c.d");
    // Format, separator, private-use and unassigned code points each become '_' and the name is
    // kept; letters beyond the first plane stay as they are.
    QTest::newRow("direction override") << QStringLiteral("invoice\u202Efdp.exe").toUtf8()
                                        << QStringLiteral("invoice_fdp.exe");
    QTest::newRow("zero width space and byte order mark")
        << QStringLiteral("a\u200Bb\uFEFF.txt").toUtf8() << QStringLiteral("a_b_.txt");
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("a\u2028b\u2029c").toUtf8() << QStringLiteral("a_b_c");
    QTest::newRow("private use") << QStringLiteral("x\uE000y").toUtf8() << QStringLiteral("x_y");
    QTest::newRow("private use beyond the first plane")
        << QString::fromUcs4(U"x\U000F0000y").toUtf8() << QStringLiteral("x_y");
    QTest::newRow("unassigned") << QStringLiteral("x\u0378y").toUtf8() << QStringLiteral("x_y");
    // The override becomes '_' at the start, so the dot after it is no longer leading and
    // survives.
    QTest::newRow("override in front of a dot") << QStringLiteral("\u202E.txt").toUtf8()
                                                << QStringLiteral("_.txt");
    QTest::newRow("letters beyond the first plane kept")
        << QString::fromUcs4(U"\U0001F600.png").toUtf8() << QString::fromUcs4(U"\U0001F600.png");

    // Cut to 248 bytes, leaving room for " (9999)" within the 255 a file
    // system takes.
    const QByteArray n244(244, 'n');
    // 244 letters plus ".txt" make 248 bytes and stay whole; one more letter makes 249, so the
    // stem is cut to 244 and ".txt" is kept.
    QTest::newRow("at the limit") << n244 + ".txt" << QString::fromLatin1(n244 + ".txt");
    QTest::newRow("one byte over") << n244 + "n.txt" << QString::fromLatin1(n244 + ".txt");
    QTest::newRow("300 bytes keep the extension") << QByteArray(296, 'n') + ".txt"
                                                  << QString::fromLatin1(n244 + ".txt");
    QTest::newRow("990 bytes") << QByteArray(986, 'n') + ".txt" << QString::fromLatin1(n244 + ".txt");
    // Without an extension the first 248 bytes are kept.
    QTest::newRow("without extension") << QByteArray(300, 'x') << QString(248, QLatin1Char('x'));
    // An extension too long to keep is cut with the rest: "a." and 246 e's make 248 bytes.
    QTest::newRow("overlong extension is cut with the rest")
        << "a." + QByteArray(298, 'e') << QStringLiteral("a.") + QString(246, QLatin1Char('e'));
    // Cuts fall between letters: 122 × 2 + 4 = 248, 81 × 3 + 4 = 247 because 82 would give 250,
    // and 61 × 4 + 4 = 248.
    QTest::newRow("two-byte letters cut between letters")
        << QStringLiteral("ä").repeated(150).toUtf8() + ".pdf"
        << QStringLiteral("ä").repeated(122) + QStringLiteral(".pdf");
    QTest::newRow("three-byte letters cut between letters")
        << QStringLiteral("€").repeated(100).toUtf8() + ".pdf"
        << QStringLiteral("€").repeated(81) + QStringLiteral(".pdf");
    QTest::newRow("four-byte letters cut between letters")
        << QString::fromUcs4(U"\U0001F600").repeated(80).toUtf8() + ".bin"
        << QString::fromUcs4(U"\U0001F600").repeated(61) + QStringLiteral(".bin");
    // The folder part goes first, so the 20 remaining letters need no cut.
    QTest::newRow("folder dropped before the cut")
        << QByteArray(300, 'f') + "/" + QByteArray(20, 'g') << QString(20, QLatin1Char('g'));
}

void TstMessageFile::safeReceivedFileName()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, name);
    const QString safe = SafeReceivedFileName(stored);
    QCOMPARE(safe, name);
    // Every numbered variant the saver may try fits a file system's name.
    QVERIFY(NumberedFileName(safe, MaxSaveCandidates).toUtf8().size() <= 255);
}

void TstMessageFile::numberedFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("numbered");
    // The first candidate is the name itself; from 2 on, " (n)" goes before the last dot, and a
    // dot only at the start does not count as an extension.
    QTest::newRow("first is the name") << QStringLiteral("a.txt") << 1 << QStringLiteral("a.txt");
    QTest::newRow("second") << QStringLiteral("a.txt") << 2 << QStringLiteral("a (2).txt");
    QTest::newRow("last dot") << QStringLiteral("x.tar.gz") << 3 << QStringLiteral("x.tar (3).gz");
    QTest::newRow("no extension") << QStringLiteral("notes") << 2 << QStringLiteral("notes (2)");
    QTest::newRow("leading dot only") << QStringLiteral(".profile") << 2
                                      << QStringLiteral(".profile (2)");
}

void TstMessageFile::numberedFileName()
{
    QFETCH(QString, name);
    QFETCH(int, n);
    QFETCH(QString, numbered);
    QCOMPARE(NumberedFileName(name, n), numbered);
}

static QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be read gives "<unreadable>", so the comparison fails instead of matching
    // empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void TstMessageFile::saveAsNewFileNeverReplaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString saved;
    QVERIFY(SaveAsNewFile(dir.path(), QStringLiteral("a.txt"), "one", saved).isEmpty());
    QCOMPARE(saved, dir.path() + QStringLiteral("/a.txt"));
    // A trailing slash on the folder gives the same paths, and earlier files keep their contents.
    QVERIFY(SaveAsNewFile(dir.path() + QLatin1Char('/'), QStringLiteral("a.txt"), "two", saved)
                .isEmpty());
    QCOMPARE(saved, dir.path() + QStringLiteral("/a (2).txt"));
    QVERIFY(SaveAsNewFile(dir.path(), QStringLiteral("a.txt"), "three", saved).isEmpty());
    QCOMPARE(saved, dir.path() + QStringLiteral("/a (3).txt"));
    QCOMPARE(ReadAll(dir.filePath("a.txt")), QByteArray("one"));
    QCOMPARE(ReadAll(dir.filePath("a (2).txt")), QByteArray("two"));
    QCOMPARE(ReadAll(dir.filePath("a (3).txt")), QByteArray("three"));

    // A folder of that name is not replaced either.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("b")));
    // An existing folder named "b" also takes its name, so the file becomes "b (2)".
    QVERIFY(SaveAsNewFile(dir.path(), QStringLiteral("b"), "data", saved).isEmpty());
    QCOMPARE(saved, dir.path() + QStringLiteral("/b (2)"));

    // Empty data still gives a file.
    QVERIFY(SaveAsNewFile(dir.path(), QStringLiteral("empty"), QByteArray(), saved).isEmpty());
    QVERIFY(QFileInfo(saved).isFile());
    QCOMPARE(QFileInfo(saved).size(), 0);
}

void TstMessageFile::saveAsNewFileDoesNotFollowLinks()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("victim"));
    // The link points into another folder at a file that does not exist; its name still counts as
    // taken, and nothing is created through it.
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("x.txt")))); // dangling link
    QString saved;
    QVERIFY(SaveAsNewFile(dir.path(), QStringLiteral("x.txt"), "data", saved).isEmpty());
    QCOMPARE(saved, dir.path() + QStringLiteral("/x (2).txt"));
    QVERIFY(!QFileInfo::exists(target));
}

void TstMessageFile::saveAsNewFileReportsUnwritableFolder()
{
    QTemporaryDir dir;
    QString saved = QStringLiteral("left over");
    // A folder that does not exist gives a non-empty error, and saved is cleared instead of
    // keeping its earlier value.
    const QString error =
        SaveAsNewFile(dir.filePath(QStringLiteral("missing")), QStringLiteral("a"), "d", saved);
    QVERIFY(!error.isEmpty());
    QVERIFY(saved.isEmpty());
}

void TstMessageFile::savedFileIsForTheOwnerAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Under umask 022 an ordinary create would give 0644, so a 0600 result shows that the saver
    // sets the mode itself; the old umask is restored before any check can fail and leave it
    // changed.
    const mode_t previous = ::umask(022);
    QString saved;
    const QString error = SaveAsNewFile(dir.path(), QStringLiteral("secret.txt"), "plain", saved);
    QString second;
    const QString secondError =
        SaveAsNewFile(dir.path(), QStringLiteral("secret.txt"), "plain", second);
    ::umask(previous);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(secondError.isEmpty(), qPrintable(secondError));
    for (const QString &path : {saved, second}) {
        struct stat st {};
        // lstat looks at the path itself, so a link there would not pass as a regular file.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QCOMPARE(ReadAll(path), QByteArray("plain"));
    }
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(TstMessageFile)
#include "tst_messagefile.moc"
