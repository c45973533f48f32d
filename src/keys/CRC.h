#pragma once
// Key normalisation and the four-digit key checksum. The checksum is the
// standard CRC-32 (reflected polynomial 0xEDB88320) of the normalised key,
// computed bit by bit, folded into 1000..9999. Pure computation: no state,
// no failure cases.
//
// The checksum takes text as UTF-16 code units; the byte it feeds for a code
// unit is the unit's low eight bits. Which characters a key keeps is decided
// on whole characters, never on these bytes.

#include <QString>
#include <QtGlobal>

namespace CRC {

// The key's significant characters, the text that its length, checksum and
// cipher key are made from:
//  - the key is brought to Unicode NFC, so a letter typed as base letter
//    and combining mark equals the same letter typed precomposed;
//  - control and format characters (categories Cc, Cf: tabs, line breaks,
//    zero-width spaces, direction marks) and white space (QChar::isSpace:
//    spaces, no-break spaces, line and paragraph separators) are dropped;
//    every other character is kept, whatever its code;
//  - each kept character is upper-cased by its one-character mapping
//    (StrProc::UpperCaseEachChar), so "ß" stays "ß" and case never changes
//    the length;
//  - the result is brought to NFC once more, since dropping a character or
//    upper-casing can leave a base letter and a mark that compose; so
//    normalising a normalised key changes nothing.
// The significant length is the result's size in UTF-16 code units. Empty
// in, empty out.
QString NormalizeKey(const QString &key);

// CRC-32 of the low bytes of the text's UTF-16 code units, as exactly eight
// upper-case hex digits. The text is taken as given (not normalised).
QString Crc32Hex(const QString &text);

// The checksum of a key, 1000..9999. Normalises the key itself, so the raw
// text of a key field and its normalised form give the same result.
qint16 KeyChecksum(const QString &key);

// Feeds one byte into the CRC register.
void Crc32UpdateByte(quint32 &crc, quint8 byte);

// Logical right shift by one bit (a zero enters bit 31).
quint32 ShiftRightOne(quint32 value);

} // namespace CRC
