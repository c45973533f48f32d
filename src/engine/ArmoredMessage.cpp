#include "engine/ArmoredMessage.h"

#include "engine/EncDecMsg2.h"

#include <algorithm>

namespace Armor {

namespace {

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool IsBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
           || c == '/' || c == '=';
}

// One line of the text, taken apart: its quoting level, what it says, and
// the white space around it.
struct Line {
    int quoting = 0;
    QByteArrayView content;
    qsizetype spaceBefore = 0; // spaces and tabs before and among the ">"
    qsizetype spaceAfter = 0;
};

// `line` without its line end: CR LF and LF end a line, a lone CR does not.
Line ReadLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    Line read;
    qsizetype at = 0;
    while (at < line.size() && (IsWhiteSpace(line.at(at)) || line.at(at) == '>')) {
        if (line.at(at) == '>')
            ++read.quoting;
        else
            ++read.spaceBefore;
        ++at;
    }
    qsizetype end = line.size();
    while (end > at && IsWhiteSpace(line.at(end - 1))) {
        --end;
        ++read.spaceAfter;
    }
    read.content = line.sliced(at, end - at);
    return read;
}

// Characters that a line holding nothing else adds nothing with: white
// space, line ends and reply quoting.
bool IsBlank(char c)
{
    return IsWhiteSpace(c) || c == '\r' || c == '\n' || c == '>';
}

// Walks the text line by line, counting lines from 1.
class Lines {
public:
    explicit Lines(QByteArrayView text) : m_text(text), m_contentEnd(text.size())
    {
        while (m_contentEnd > 0 && IsBlank(m_text.at(m_contentEnd - 1)))
            --m_contentEnd;
    }

    bool next(QByteArrayView &line)
    {
        if (m_at >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf('\n', m_at);
        if (end < 0)
            end = m_text.size();
        line = m_text.sliced(m_at, end - m_at);
        m_at = end + 1;
        ++m_number;
        return true;
    }
    qint64 number() const { return m_number; }
    // Whether the text holds nothing but blank lines after the line last
    // taken: that line is the text's last.
    bool restIsBlank() const { return m_at >= m_contentEnd; }

private:
    QByteArrayView m_text;
    qsizetype m_contentEnd; // just past the last character that is not blank
    qsizetype m_at = 0;
    qint64 m_number = 0;
};

Decoded Refused(ArmorError error, qint64 line)
{
    Decoded decoded;
    decoded.error = error;
    decoded.line = line;
    return decoded;
}

} // namespace

QByteArray Encode(QByteArrayView bytes)
{
    const qsizetype lines = (bytes.size() + BytesPerLine - 1) / BytesPerLine;
    QByteArray armored;
    armored.reserve(qsizetype(sizeof BeginLine) + qsizetype(sizeof EndLine)
                    + lines * (LineCharacters + 1));
    armored += BeginLine;
    armored += '\n';
    for (qsizetype at = 0; at < bytes.size(); at += BytesPerLine) {
        armored += bytes.sliced(at, qMin<qsizetype>(BytesPerLine, bytes.size() - at))
                       .toByteArray()
                       .toBase64();
        armored += '\n';
    }
    armored += EndLine;
    armored += '\n';
    return armored;
}

Decoded Decode(QByteArrayView text)
{
    return Decode(text, EncDecMsg2::MaxMessageFileSize);
}

Decoded Decode(QByteArrayView text, qint64 maxBytes)
{
    Lines lines(text);
    QByteArrayView raw;
    Line line;
    bool found = false;
    while (!found && lines.next(raw)) {
        line = ReadLine(raw);
        found = line.content == QByteArrayView(BeginLine);
    }
    if (!found)
        return Refused(ArmorError::NoBlock, 0);
    const qint64 beginNumber = lines.number();
    const int quoting = line.quoting;
    auto tooMuchSpace = [](const Line &l) {
        return l.spaceBefore > MaxSurroundingWhiteSpace || l.spaceAfter > MaxSurroundingWhiteSpace;
    };
    if (tooMuchSpace(line))
        return Refused(ArmorError::ForeignLine, beginNumber);

    QByteArray base64;
    bool lastLineSeen = false; // a short or padded line ends the Base64
    for (;;) {
        if (!lines.next(raw))
            return Refused(ArmorError::NoEndLine, beginNumber);
        line = ReadLine(raw);
        const qint64 number = lines.number();
        // The text's last line, and not the END line: the block was cut,
        // whatever that line holds (perhaps half of a line of Base64).
        if (lines.restIsBlank() && line.content != QByteArrayView(EndLine))
            return Refused(ArmorError::NoEndLine, beginNumber);
        if (line.quoting != quoting || tooMuchSpace(line))
            return Refused(ArmorError::ForeignLine, number);
        if (line.content == QByteArrayView(EndLine))
            break;
        const QByteArrayView content = line.content;
        if (content.isEmpty() || !std::all_of(content.begin(), content.end(), IsBase64Character))
            return Refused(ArmorError::ForeignLine, number);
        if (lastLineSeen)
            return Refused(ArmorError::BadBase64, number);
        const qsizetype padding = content.endsWith("==") ? 2 : content.endsWith('=') ? 1 : 0;
        if (content.first(content.size() - padding).contains('='))
            return Refused(ArmorError::BadBase64, number);
        if (content.size() != LineCharacters || padding > 0) {
            if (content.size() % 4 != 0 || content.size() > LineCharacters)
                return Refused(ArmorError::BadBase64, number);
            lastLineSeen = true;
        }
        // The bound is checked before the line is kept, so a block of any
        // length costs no more than the bound's worth of lines.
        const qint64 decodedSize = (base64.size() + content.size()) / 4 * 3 - padding;
        if (decodedSize > maxBytes)
            return Refused(ArmorError::TooLarge, number);
        base64 += content;
    }

    auto result = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // Only the Base64 that encoding writes is taken: the same bytes could
    // otherwise arrive in several spellings.
    if (!result || result.decoded.toBase64() != base64)
        return Refused(ArmorError::BadBase64, beginNumber);
    Decoded decoded;
    decoded.bytes = std::move(result.decoded);
    return decoded;
}

bool HoldsBlock(QByteArrayView text)
{
    // Each place the BEGIN text appears is checked for a line around it of
    // white space, quoting and a line end alone. Those checks walk only
    // over such characters, none twice, so a text costs one search however
    // long its lines.
    const QByteArrayView begin(BeginLine);
    for (qsizetype at = text.indexOf(begin); at >= 0; at = text.indexOf(begin, at + 1)) {
        qsizetype before = at;
        while (before > 0 && (IsWhiteSpace(text.at(before - 1)) || text.at(before - 1) == '>'))
            --before;
        qsizetype after = at + begin.size();
        while (after < text.size() && IsWhiteSpace(text.at(after)))
            ++after;
        if (after < text.size() && text.at(after) == '\r'
            && (after + 1 == text.size() || text.at(after + 1) == '\n'))
            ++after;
        const bool lineStarts = before == 0 || text.at(before - 1) == '\n';
        const bool lineEnds = after == text.size() || text.at(after) == '\n';
        if (lineStarts && lineEnds)
            return true;
    }
    return false;
}

} // namespace Armor
