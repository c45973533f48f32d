#pragma once
// Suggested keys: a few words drawn at random from a list of 7,776 words in
// English or German, for two people who must agree on a key by phone or in
// person. Each word is drawn with libsodium's randombytes_uniform, so every
// word of the list is equally likely and one word adds log2(7776), about
// 12.9 bits; six words give about 77 bits.
//
// The lists are the English and German lists of 7,776 words that Debian's
// diceware package ships (resources/wordlists, licence in the copyright
// file); they are compiled into the program.

#include <QString>
#include <QStringList>

namespace SuggestedKey {

enum class WordList { English, German };

// Words a suggested key has unless asked otherwise, and the range a caller
// may ask for: fewer than five words can fall short of 16 significant
// characters, more than eight rarely fit the key field's 64 characters.
constexpr int DefaultWords = 6;
constexpr int MinWords = 5;
constexpr int MaxWords = 8;
// Number of words in each list.
constexpr int WordsPerList = 7776;
// Bits one word adds: log2(7776).
constexpr double BitsPerWord = 12.92481250360578;

// The words of one list, in the list's order; loaded once.
const QStringList &Words(WordList list);

// `count` words (MinWords..MaxWords, clamped) joined by single spaces. A draw
// that would break the key rules (16 to 64 significant characters, at most
// 64 characters as typed) is drawn again, so the result is always a key the
// key dialog accepts.
QString Suggest(WordList list, int count = DefaultWords);

} // namespace SuggestedKey
