/*
 * Builds suggested keys from two word lists compiled into the resources. Words loads each list
 * once, on its first call. Suggest refuses a list that is not exactly WordsPerList long, clamps
 * the word count and draws words uniformly with libsodium. It draws again until the joined key
 * meets the key rules.
 */
#include "keys/SuggestedKey.h"

#include "keys/CRC.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <sodium.h>

#include <algorithm>

namespace SuggestedKey {

namespace {

// One line of a list: the five dice digits, white space, the word.
QStringList Load(const QString &resource)
{
    QStringList words;
    QFile file(resource);
    // A resource that cannot be opened gives an empty list, and Suggest then returns an empty
    // string.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return words;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")),
                                              Qt::SkipEmptyParts);
        // Any line that does not split into exactly two fields is skipped.
        if (fields.size() == 2)
            words.append(fields.at(1));
    }
    return words;
}

} // namespace

const QStringList &Words(WordList list)
{
    // The lists live in the program's own resources (see CMakeLists.txt).
    static const QStringList english = Load(QStringLiteral(":/wordlists/en.txt"));
    static const QStringList german = Load(QStringLiteral(":/wordlists/de.txt"));
    // Any value other than German selects English.
    return list == WordList::German ? german : english;
}

QString Suggest(WordList list, int count)
{
    const QStringList &words = Words(list);
    // A list of the wrong size, or libsodium failing to start, gives an empty string rather than a
    // key.
    if (words.size() != WordsPerList || sodium_init() < 0)
        return QString();
    count = std::clamp(count, MinWords, MaxWords);
    for (;;) {
        QStringList drawn;
        for (int i = 0; i < count; ++i)
            drawn.append(words.at(static_cast<qsizetype>(randombytes_uniform(WordsPerList))));
        QString key = drawn.join(QLatin1Char(' '));
        const qsizetype significant = CRC::NormalizeKey(key).size();
        // The length as typed is checked as well, since the field counts spaces: eight
        // seven-letter words give 56 letters plus 7 spaces, 63 characters. The loop has no limit
        // and ends only on a fitting draw.
        if (significant >= 16 && significant <= 64 && key.size() <= 64)
            return key;
    }
}

} // namespace SuggestedKey
