/*
 * Rates how hard a key is to guess by running zxcvbn on its significant characters, lower-cased
 * and encoded as UTF-8. The bit estimate becomes a score from 0 to 4; for a score below
 * WeakBelowScore, the pattern kind of the longest named match becomes the reason. IsWeak and
 * WarningText each call Rate again rather than sharing a result. WarningText joins three program
 * texts around the reason's words.
 */
#include "keys/KeyStrength.h"

#include "keys/CRC.h"
#include "text/Language.h"

#include <zxcvbn.h>

#include <cmath>

namespace KeyStrength {

namespace {

// zxcvbn's score from its estimate of the number of guesses: below 10^3,
// 10^6, 10^8 and 10^10 guesses (each plus 5) give 0, 1, 2 and 3, more gives 4.
int ScoreOf(double bits)
{
    // The estimate is log2 of the guesses, so exp2 restores the count: 20 bits gives about 1.05e6
    // guesses, just over 1e6 + 5, and so score 2.
    const double guesses = std::exp2(bits);
    constexpr double Delta = 5;
    if (guesses < 1e3 + Delta)
        return 0;
    if (guesses < 1e6 + Delta)
        return 1;
    if (guesses < 1e8 + Delta)
        return 2;
    if (guesses < 1e10 + Delta)
        return 3;
    return 4;
}

// The kind of the match that covers most of the key; a part that was found
// repeated counts as a repetition whatever it is.
Reason ReasonOf(const ZxcMatch_t *matches)
{
    const ZxcMatch_t *widest = nullptr;
    for (const ZxcMatch_t *m = matches; m; m = m->Next) {
        // Brute-force stretches are skipped even when flagged as repeated; only a named pattern
        // can supply a reason.
        if ((m->Type & ~MULTIPLE_MATCH) == BRUTE_MATCH)
            continue;
        if (!widest || m->Length > widest->Length)
            widest = m;
    }
    // Without any named pattern, the key is weak only because too little of it is unpredictable.
    if (!widest)
        return Reason::Short;
    if (widest->Type & MULTIPLE_MATCH)
        return Reason::Repeated;
    switch (static_cast<int>(widest->Type)) {
    case REPEATS_MATCH: return Reason::Repeated;
    case SEQUENCE_MATCH:
    case SPATIAL_MATCH: return Reason::Sequence;
    case DICTIONARY_MATCH:
    case DICT_LEET_MATCH:
    case USER_MATCH:
    case USER_LEET_MATCH: return Reason::CommonWord;
    case DATE_MATCH:
    case YEAR_MATCH: return Reason::Date;
    default: break;
    }
    return Reason::Short;
}

} // namespace

Estimate Rate(const QString &key)
{
    Estimate estimate;
    QByteArray text = CRC::NormalizeKey(key).toLower().toUtf8();
    // An empty significant key scores 0 with reason Short, and zxcvbn is never called.
    if (text.isEmpty())
        return {0, 0, Reason::Short};
    ZxcMatch_t *matches = nullptr;
    // The match list filled in here is freed below, whether or not a reason was read from it.
    estimate.bits = ZxcvbnMatch(text.constData(), nullptr, &matches);
    estimate.score = ScoreOf(estimate.bits);
    // For a score of 3 or 4 the reason stays None.
    if (estimate.score < WeakBelowScore)
        estimate.reason = ReasonOf(matches);
    ZxcvbnFreeInfo(matches);
    // The UTF-8 copy of the key is overwritten before its buffer goes.
    text.fill('\0');
    return estimate;
}

bool IsWeak(const QString &key)
{
    return Rate(key).score < WeakBelowScore;
}

QString ReasonText(Reason reason)
{
    switch (reason) {
    case Reason::Repeated: return Language::ProgramText(647);
    case Reason::Sequence: return Language::ProgramText(648);
    case Reason::CommonWord: return Language::ProgramText(649);
    case Reason::Date: return Language::ProgramText(650);
    case Reason::Short: return Language::ProgramText(651);
    case Reason::None: break;
    }
    return QString();
}

QString WarningText(const QString &key)
{
    const Estimate estimate = Rate(key);
    if (estimate.score >= WeakBelowScore)
        return QString();
    return Language::ProgramText(646) + QLatin1Char(' ') + ReasonText(estimate.reason)
           + QLatin1Char(' ') + Language::ProgramText(652);
}

} // namespace KeyStrength
