#pragma once
// Key normalisation and the four-digit key checksum. The checksum is the
// standard CRC-32 (reflected polynomial 0xEDB88320) of the normalised key,
// computed bit by bit, folded into 1000..9999. Pure computation: no state,
// no failure cases.
//
// Text is taken as UTF-16 code units; the byte of a character is the low
// eight bits of its code unit.

#include <QString>
#include <QtGlobal>

namespace CRC {

// Drops every character whose byte is 32 or less (spaces, tabs, line breaks,
// other control characters, and any code unit with such a low byte), then
// upper-cases the rest. Empty in, empty out.
QString NormalizeKey(const QString &key);

// CRC-32 of the characters' bytes as exactly eight upper-case hex digits.
QString Crc32Hex(const QString &text);

// The checksum of a key, 1000..9999. Normalises the key itself, so the raw
// text of a key field and its normalised form give the same result.
qint16 KeyChecksum(const QString &key);

// Feeds one byte into the CRC register.
void Crc32UpdateByte(quint32 &crc, quint8 byte);

// Logical right shift by one bit (a zero enters bit 31).
quint32 ShiftRightOne(quint32 value);

} // namespace CRC
