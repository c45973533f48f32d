// The armored form of a message file: exact lines written, round trips of
// every length around a line's worth, the text forms a mail program makes of
// a block (line ends, white space, reply quoting, text around it), and a
// refusal with its own cause for everything else.

#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"

#include <QTest>

using Armor::ArmorError;

// Registers ArmorError with Qt's meta-type system so that it can be a QTest data column and be
// read back with QFETCH in decode().
Q_DECLARE_METATYPE(Armor::ArmorError)

namespace {

// Deterministic test bytes: byte i is (i * 131 + 7) mod 256, so bytes 0, 1 and 2 are 7, 138 and
// 13. Since 131 is odd, every run of 256 bytes holds each byte value once. A size of 0 gives an
// empty array.
QByteArray Payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xFF);
    return bytes;
}

// The lines of a text, each passed through `change`, joined by `end`.
template <typename Change>
QByteArray Relined(const QByteArray &text, Change change, const QByteArray &end = "\n")
{
    // A text ending in '\n' splits into an empty last element; dropping it keeps an extra `end`
    // from being added. A last line without a line end still gets `end`, so Relined("a\nb", f)
    // ends in a line end.
    QList<QByteArray> lines = text.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    QByteArray out;
    // `change` also sees the BEGIN and END lines, so quoting or indenting lambdas touch the whole
    // block unless they test for those lines.
    for (const QByteArray &line : std::as_const(lines))
        out += change(line) + end;
    return out;
}

// A padded last line whose final character before the padding carries a bit
// that no byte needs: the same bytes, spelled as encoding never spells them.
QByteArray WithStrayBit(const QByteArray &line)
{
    // The standard Base64 alphabet in value order, so the next index is the next 6-bit value.
    static const QByteArray alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray changed = line;
    // The line must contain '=' and the character before it must not be '/', the last letter. With
    // one byte left over, the character before "==" carries 2 data bits and 4 unused ones; adding
    // one sets the lowest unused bit.
    const qsizetype at = line.indexOf('=') - 1;
    changed[at] = alphabet.at(alphabet.indexOf(line.at(at)) + 1);
    return changed;
}

} // namespace

// Each private slot is a QTest test function, and each *_data slot supplies its rows.
class TstArmor : public QObject {
    Q_OBJECT

private slots:
    void encodesExactLines();
    void roundTrip_data();
    void roundTrip();
    void decode_data();
    void decode();
    void sizeBound_data();
    void sizeBound();
    void junkPastTheBoundIsNotRead();
    void mailBodyWarning_data();
    void mailBodyWarning();
    void holdsBlock_data();
    void holdsBlock();
};

void TstArmor::encodesExactLines()
{
    // The text is 50 bytes: 48 fill the first line of 64 characters, and the remaining 2 become
    // "ci4=", with one '=' for the missing third byte.
    const QByteArray armored = Armor::Encode(QByteArray("Sealpost armor test, fifty bytes or so, not fewer."));
    QCOMPARE(armored, QByteArray("-----BEGIN SEALPOST MESSAGE-----\n"
                                 "U2VhbHBvc3QgYXJtb3IgdGVzdCwgZmlmdHkgYnl0ZXMgb3Igc28sIG5vdCBmZXdl\n"
                                 "ci4=\n"
                                 "-----END SEALPOST MESSAGE-----\n"));
    // Empty input still yields both armor lines, with no body between them.
    QCOMPARE(Armor::Encode(QByteArray()),
             QByteArray("-----BEGIN SEALPOST MESSAGE-----\n-----END SEALPOST MESSAGE-----\n"));
}

void TstArmor::roundTrip_data()
{
    QTest::addColumn<int>("size");
    // The sizes sit around a 3-byte Base64 group and around a 48-byte line (47, 48, 49 and 95, 96,
    // 97). Size 0 checks that an empty body round-trips.
    for (const int size : {0, 1, 2, 3, 47, 48, 49, 95, 96, 97, 4096, 100000})
        QTest::addRow("%d bytes", size) << size;
}

void TstArmor::roundTrip()
{
    QFETCH(int, size);
    const QByteArray bytes = Payload(size);
    const QByteArray armored = Armor::Encode(bytes);
    // The empty element after the final '\n' also passes, since its size is 0.
    for (const QByteArray &line : armored.split('\n'))
        QVERIFY(line.size() <= Armor::LineCharacters || line.startsWith("-----"));
    const Armor::Decoded decoded = Armor::Decode(armored);
    QCOMPARE(decoded.error, ArmorError::None);
    QCOMPARE(decoded.bytes, bytes);
}

void TstArmor::decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes"); // expected when accepted
    QTest::addColumn<ArmorError>("error");
    QTest::addColumn<int>("line"); // where the refusal was found

    // 100 bytes are 33 full groups plus one byte, giving 136 characters that end in "==".
    const QByteArray payload = Payload(100); // lines of 64, 64 and 8 characters
    const QByteArray block = Armor::Encode(payload);
    const QByteArray other = Armor::Encode(Payload(10));
    // So index 0 is BEGIN, indices 1 to 3 are the body lines and index 4 is END. Index 5 is the
    // empty piece after the last '\n', and it keeps join() from dropping the final line end.
    const QList<QByteArray> lines = block.split('\n'); // BEGIN, three lines, END, ""
    // A replacement may hold '\n' to insert extra lines, which shifts the line numbers the later
    // rows expect.
    auto withLine = [&lines](int index, const QByteArray &replacement) {
        QList<QByteArray> changed = lines;
        changed[index] = replacement;
        return changed.join('\n');
    };
    const ArmorError ok = ArmorError::None;

    QTest::newRow("as written") << block << payload << ok << 0;
    QTest::newRow("CR LF") << Relined(block, [](const QByteArray &l) { return l; }, "\r\n")
                           << payload << ok << 0;
    // Only the final '\n' is dropped, so END is the text's last line with no line end.
    QTest::newRow("no line end after END") << block.chopped(1) << payload << ok << 0;
    QTest::newRow("trailing spaces and tabs")
        << Relined(block, [](const QByteArray &l) { return l + " \t "; }) << payload << ok << 0;
    QTest::newRow("indented") << Relined(block, [](const QByteArray &l) { return "\t  " + l; })
                              << payload << ok << 0;
    QTest::newRow("quoted \"> \"") << Relined(block, [](const QByteArray &l) { return "> " + l; })
                                   << payload << ok << 0;
    QTest::newRow("quoted \">\"") << Relined(block, [](const QByteArray &l) { return ">" + l; })
                                  << payload << ok << 0;
    QTest::newRow("quoted \">>\" with CR LF")
        << Relined(block, [](const QByteArray &l) { return ">> " + l; }, "\r\n") << payload << ok << 0;
    QTest::newRow("quoted \"> > \"")
        << Relined(block, [](const QByteArray &l) { return "> > " + l; }) << payload << ok << 0;
    // The END line in the signature comes after the first END has already closed the block, so it
    // changes nothing.
    QTest::newRow("text around the block")
        << "Hello,\r\n\r\nhere it is:\n\n" + block + "\nBest wishes\n-----END SEALPOST MESSAGE-----\n"
        << payload << ok << 0;
    // Only the first block is decoded; the second one's bytes are not returned.
    QTest::newRow("two blocks: the first wins") << block + other << payload << ok << 0;
    QTest::newRow("block after a broken BEGIN line")
        << "-----BEGIN SEALPOST MESSAGE----- (copy)\n" + block << payload << ok << 0;
    QTest::newRow("longest white space around a line")
        << Relined(block, [](const QByteArray &l) {
               return QByteArray(Armor::MaxSurroundingWhiteSpace, ' ') + l
                      + QByteArray(Armor::MaxSurroundingWhiteSpace, '\t');
           })
        << payload << ok << 0;

    QTest::newRow("no block") << QByteArray("Just a mail.\n") << QByteArray() << ArmorError::NoBlock << 0;
    QTest::newRow("empty text") << QByteArray() << QByteArray() << ArmorError::NoBlock << 0;
    // Lowering the case also changes the Base64, but the row expects NoBlock, so the BEGIN line is
    // not found at all.
    QTest::newRow("BEGIN in lower case") << block.toLower() << QByteArray() << ArmorError::NoBlock << 0;
    // BEGIN and the three body lines, with no END line. The refusal points at the BEGIN line.
    QTest::newRow("missing END line") << lines.mid(0, 4).join('\n') + "\n" << QByteArray()
                                      << ArmorError::NoEndLine << 1;
    QTest::newRow("cut after a line") << block.left(98) << QByteArray() << ArmorError::NoEndLine << 1;
    // A text that ends inside the block was cut, whatever its last line
    // holds; blank and quoting-only lines after it add nothing.
    QTest::newRow("cut inside a line") << block.left(100) << QByteArray() << ArmorError::NoEndLine << 1;
    QTest::newRow("cut inside a line, line end after it")
        << block.left(100) + "\r\n" << QByteArray() << ArmorError::NoEndLine << 1;
    // The last body line is cut to 5 of its 8 characters, with no line end.
    QTest::newRow("cut inside the last line") << lines.mid(0, 3).join('\n') + "\n" + lines[3].left(5)
                                              << QByteArray() << ArmorError::NoEndLine << 1;
    // "-----END" plus 4 more characters keeps 12 characters of the END line, too few to match it.
    QTest::newRow("cut inside the END line")
        << block.left(block.indexOf("-----END") + 12) << QByteArray() << ArmorError::NoEndLine << 1;
    QTest::newRow("cut, then blank lines")
        << lines.mid(0, 3).join('\n') + "\n\n \t\r\n\n" << QByteArray() << ArmorError::NoEndLine << 1;
    QTest::newRow("cut inside a line, quoted, then quoting alone")
        << Relined(block.left(100), [](const QByteArray &l) { return "> " + l; }, "\r\n") + ">\r\n> \r\n"
        << QByteArray() << ArmorError::NoEndLine << 1;
    // The second body line is unquoted, unlike the lines before it, but it is the text's last
    // line, so the block counts as cut rather than as holding a foreign line.
    QTest::newRow("cut after a line of other quoting")
        << "> " + lines[0] + "\n> " + lines[1] + "\n" + lines[2] << QByteArray()
        << ArmorError::NoEndLine << 1;
    QTest::newRow("BEGIN line alone") << lines[0] + "\n" << QByteArray() << ArmorError::NoEndLine << 1;
    QTest::newRow("BEGIN line, then an empty line")
        << lines[0] + "\n\n" << QByteArray() << ArmorError::NoEndLine << 1;
    // Text after a block that stops early: the text goes on, so the block
    // holds a foreign line rather than being cut.
    QTest::newRow("stops early, text after it")
        << lines.mid(0, 3).join('\n') + "\n\nThanks, Bob\n" << QByteArray()
        << ArmorError::ForeignLine << 4;
    QTest::newRow("cut inside a line, text after it")
        << block.left(100) + "\nThanks, Bob\n" << QByteArray() << ArmorError::BadBase64 << 3;
    QTest::newRow("mixed quoting")
        << "> " + lines[0] + "\n> " + lines[1] + "\n>> " + lines[2] + "\n> " + lines[3] + "\n> "
               + lines[4] + "\n"
        << QByteArray() << ArmorError::ForeignLine << 3;
    QTest::newRow("END line unquoted")
        << Relined(block, [](const QByteArray &l) { return l.startsWith("-----END") ? l : "> " + l; })
        << QByteArray() << ArmorError::ForeignLine << 5;
    QTest::newRow("empty line inside") << withLine(2, "\n" + lines[2]) << QByteArray()
                                       << ArmorError::ForeignLine << 3;
    QTest::newRow("header line inside") << withLine(1, "Version: 2\n" + lines[1]) << QByteArray()
                                        << ArmorError::ForeignLine << 2;
    QTest::newRow("second BEGIN line inside") << withLine(1, lines[0] + "\n" + lines[1]) << QByteArray()
                                              << ArmorError::ForeignLine << 2;
    QTest::newRow("lone CR inside a line") << withLine(2, lines[2].left(10) + "\r" + lines[2].mid(10))
                                           << QByteArray() << ArmorError::ForeignLine << 3;
    // One character is replaced rather than inserted, so the line stays 64 characters long.
    QTest::newRow("character outside the alphabet")
        << withLine(2, lines[2].left(10) + "-" + lines[2].mid(11)) << QByteArray()
        << ArmorError::ForeignLine << 3;
    QTest::newRow("URL-safe alphabet") << withLine(2, lines[2].left(5) + "_" + lines[2].mid(6))
                                       << QByteArray() << ArmorError::ForeignLine << 3;
    QTest::newRow("too much white space")
        << withLine(2, QByteArray(Armor::MaxSurroundingWhiteSpace + 1, ' ') + lines[2]) << QByteArray()
        << ArmorError::ForeignLine << 3;
    QTest::newRow("too much white space after a line")
        << withLine(2, lines[2] + QByteArray(Armor::MaxSurroundingWhiteSpace + 1, '\t'))
        << QByteArray() << ArmorError::ForeignLine << 3;
    // The BEGIN line has the same limit as every other line of the block.
    QTest::newRow("too much white space before the BEGIN line")
        << withLine(0, QByteArray(Armor::MaxSurroundingWhiteSpace + 1, ' ') + lines[0]) << QByteArray()
        << ArmorError::ForeignLine << 1;
    QTest::newRow("too much white space after the BEGIN line")
        << withLine(0, lines[0] + QByteArray(Armor::MaxSurroundingWhiteSpace + 1, '\t'))
        << QByteArray() << ArmorError::ForeignLine << 1;
    // ">" plus MaxSurroundingWhiteSpace spaces plus one more gives one space over the limit
    // between the quoting and BEGIN. Every other line uses "> ".
    QTest::newRow("too much white space among the quoting of the BEGIN line")
        << Relined(block, [](const QByteArray &l) {
               return l.startsWith("-----BEGIN")
                          ? ">" + QByteArray(Armor::MaxSurroundingWhiteSpace, ' ') + " " + l
                          : "> " + l;
           })
        << QByteArray() << ArmorError::ForeignLine << 1;
    QTest::newRow("short line in the middle") << withLine(2, lines[2].left(60)) << QByteArray()
                                              << ArmorError::BadBase64 << 4;
    QTest::newRow("long line") << withLine(2, lines[2] + "AAAA") << QByteArray()
                               << ArmorError::BadBase64 << 3;
    QByteArray wrapped76 = QByteArray(Armor::BeginLine) + "\n";
    for (const QByteArray base64 = payload.toBase64(); const qsizetype at : {0, 76})
        wrapped76 += base64.mid(at, 76) + "\n";
    QTest::newRow("lines of 76") << wrapped76 + Armor::EndLine << QByteArray()
                                 << ArmorError::BadBase64 << 2;
    // Removing "==" leaves 6 characters, not a whole number of 4-character groups.
    QTest::newRow("last line without padding") << withLine(3, lines[3].chopped(2)) << QByteArray()
                                               << ArmorError::BadBase64 << 4;
    // The padding lands at positions 2 and 3 of the 8-character last line, ahead of the remaining
    // data.
    QTest::newRow("padding in the middle of a line")
        << withLine(3, lines[3].left(2) + "==" + lines[3].mid(4)) << QByteArray()
        << ArmorError::BadBase64 << 4;
    QTest::newRow("a line after the padded one") << withLine(3, lines[3] + "\n" + lines[1]) << QByteArray()
                                                 << ArmorError::BadBase64 << 5;
    // The block decodes to the same bytes under a lenient decoder, yet is expected to be refused,
    // with the refusal placed at the BEGIN line.
    QTest::newRow("stray bits in the padding")
        << withLine(3, WithStrayBit(lines[3])) << QByteArray() << ArmorError::BadBase64 << 1;
}

void TstArmor::decode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QFETCH(ArmorError, error);
    QFETCH(int, line);

    const Armor::Decoded decoded = Armor::Decode(text);
    QCOMPARE(decoded.error, error);
    // The expected line is widened to qint64 so QCOMPARE sees matching types.
    QCOMPARE(decoded.line, qint64(line));
    QCOMPARE(decoded.bytes, bytes);
}

void TstArmor::sizeBound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bound");
    QTest::addColumn<bool>("accepted");

    // 100 bytes give body lines of 64, 64 and 8 characters, with a partial last group.
    QTest::newRow("exactly the bound, short last line") << 100 << 100 << true;
    QTest::newRow("one byte over, short last line") << 101 << 100 << false;
    // 96 bytes fill exactly two lines of 48 bytes, with no padding.
    QTest::newRow("exactly the bound, full lines") << 96 << 96 << true;
    QTest::newRow("one byte over, full lines") << 97 << 96 << false;
    // 95 bytes also take 128 characters, ending in one '=', so the bound counts decoded bytes, not
    // characters.
    QTest::newRow("one byte under, padded") << 95 << 96 << true;
}

void TstArmor::sizeBound()
{
    QFETCH(int, size);
    QFETCH(int, bound);
    QFETCH(bool, accepted);

    // The second argument is the byte bound; a refusal leaves bytes empty, as the next check
    // requires.
    const Armor::Decoded decoded = Armor::Decode(Armor::Encode(Payload(size)), bound);
    QCOMPARE(decoded.error, accepted ? ArmorError::None : ArmorError::TooLarge);
    QCOMPARE(decoded.bytes.size(), accepted ? size : 0);
}

void TstArmor::junkPastTheBoundIsNotRead()
{
    // A block far over the largest message file is refused at the line that
    // passes the bound, and its remaining megabytes are not looked at (the
    // broken line further on is never reached).
    const QByteArray line = Armor::Encode(Payload(Armor::BytesPerLine)).split('\n').at(1) + "\n";
    // linesToBound full lines hold at most MaxMessageFileSize bytes; the 1000 extra lines push the
    // text well past the bound before the junk line.
    const qint64 linesToBound = EncDecMsg2::MaxMessageFileSize / Armor::BytesPerLine;
    QByteArray text = QByteArray(Armor::BeginLine) + "\n";
    // Every repeated line is 64 characters plus '\n', the same encoded 48 bytes each time.
    text += line.repeated(linesToBound + 1000);
    text += "not Base64 at all\n";
    const Armor::Decoded decoded = Armor::Decode(text);
    QCOMPARE(decoded.error, ArmorError::TooLarge);
    QCOMPARE(decoded.line, linesToBound + 2); // the BEGIN line, then one line past the bound
    QVERIFY(decoded.bytes.isEmpty());
}

// Which armored texts are too long for a mail body: a message without an
// appended file (a short text and at most 50,000 bytes of filler) never is,
// the largest message always is, and the limit itself is still fine.
void TstArmor::mailBodyWarning_data()
{
    QTest::addColumn<int>("messageFileSize");
    QTest::addColumn<bool>("tooLarge");

    // 50,400 bytes are exactly 1,050 lines of 48, so the text is 33 + 1,050 * 65 + 31 = 68,314
    // characters, far under the limit.
    QTest::newRow("short text, largest filler") << 50'400 << false;
    // The BEGIN line, 1,537 lines of 64 characters, a last line of 28 and
    // the END line, each with its line end: 33 + 1,537 * 65 + 29 + 31 =
    // 99,998 characters. One byte more makes the last line 32 characters
    // long and the text 100,002.
    QTest::newRow("just under the limit") << 1'537 * Armor::BytesPerLine + 21 << false;
    QTest::newRow("just over the limit") << 1'537 * Armor::BytesPerLine + 22 << true;
    // A message file far over the limit is always flagged.
    QTest::newRow("largest message") << 2'200'000 << true;
}

void TstArmor::mailBodyWarning()
{
    QFETCH(int, messageFileSize);
    QFETCH(bool, tooLarge);
    const qint64 size = Armor::Encode(Payload(messageFileSize)).size();
    QCOMPARE(Armor::TooLargeForMailBody(size), tooLarge);
    // The boundary is checked on the limit itself, independent of the row: equal is fine, one more
    // is too large.
    QVERIFY(!Armor::TooLargeForMailBody(Armor::MailBodyWarningSize));
    QVERIFY(Armor::TooLargeForMailBody(Armor::MailBodyWarningSize + 1));
}

// Whether a text holds a block is decided as Decode finds its BEGIN line:
// the two agree on every row.
void TstArmor::holdsBlock_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("holds");

    const QByteArray begin(Armor::BeginLine);
    const QByteArray block = Armor::Encode(Payload(10));
    QTest::newRow("block") << block << true;
    QTest::newRow("text first") << "Hello,\n\nhere it is:\n" + block << true;
    // The BEGIN line is still found after reply quoting that mixes '>', spaces and a tab.
    QTest::newRow("quoted after a reply line") << "You wrote:\r\n> >\t" + block << true;
    QTest::newRow("BEGIN line alone, CR LF") << "text\r\n" + begin + "\r\n" << true;
    // As the text's last line, BEGIN may end with white space and a CR and no '\n'.
    QTest::newRow("BEGIN line last, with CR and spaces") << "text\n" + begin + " \t\r" << true;
    QTest::newRow("BEGIN within a line of text") << "see " + begin + " here\n" << false;
    // A lone CR does not start a new line, so BEGIN is in the middle of a line here.
    QTest::newRow("BEGIN after a lone CR") << "Hello\r" + begin + "\n" << false;
    // A CR counts only directly before the line end, and only one of them.
    QTest::newRow("BEGIN with a CR before spaces") << begin + "\r \n" << false;
    QTest::newRow("BEGIN with two CRs") << begin + "\r\r\n" << false;
    QTest::newRow("BEGIN twice on a line") << begin + begin + "\n" << false;
    QTest::newRow("BEGIN cut short") << begin.chopped(1) + "\n" << false;
    QTest::newRow("END line only") << QByteArray(Armor::EndLine) + "\n" << false;
    // The explicit length 12 keeps the embedded NUL bytes, which would otherwise end the literal
    // early. These bytes and the line ends that follow hold no BEGIN line.
    QTest::newRow("message file bytes")
        << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00\n\n", 12) + Payload(300) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TstArmor::holdsBlock()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, holds);
    QCOMPARE(Armor::HoldsBlock(text), holds);
    // Decode reports NoBlock exactly when HoldsBlock is false, which ties the two checks together.
    QCOMPARE(Armor::Decode(text).error != ArmorError::NoBlock, holds);
}

// A main without a GUI application object. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstArmor)
#include "tst_armor.moc"
