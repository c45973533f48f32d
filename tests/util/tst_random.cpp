// The program's pseudo-random generator and the random routines built on it.

#include "util/Random.h"
#include "util/StrProc.h"

#include <QSet>
#include <QtTest>

#include <functional>

namespace {

// Returns the next n values of the shared generator in draw order, so two lists match only when
// the stream is replayed exactly from the same point.
QList<double> draws(int n)
{
    QList<double> out;
    for (int i = 0; i < n; ++i)
        out.append(Rnd::Rnd());
    return out;
}

// How many draws `call` consumes: seeds, runs it, then finds the position of
// the next draw in a fresh run of the same seed.
int drawsConsumed(const std::function<void()> &call)
{
    // Seeding with the same bytes before and after the call makes the loop below replay the stream
    // the call read from; if the call used three draws, next is the fourth value and is found at i
    // = 3.
    Rnd::Randomize(QByteArrayLiteral("count"));
    call();
    const double next = Rnd::Rnd();
    Rnd::Randomize(QByteArrayLiteral("count"));
    // The search stops after 100000 values and returns -1, which is not among the counts these
    // tests expect.
    for (int i = 0; i < 100000; ++i) {
        if (Rnd::Rnd() == next)
            return i;
    }
    return -1;
}

// Only the 52 unaccented Latin letters count, so the word tests reject accented or other Unicode
// letters.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

class TestRandom : public QObject {
    Q_OBJECT

private slots:
    // Both seed forms are checked, a byte string and a 64-bit integer, each replayed after
    // reseeding and compared value by value.
    void sameSeedSameSequence()
    {
        // Far more draws than one buffered block holds.
        Rnd::Randomize(QByteArrayLiteral("message digest and key"));
        const QList<double> a = draws(5000);
        Rnd::Randomize(QByteArrayLiteral("message digest and key"));
        const QList<double> b = draws(5000);
        QCOMPARE(a, b);

        Rnd::Randomize(qint64(123456));
        const QList<double> c = draws(100);
        Rnd::Randomize(qint64(123456));
        QCOMPARE(draws(100), c);
    }

    void seedingResetsMidStream()
    {
        Rnd::Randomize(qint64(42));
        const QList<double> fresh = draws(10);
        Rnd::Randomize(qint64(42));
        // 777 draws stop inside a block, so the reseed that follows must drop the leftover
        // buffered values, or the next ten draws would not match fresh.
        draws(777); // leave the stream part-way through a block
        Rnd::Randomize(qint64(42));
        QCOMPARE(draws(10), fresh);
    }

    void differentSeedsDiffer()
    {
        Rnd::Randomize(qint64(1));
        const QList<double> a = draws(20);
        Rnd::Randomize(qint64(2));
        const QList<double> b = draws(20);
        // The integer 1 and the one-byte string "1" are expected to give different streams, so the
        // two seeding forms do not coincide for what looks like the same value.
        Rnd::Randomize(QByteArrayLiteral("1"));
        const QList<double> c = draws(20);
        QVERIFY(a != b);
        QVERIFY(a != c);

        // Consecutive blocks of one stream do not repeat each other.
        Rnd::Randomize(qint64(1));
        const QList<double> first = draws(512);
        const QList<double> second = draws(512);
        QVERIFY(first != second);

        // Unseeded sources give different streams on each seeding.
        Rnd::RandomizeFromSystem();
        const QList<double> s1 = draws(4);
        Rnd::RandomizeFromSystem();
        // Two system seedings in a row must differ within only four draws.
        QVERIFY(draws(4) != s1);
    }

    void uniformInUnitInterval()
    {
        Rnd::Randomize(QByteArrayLiteral("range"));
        double lo = 1, hi = 0, sum = 0;
        int buckets[10] = {};
        const int n = 200000;
        for (int i = 0; i < n; ++i) {
            const double r = Rnd::Rnd();
            // QVERIFY returns from the test on failure, so the bucket index below is computed only
            // for r in [0, 1), and int(r * 10) stays within 0..9.
            QVERIFY(r >= 0.0 && r < 1.0);
            lo = std::min(lo, r);
            hi = std::max(hi, r);
            sum += r;
            ++buckets[int(r * 10)];
        }
        // With 200000 draws the extremes must come within 0.0001 of both ends and the mean within
        // 0.005 of 0.5.
        QVERIFY(lo < 0.0001);
        QVERIFY(hi > 0.9999);
        QVERIFY(std::abs(sum / n - 0.5) < 0.005);
        // Each of the ten buckets expects n / 10 = 20000 hits and allows a deviation under n / 100
        // = 2000; a failure prints the bucket count.
        for (int b : buckets)
            QVERIFY2(std::abs(b - n / 10) < n / 100, qPrintable(QString::number(b)));
    }

    void fillerBytesMatchRandomInteger()
    {
        Rnd::Randomize(QByteArrayLiteral("filler"));
        const QByteArray filler = Rnd::RandomFillerBytes(50000);
        QCOMPARE(filler.size(), 50000);
        // Reseeding identically lets the loop regenerate the filler with RandomInteger(1, 254,
        // false), one call per byte, so any extra or missing draw shifts every later byte and
        // fails the comparison.
        Rnd::Randomize(QByteArrayLiteral("filler"));
        QSet<int> seen;
        for (qsizetype i = 0; i < filler.size(); ++i) {
            const int expected = StrProc::RandomInteger(1, 254, false);
            const int got = static_cast<unsigned char>(filler.at(i));
            QCOMPARE(got, expected);
            seen.insert(got);
        }
        // Every value 1..254 occurs, 0 and 255 never.
        QCOMPARE(seen.size(), 254);
        QVERIFY(!seen.contains(0) && !seen.contains(255));

        QVERIFY(Rnd::RandomFillerBytes(0).isEmpty());
        // A negative count is treated like zero and yields an empty array.
        QVERIFY(Rnd::RandomFillerBytes(-5).isEmpty());
        QCOMPARE(drawsConsumed([] { Rnd::RandomFillerBytes(0); }), 0);
        // Three filler bytes use exactly three draws, which matches the one-draw-per-byte rule
        // checked above.
        QCOMPARE(drawsConsumed([] { Rnd::RandomFillerBytes(3); }), 3);
    }

    void randomIntegerRange_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<bool>("even");
        QTest::addColumn<QList<int>>("values");
        // Each row lists every value RandomInteger may return for the range, and the test requires
        // all of them to appear.
        QTest::newRow("die") << 1 << 6 << false << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("single value") << 7 << 7 << false << QList<int>{7};
        QTest::newRow("byte") << 0 << 255 << false << [] {
            QList<int> v;
            for (int i = 0; i <= 255; ++i)
                v.append(i);
            return v;
        }();
        QTest::newRow("negative span") << -3 << 2 << false << QList<int>{-3, -2, -1, 0, 1, 2};
        // Odd results go down by one, except at low, where they go up.
        QTest::newRow("even from even low") << 2 << 9 << true << QList<int>{2, 4, 6, 8};
        // With low 3 and high 8, a draw of 3 becomes 4, 5 becomes 4 and 7 becomes 6, while even
        // draws stay, which gives {4, 6, 8}.
        QTest::newRow("even from odd low") << 3 << 8 << true << QList<int>{4, 6, 8};
        // With low and high both 3, the only draw is odd and at low, so it goes up to 4, one above
        // high.
        QTest::newRow("even single odd") << 3 << 3 << true << QList<int>{4};
        QTest::newRow("even negative") << -5 << 5 << true << QList<int>{-4, -2, 0, 2, 4};
    }
    void randomIntegerRange()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(bool, even);
        QFETCH(QList<int>, values);
        // The seed is derived from the row, e.g. 1 * 1000 + 6 = 1006 for the die row, so each row
        // has its own fixed stream.
        Rnd::Randomize(qint64(low * 1000 + high));
        QSet<int> seen;
        for (int i = 0; i < 20000; ++i) {
            const int v = StrProc::RandomInteger(low, high, even);
            QVERIFY2(values.contains(v), qPrintable(QString::number(v)));
            seen.insert(v);
        }
        // Together with the membership check, equal sizes mean every listed value appeared at
        // least once in 20000 calls.
        QCOMPARE(seen.size(), values.size());
    }

    void drawOrder_data()
    {
        QTest::addColumn<std::function<void()>>("call");
        QTest::addColumn<int>("consumed");
        QTest::newRow("RandomInteger") << std::function<void()>([] { StrProc::RandomInteger(1, 10, true); }) << 1;
        QTest::newRow("RandomTriplet") << std::function<void()>([] { StrProc::RandomTriplet(QStringLiteral("abcdefghi")); }) << 1;
        // A string shorter than three characters still costs one draw.
        QTest::newRow("RandomTriplet short") << std::function<void()>([] { StrProc::RandomTriplet(QStringLiteral("ab")); }) << 1;
        // One draw for the length, one per character.
        QTest::newRow("RandomString") << std::function<void()>([] { StrProc::RandomString(7, 7, 65, 90, false); }) << 8;
        QTest::newRow("RandomWord") << std::function<void()>([] { StrProc::RandomWord(5, 5, false, false, 0); }) << 6;
        // A zero maximum length uses no draws at all, not even one for the length.
        QTest::newRow("RandomWord zero maximum") << std::function<void()>([] { StrProc::RandomWord(0, 0, false, false, 0); }) << 0;
        // Fast with a length below 4096: 4096 characters and no pieces.
        QTest::newRow("RandomString fast short") << std::function<void()>([] { StrProc::RandomString(10, 10, 1, 254, true); }) << 4097;
    }
    void drawOrder()
    {
        QFETCH(std::function<void()>, call);
        QFETCH(int, consumed);
        QCOMPARE(drawsConsumed(call), consumed);
    }

    void randomTriplet()
    {
        Rnd::Randomize(qint64(3));
        QSet<QString> seen;
        for (int i = 0; i < 300; ++i)
            seen.insert(StrProc::RandomTriplet(QStringLiteral("abcdefghi")));
        QCOMPARE(seen, (QSet<QString>{"abc", "def", "ghi"}));

        // Trailing characters that do not fill a group are never chosen.
        seen.clear();
        for (int i = 0; i < 300; ++i)
            seen.insert(StrProc::RandomTriplet(QStringLiteral("abcdefgh")));
        QCOMPARE(seen, (QSet<QString>{"abc", "def"}));

        // A string shorter than three characters is returned whole, and an empty string stays
        // empty.
        QCOMPARE(StrProc::RandomTriplet(QStringLiteral("ab")), QStringLiteral("ab"));
        QCOMPARE(StrProc::RandomTriplet(QString()), QString());
    }

    void randomString_data()
    {
        QTest::addColumn<int>("minLen");
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<int>("lowCode");
        QTest::addColumn<int>("highCode");
        QTest::addColumn<bool>("fast");
        QTest::newRow("short") << 3 << 9 << 65 << 70 << false;
        QTest::newRow("filler range") << 20000 << 50000 << 1 << 254 << false;
        QTest::newRow("fast filler") << 20000 << 50000 << 1 << 254 << true;
        QTest::newRow("fast below 4096") << 100 << 200 << 48 << 57 << true;
        QTest::newRow("empty") << 0 << 0 << 65 << 90 << false;
        // Codes above 255 check that the character range is not limited to one byte.
        QTest::newRow("wide codes") << 50 << 50 << 0x100 << 0x2FF << false;
    }
    void randomString()
    {
        QFETCH(int, minLen);
        QFETCH(int, maxLen);
        QFETCH(int, lowCode);
        QFETCH(int, highCode);
        QFETCH(bool, fast);
        // For each of five seeds, the length and every code unit must lie within the bounds, and a
        // replay with the same seed must give the identical string, also in fast mode.
        for (int seed = 0; seed < 5; ++seed) {
            Rnd::Randomize(qint64(seed));
            const QString s = StrProc::RandomString(minLen, maxLen, lowCode, highCode, fast);
            QVERIFY(s.size() >= minLen && s.size() <= maxLen);
            for (QChar c : s)
                QVERIFY(c.unicode() >= lowCode && c.unicode() <= highCode);
            Rnd::Randomize(qint64(seed));
            QCOMPARE(StrProc::RandomString(minLen, maxLen, lowCode, highCode, fast), s);
        }
    }

    // With the fast flag, everything after the first 4096 characters is
    // made of pieces copied from them.
    void randomStringFastCopiesPieces()
    {
        Rnd::Randomize(qint64(9));
        const QString s = StrProc::RandomString(30000, 30000, 1, 254, true);
        QCOMPARE(s.size(), 30000);
        // Only 20 characters after the head are searched because 20 is the shortest piece, so they
        // cannot run into a second piece.
        const QString head = s.left(4096);
        // The character right after the head begins a piece of 20..160
        // characters found in the head.
        QVERIFY(head.contains(s.mid(4096, 20)));
    }

    void randomWordShape_data()
    {
        QTest::addColumn<int>("minLen");
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<bool>("spaces");
        QTest::addColumn<int>("caseMode");
        // Case mode 0 expects a capital first letter, 1 all capitals and -1 all small letters, as
        // checked at the end of randomWordShape.
        QTest::newRow("decoy name") << 5 << 5 << false << false << 0;
        QTest::newRow("range upper") << 3 << 12 << false << false << 1;
        QTest::newRow("range lower") << 3 << 12 << false << false << -1;
        QTest::newRow("with spaces") << 200 << 300 << false << true << 0;
        QTest::newRow("fast long") << 9000 << 9000 << true << false << 0;
        QTest::newRow("fast with spaces") << 6000 << 8000 << true << true << -1;
    }
    void randomWordShape()
    {
        QFETCH(int, minLen);
        QFETCH(int, maxLen);
        QFETCH(bool, fast);
        QFETCH(bool, spaces);
        QFETCH(int, caseMode);
        for (int seed = 0; seed < 20; ++seed) {
            Rnd::Randomize(qint64(seed));
            const QString w = StrProc::RandomWord(minLen, maxLen, fast, spaces, caseMode);
            Rnd::Randomize(qint64(seed));
            QCOMPARE(StrProc::RandomWord(minLen, maxLen, fast, spaces, caseMode), w);

            // The maximum length always holds, but the minimum is checked only without spaces,
            // because with the spaces flag a word may come out shorter than minLen.
            QVERIFY(w.size() <= maxLen);
            if (!spaces)
                QVERIFY(w.size() >= minLen);
            // Spaces may appear only inside the word, never at either end.
            QVERIFY(!w.startsWith(QLatin1Char(' ')) && !w.endsWith(QLatin1Char(' ')));
            for (QChar c : w)
                QVERIFY(isAsciiLetter(c) || (spaces && c == QLatin1Char(' ')));
            if (caseMode == 1)
                QCOMPARE(w, w.toUpper());
            else if (caseMode == -1)
                QCOMPARE(w, w.toLower());
            else
                QVERIFY(w.at(0).isUpper());
        }
    }

    void randomWordHasInnerSpaces()
    {
        Rnd::Randomize(qint64(5));
        // The same seed is used with and without the spaces flag, so the flag is the only
        // difference between the two 500-character words.
        const QString w = StrProc::RandomWord(500, 500, false, true, 0);
        QVERIFY(w.contains(QLatin1Char(' ')));
        Rnd::Randomize(qint64(5));
        QVERIFY(!StrProc::RandomWord(500, 500, false, false, 0).contains(QLatin1Char(' ')));
    }

    // After lower-casing, each consonant has weight 8 and each vowel 14 out
    // of 238, also with the spaces flag (spaces aside).
    void randomWordLetterWeights_data()
    {
        QTest::addColumn<bool>("spaces");
        QTest::newRow("letters only") << false;
        QTest::newRow("with spaces") << true;
    }
    void randomWordLetterWeights()
    {
        QFETCH(bool, spaces);
        Rnd::Randomize(QByteArrayLiteral("weights"));
        // 400000 small-letter characters give each letter thousands of hits, enough for the 5
        // percent tolerance used below.
        const QString w = StrProc::RandomWord(400000, 400000, false, spaces, -1);
        QHash<QChar, int> count;
        int letters = 0;
        for (QChar c : w) {
            if (c == QLatin1Char(' '))
                continue;
            ++count[c];
            ++letters;
        }
        if (spaces) {
            // 144 spaces (48 in each copy of P, 48 between) in a pool of 382.
            const double share = 1.0 - double(letters) / w.size();
            // 144 / 382 is about 0.377, and the measured share of spaces must be within 0.01 of
            // it.
            QVERIFY2(std::abs(share - 144.0 / 382) < 0.01, qPrintable(QString::number(share)));
        }
        for (char ch = 'a'; ch <= 'z'; ++ch) {
            const bool vowel = QByteArrayLiteral("aeiou").contains(ch);
            // The weights add up as 21 consonants * 8 + 5 vowels * 14 = 168 + 70 = 238, so each
            // vowel expects letters * 14 / 238, about 5.9 percent of all letters.
            const double expected = letters * (vowel ? 14.0 : 8.0) / 238.0;
            const int got = count.value(QLatin1Char(ch));
            QVERIFY2(std::abs(got - expected) < expected * 0.05,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(ch).arg(got).arg(expected)));
        }
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestRandom)
#include "tst_random.moc"
