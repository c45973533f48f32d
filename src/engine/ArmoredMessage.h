#pragma once
// The armored form of a message file: the same bytes as text that survives
// the body of a mail. Encoding writes the exact bytes of the message file as
// Base64 (standard alphabet, padded) in lines of 64 characters between a
// BEGIN and an END line. Decoding finds the first block in any text and
// gives back those bytes, or refuses with an ArmorError; it never repairs.
//
// What a reader takes, as rules of the form:
// - the first line that reads as the BEGIN line starts the block, the next
//   END line ends it; text before and after the block is ignored;
// - lines end in LF or CR LF;
// - spaces and tabs around a line are ignored, at most
//   MaxSurroundingWhiteSpace on either side of a line of the block;
// - reply quoting: a line may start with a run of ">" (spaces and tabs
//   before, between and after them are white space), and every line of the
//   block, BEGIN and END included, has the same number of them;
// - between BEGIN and END only Base64 lines: each LineCharacters long but the
//   last, which holds 4 to LineCharacters characters and the padding; the
//   Base64 must be the one encoding writes for its bytes (no stray bits in
//   the padding), so whatever is accepted encodes back to the same lines;
// - at most the bound's bytes decoded; a longer block is refused as soon as
//   its lines pass the bound, without decoding them;
// - a text that ends inside the block, before any END line, is a cut block
//   (NoEndLine), whatever its last line looks like: a Base64 line cut in the
//   middle, a partial END line, or anything else. Lines after it that hold
//   nothing but white space and quoting do not count as more of the text,
//   since mail programs and clipboards add them.

#include <QByteArray>
#include <QByteArrayView>

namespace Armor {

inline constexpr char BeginLine[] = "-----BEGIN SEALPOST MESSAGE-----";
inline constexpr char EndLine[] = "-----END SEALPOST MESSAGE-----";
// Base64 characters on every full line, and the bytes they carry.
inline constexpr int LineCharacters = 64;
inline constexpr int BytesPerLine = LineCharacters / 4 * 3;
// Spaces and tabs a line of the block may have on either side.
inline constexpr int MaxSurroundingWhiteSpace = 64;
// Many mail services cut or refuse a mail body longer than about this; an
// armored text above it is still written, with the advice to send the
// message file as an attachment instead.
inline constexpr qint64 MailBodyWarningSize = 100'000;

// Whether an armored text of `size` bytes is too long for many mail bodies.
[[nodiscard]] constexpr bool TooLargeForMailBody(qint64 size)
{
    return size > MailBodyWarningSize;
}

// Why a text was refused.
enum class ArmorError {
    None,          // decoded
    NoBlock,       // no BEGIN line anywhere
    NoEndLine,     // the text ends inside the block: it was cut
    ForeignLine,   // a line inside the block is neither Base64 nor the END line,
                   // has another quoting, or too much white space
    BadBase64,     // a line of the wrong length, padding before the last line,
                   // or Base64 that encoding would not have written
    TooLarge,      // the block holds more bytes than the bound
};

// The outcome of a decoding: the bytes, or the error and the line of the text
// (counted from 1) where it was found; 0 when it concerns no one line.
struct Decoded {
    QByteArray bytes;
    ArmorError error = ArmorError::None;
    qint64 line = 0;
    bool ok() const { return error == ArmorError::None; }
};

// The armored form of the bytes, lines ending in LF, the END line included.
[[nodiscard]] QByteArray Encode(QByteArrayView bytes);

// The bytes of the first block in the text, at most maxBytes of them.
[[nodiscard]] Decoded Decode(QByteArrayView text, qint64 maxBytes);
// The same, bounded by the largest message file.
[[nodiscard]] Decoded Decode(QByteArrayView text);

// Whether any line of the text reads as the BEGIN line (after white space
// and quoting), as Decode finds it: how a received file is told to hold an
// armored block, with text before it or not, rather than be the message
// file itself, whose bytes after the decoy header are ciphertext.
[[nodiscard]] bool HoldsBlock(QByteArrayView text);

} // namespace Armor
