#pragma once
// How hard a key is to guess, estimated with zxcvbn (Debian's libzxcvbn):
// a score from 0 (guessed at once) to 4 (very hard), and for a weak key the
// kind of pattern that makes it weak. A weak key is only warned about; the
// key rules (16 to 64 significant characters) stay the only refusal.
//
// The estimate is made on the key as it counts: its significant characters
// (CRC::NormalizeKey) in lower case, since spaces and letter case do not
// make a key any harder to guess.

#include <QString>

namespace KeyStrength {

// What a weak key is mostly made of.
enum class Reason {
    None,        // not weak
    Repeated,    // a character or a part repeated ("aaaa...", "passwordpassword")
    Sequence,    // a run such as "1234..." or "abcd...", or a keyboard row
    CommonWord,  // a common password, word or name
    Date,        // a date or a year
    Short,       // too little of it is unpredictable
};

struct Estimate {
    int score = 0;        // 0..4, as zxcvbn scores
    double bits = 0;      // zxcvbn's estimate of the guesses, in bits
    Reason reason = Reason::None;
};

// Keys scoring below this get a warning.
constexpr int WeakBelowScore = 3;

Estimate Rate(const QString &key);

// Whether a key gets the warning.
bool IsWeak(const QString &key);

// The words that name a reason, in the current language (empty for
// Reason::None).
QString ReasonText(Reason reason);

// The whole warning for a weak key in the current language: what makes it
// weak and the suggestion to use a suggested key; empty for a key that is not
// weak.
QString WarningText(const QString &key);

} // namespace KeyStrength
