#pragma once
// Small string routines shared across the program: case conversion that
// covers accented letters, path pieces, size formatting, hexadecimal text,
// character-set searches, clean-up of text read one byte per character, and
// random integers, strings and words.
//
// Positions are 1-based, as the callers count them. Paths use "/" as the
// separator. Where a routine speaks of a character's code it means the code
// unit (0..255 for text read one byte per character). Numbers with digit
// grouping follow the default locale (QLocale()), which is the system's
// unless the program sets another.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace StrProc {

// The hook that LowerCaseAll and UpperCaseAll call once after each accented
// letter they convert, so that a long conversion keeps the window responsive.
// The application installs one that processes pending window events; an
// empty function (the default) does nothing.
void SetEventPump(std::function<void()> pump);

// One-to-one case mapping: every character (a surrogate pair counts as one)
// becomes the single character of the other case, or stays as it is when its
// case mapping is not one character ("ß" stays "ß", "İ" stays "İ"). A
// supplementary character maps only to a supplementary character, so the
// length in code units never changes. The event hook is not called.
QString UpperCaseEachChar(const QString &s);
QString LowerCaseEachChar(const QString &s);

// Case conversion: the accented letters of the two fixed lists are mapped
// onto each other (and the event hook runs once per letter found); every
// other character follows the one-to-one rule of UpperCaseEachChar and
// LowerCaseEachChar, so the length never changes.
QString LowerCaseAll(const QString &s);
QString UpperCaseAll(const QString &s);

// s without leading and trailing spaces; tabs, line breaks and other white
// space stay.
QString TrimSpaces(const QString &s);

// Path pieces.
// The text after the last "/", empty when there is none; LowerCaseAll'd when
// lowerCase is true.
QString FileNameOfPath(const QString &path, bool lowerCase);
// The text after the last "." of the last name; empty when the name has no
// "."; LowerCaseEachChar'd when lowerCase is true.
QString FileExtension(const QString &path, bool lowerCase);
// Drops trailing "/" while the path is longer than one character, so the
// root "/" stays.
void RemoveTrailingBackslashes(QString &path);
// An empty path stays empty; otherwise exactly one trailing "/".
void EnsureTrailingBackslash(QString &path);
// Cuts the suffix off the end for as long as the string ends with it; an
// empty suffix does nothing.
void RemoveTrailingSuffix(QString &s, const QString &suffix);
// Drops trailing characters with codes below 32.
void RemoveTrailingControlChars(QString &s);

// Sizes.
// Whole kilobytes rounded up, grouped, then " KB" ("1,981 KB"); 0 gives "0 KB".
QString FormatKb(qint32 n);
// The number grouped, then " bytes" (" Byte" when german); negative gives "".
QString FormatBytes(double x, bool german);
// FormatBytes, and above 1024 the kilobytes in brackets:
// "2,027,520 bytes (1,980 KB)". Negative gives "".
QString FormatBytesAndKb(qint32 n, bool german);
// "0 bytes"; below 1024 the plain whole number and " bytes"; below 1 MiB the
// kilobytes with the given decimals and grouping and " KB"; otherwise the
// megabytes likewise and " MB". Negative gives "".
QString FormatByteSize(double x, int decimals);

// Two hex digits per byte; with spaced a space between pairs; lowerCase
// lower-cases the digits; reversed puts the last byte first.
QString HexString(const QByteArray &s, bool spaced, bool lowerCase, bool reversed);

// Character sets (positions 1-based; a start below 1 counts as 1).
// The first position from start whose character is in set, and the
// character's 1-based position in set via indexInSet; 0 (and indexInSet 0)
// when there is none or s or set is empty.
qsizetype FindFirstOfChars(const QString &s, qsizetype start, const QString &set,
                           qsizetype &indexInSet);
// The first position from start whose character is not in set; 0 when s is
// empty or every character from there on is in set; 1 when set is empty.
qsizetype FindFirstNotOfChars(const QString &s, qsizetype start, const QString &set);
// s without the characters of set from position start on.
QString RemoveCharsOfSet(const QString &s, const QString &set, qsizetype start);
// s without spaces.
QString RemoveSpaces(const QString &s);
// True when s, without leading and trailing spaces, is one character
// repeated; false when nothing is left.
bool IsOneRepeatedChar(const QString &s);

// Clean-up of UTF-8 text that was read one byte per character.
// Two-byte sequences led by codes 194 and 195 become their single character
// (194 with 128..159, the C1 controls, is removed); 196 141 becomes "c".
QString RepairUtf8Pairs(const QString &s);
// Three-byte typographic punctuation (226 128 x) becomes plain characters.
QString PlainTypographicPunctuation(const QString &s);

// Random values, drawn from the program's generator (util/Random.h) in a
// fixed order so that a seeded run repeats.
// low + int((high - low + 1) * r); with even an odd result is made even
// (minus 1 when above low, else plus 1).
int RandomInteger(int low, int high, bool even);
// One of the groups of three characters of s, chosen uniformly.
QString RandomTriplet(const QString &s);
// A length from minLen..maxLen, then characters with codes lowCode..highCode.
// With fast, 4096 characters are made and the rest is filled with copies of
// random pieces of them.
QString RandomString(qint32 minLen, qint32 maxLen, int lowCode, int highCode, bool fast);
// A word of letters from minLen..maxLen long, consonants weighted 8 and
// vowels 14 (after lower-casing); with spaces, spaces may occur inside.
// First letter upper-cased; caseMode 1 upper-cases all, -1 lower-cases all.
// maxLen 0 gives "" without drawing.
QString RandomWord(qint32 minLen, qint32 maxLen, bool fast, bool spaces, int caseMode);

} // namespace StrProc
