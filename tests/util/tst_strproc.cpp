// String utilities: case, path pieces, sizes, hex, character sets and the
// clean-up of text read one byte per character.

#include "util/StrProc.h"

#include <QLocale>
#include <QtTest>

namespace {

// Text as it looks when UTF-8 bytes are read one byte per character.
QString bytes(const char *s)
{
    // Each byte becomes one character with the same code, so these literals hold raw bytes and not
    // UTF-8 text.
    return QString::fromLatin1(s);
}

// Encodes real text to UTF-8 and then widens each byte, e.g. Ä turns into the two characters 195
// and 132, so tests can build damaged input from readable strings.
QString utf8ReadAsBytes(const QString &text)
{
    return QString::fromLatin1(text.toUtf8());
}

} // namespace

class TestStrProc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The size formats below expect comma grouping and a dot as decimal mark, which the
        // English United States locale supplies.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanup()
    {
        // Clears the hook after each test, so the counting lambda of caseConversion, which refers
        // to a local of that test, is not run once that test has returned; the locale is reset
        // because sizesFollowLocale switches it.
        StrProc::SetEventPump({});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // ---- case ----

    void caseConversion_data()
    {
        // The hook counts follow from the data: the hook runs once for each character from the two
        // accented lists that actually changes case, e.g. lower-casing ÀBÇ changes À and Ç, which
        // gives 2, while upper-casing leaves them as they are, which gives 0.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<int>("accentedInLower"); // hook calls of LowerCaseAll
        QTest::addColumn<int>("accentedInUpper"); // hook calls of UpperCaseAll
        QTest::newRow("mixed") << QString::fromUtf8("ÀBÇ") << QString::fromUtf8("àbç")
                               << QString::fromUtf8("ÀBÇ") << 2 << 0;
        QTest::newRow("small accents") << QString::fromUtf8("àbç") << QString::fromUtf8("àbç")
                                       << QString::fromUtf8("ÀBÇ") << 0 << 2;
        QTest::newRow("all capitals")
            << QString::fromUtf8("ŠŸÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝ")
            << QString::fromUtf8("šÿàáâãäåçèéêëìíîïðñòóôõöøùúûüý")
            << QString::fromUtf8("ŠŸÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝ") << 30 << 0;
        QTest::newRow("all smalls")
            << QString::fromUtf8("šÿàáâãäåçèéêëìíîïðñòóôõöøùúûüý")
            << QString::fromUtf8("šÿàáâãäåçèéêëìíîïðñòóôõöøùúûüý")
            << QString::fromUtf8("ŠŸÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝ") << 0 << 30;
        // Letters outside the two lists follow the ordinary rule and do not
        // run the hook.
        QTest::newRow("outside the lists") << QString::fromUtf8("Æ Ω Ł x")
                                           << QString::fromUtf8("æ ω ł x")
                                           << QString::fromUtf8("Æ Ω Ł X") << 0 << 0;
        // Lower-casing changes Ä, Ö and Ç, which gives three hook calls; upper-casing changes only
        // ü, which gives one.
        QTest::newRow("sentence") << QString::fromUtf8("Ärger über Öl, Ça va")
                                  << QString::fromUtf8("ärger über öl, ça va")
                                  << QString::fromUtf8("ÄRGER ÜBER ÖL, ÇA VA") << 3 << 1;
        QTest::newRow("empty") << QString() << QString() << QString() << 0 << 0;
        // Each character maps to exactly one character: letters whose case
        // mapping is several characters stay as they are.
        QTest::newRow("no one-character mapping") << QString::fromUtf8("Straße ŉ ﬀ İ")
                                                  << QString::fromUtf8("straße ŉ ﬀ İ")
                                                  << QString::fromUtf8("STRAßE ŉ ﬀ İ") << 0 << 0;
        QTest::newRow("Cyrillic and Greek") << QString::fromUtf8("Жж Σσ")
                                            << QString::fromUtf8("жж σσ")
                                            << QString::fromUtf8("ЖЖ ΣΣ") << 0 << 0;
        // These characters are stored as surrogate pairs, and the expected result converts each
        // pair as one code point.
        QTest::newRow("supplementary letters")
            << QString::fromUtf8("\U00010400\U00010428x") << QString::fromUtf8("\U00010428\U00010428x")
            << QString::fromUtf8("\U00010400\U00010400X") << 0 << 0;
        // ß has no one-character capital, so it stays, while the Ä between the two ß is still
        // converted and counted once.
        QTest::newRow("accented letter beside a sharp s") << QString::fromUtf8("ßÄß")
                                                          << QString::fromUtf8("ßäß")
                                                          << QString::fromUtf8("ßÄß") << 1 << 0;
    }
    void caseConversion()
    {
        QFETCH(QString, input);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(int, accentedInLower);
        QFETCH(int, accentedInUpper);
        int calls = 0;
        // The hook is installed before both conversions, so each one reports through the same
        // counter.
        StrProc::SetEventPump([&calls] { ++calls; });
        QCOMPARE(StrProc::LowerCaseAll(input), lower);
        QCOMPARE(calls, accentedInLower);
        // The counter is reset between the two conversions, so each expected count covers one call
        // only.
        calls = 0;
        QCOMPARE(StrProc::UpperCaseAll(input), upper);
        QCOMPARE(calls, accentedInUpper);
    }

    // Without an installed hook the conversion works the same.
    void conversionWithoutHook()
    {
        StrProc::SetEventPump({});
        // Without a hook the result still converts É and È, so the hook only observes and does not
        // change the output.
        QCOMPARE(StrProc::LowerCaseAll(QString::fromUtf8("aÉbÈc")), QString::fromUtf8("aébèc"));
        QCOMPARE(StrProc::UpperCaseAll(QString::fromUtf8("aébèc")), QString::fromUtf8("AÉBÈC"));
    }

    // ---- path pieces ----

    void fileNameOfPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<QString>("expected");
        // A bare name with no separator gives an empty result, not the name itself.
        QTest::newRow("no separator") << "report.txt" << true << "";
        QTest::newRow("accented lower") << QString::fromUtf8("/home/u/Docs/Ärger.TXT") << true
                                        << QString::fromUtf8("ärger.txt");
        QTest::newRow("as is") << QString::fromUtf8("/home/u/Docs/Ärger.TXT") << false
                               << QString::fromUtf8("Ärger.TXT");
        // A path that ends in a separator has no file name, so the result is empty.
        QTest::newRow("trailing separator") << "/home/u/" << false << "";
        QTest::newRow("spaces kept") << "/a b/my file.PDF" << true << "my file.pdf";
        // İ lower-cases to two characters, so it is kept while the other capitals become small:
        // İZMİR.TXT gives İzmİr.txt.
        QTest::newRow("dotted capital I stays one character")
            << QString::fromUtf8("/x/İZMİR.TXT") << true << QString::fromUtf8("İzmİr.txt");
    }
    void fileNameOfPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, lower);
        QFETCH(QString, expected);
        QCOMPARE(StrProc::FileNameOfPath(path, lower), expected);
    }

    void fileExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<QString>("expected");
        // The dot must come after the last separator, so a dot only in a folder name gives no
        // extension.
        QTest::newRow("dot in folder only") << "/a.b/readme" << true << "";
        QTest::newRow("lower") << "/docs/Help.TXT" << true << "txt";
        QTest::newRow("as is") << "/docs/Help.TXT" << false << "TXT";
        // Unlike FileNameOfPath, no separator is needed; the text after the last dot is taken, so
        // archive.tar.GZ yields gz.
        QTest::newRow("last dot") << "archive.tar.GZ" << true << "gz";
        // A trailing dot gives an empty extension.
        QTest::newRow("ends in dot") << "/x/name." << false << "";
        QTest::newRow("no dot") << "noext" << false << "";
        QTest::newRow("accented") << QString::fromUtf8("/x/a.ÄB") << true << QString::fromUtf8("äb");
        QTest::newRow("one character each") << QString::fromUtf8("/x/a.İЖ") << true
                                            << QString::fromUtf8("İж");
    }
    void fileExtension()
    {
        QFETCH(QString, path);
        QFETCH(bool, lower);
        QFETCH(QString, expected);
        QCOMPARE(StrProc::FileExtension(path, lower), expected);
    }

    void trailingSeparators_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("ensured");
        // The root alone is kept by both functions and is not stripped to empty.
        QTest::newRow("root") << "/" << "/" << "/";
        // Empty input stays empty in both cases, and EnsureTrailingBackslash adds no separator to
        // it.
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("one") << "/tmp/a/" << "/tmp/a" << "/tmp/a/";
        // A run of separators is removed as a whole, and ensuring leaves exactly one.
        QTest::newRow("several") << "/tmp/temp_slp001///" << "/tmp/temp_slp001" << "/tmp/temp_slp001/";
        QTest::newRow("none") << "/tmp" << "/tmp" << "/tmp/";
        QTest::newRow("short") << "/a/" << "/a" << "/a/";
        // A path made only of separators is reduced to the single root separator.
        QTest::newRow("only separators") << "///" << "/" << "/";
    }
    void trailingSeparators()
    {
        QFETCH(QString, path);
        QFETCH(QString, removed);
        QFETCH(QString, ensured);
        QString a = path;
        StrProc::RemoveTrailingBackslashes(a);
        QCOMPARE(a, removed);
        QString b = path;
        StrProc::EnsureTrailingBackslash(b);
        QCOMPARE(b, ensured);
    }

    void removeTrailingSuffix_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        // The suffix is removed again and again: xabab loses ab twice and leaves x.
        QTest::newRow("repeated") << "xabab" << "ab" << "x";
        QTest::newRow("all of it") << "abcabc" << "abc" << "";
        // An empty suffix leaves the string unchanged.
        QTest::newRow("empty suffix") << "abc" << "" << "abc";
        QTest::newRow("longer suffix") << "ab" << "abc" << "ab";
        QTest::newRow("not at end") << "abx" << "ab" << "abx";
    }
    void removeTrailingSuffix()
    {
        QFETCH(QString, s);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        StrProc::RemoveTrailingSuffix(s, suffix);
        QCOMPARE(s, expected);
    }

    void removeTrailingControlChars_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("expected");
        // The terminating zero counts as a control character and is stripped.
        QTest::newRow("terminating zero") << QString("EN") + QChar(0) << "EN";
        QTest::newRow("line break and tab") << "a\r\n\t" << "a";
        QTest::newRow("only controls") << "\x01\x1f" << "";
        // A trailing space is kept, and only the control characters at the end are stripped, never
        // those inside.
        QTest::newRow("space stays") << "a b " << "a b ";
        QTest::newRow("inner control stays") << "a\tb" << "a\tb";
    }
    void removeTrailingControlChars()
    {
        QFETCH(QString, s);
        QFETCH(QString, expected);
        StrProc::RemoveTrailingControlChars(s);
        QCOMPARE(s, expected);
    }

    // ---- sizes ----

    void formatKb_data()
    {
        QTest::addColumn<qint32>("n");
        QTest::addColumn<QString>("expected");
        // Kilobytes are rounded up: 1024 gives 1 KB and 1025 gives 2 KB, while 0 stays 0 KB.
        QTest::newRow("0") << 0 << "0 KB";
        QTest::newRow("1") << 1 << "1 KB";
        QTest::newRow("1024") << 1024 << "1 KB";
        QTest::newRow("1025") << 1025 << "2 KB";
        QTest::newRow("limit") << 2027520 << "1,980 KB";
        QTest::newRow("limit + 1") << 2027521 << "1,981 KB";
        // The largest qint32, 2147483647, divided by 1024 is just below 2097152 and rounds up to
        // it.
        QTest::newRow("largest") << std::numeric_limits<qint32>::max() << "2,097,152 KB";
    }
    void formatKb()
    {
        QFETCH(qint32, n);
        QFETCH(QString, expected);
        QCOMPARE(StrProc::FormatKb(n), expected);
    }

    void formatBytesAndKb_data()
    {
        QTest::addColumn<qint32>("n");
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("bytesOnly");
        QTest::addColumn<QString>("withKb");
        // A negative size gives an empty string in both forms.
        QTest::newRow("negative") << -1 << false << "" << "";
        QTest::newRow("zero") << 0 << false << "0 bytes" << "0 bytes";
        QTest::newRow("zero german") << 0 << true << "0 Byte" << "0 Byte";
        // The kilobyte bracket appears only above 1024 bytes, so exactly 1024 has none.
        QTest::newRow("1024 no bracket") << 1024 << false << "1,024 bytes" << "1,024 bytes";
        // The german flag changes only the unit word to Byte; grouping still comes from the
        // default locale, here a comma.
        QTest::newRow("1025 german") << 1025 << true << "1,025 Byte" << "1,025 Byte (2 KB)";
        QTest::newRow("limit") << 2027520 << false << "2,027,520 bytes" << "2,027,520 bytes (1,980 KB)";
    }
    void formatBytesAndKb()
    {
        QFETCH(qint32, n);
        QFETCH(bool, german);
        QFETCH(QString, bytesOnly);
        QFETCH(QString, withKb);
        QCOMPARE(StrProc::FormatBytes(n, german), bytesOnly);
        QCOMPARE(StrProc::FormatBytesAndKb(n, german), withKb);
    }

    void formatByteSize_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // A negative size gives an empty string, as with FormatBytes.
        QTest::newRow("negative") << -1.0 << 2 << "";
        QTest::newRow("zero") << 0.0 << 2 << "0 bytes";
        QTest::newRow("one") << 1.0 << 2 << "1 bytes";
        // Below 1024 the value is shown as plain bytes, with no decimals and no grouping, even
        // when decimals is 2.
        QTest::newRow("below 1024, no grouping") << 1023.0 << 2 << "1023 bytes";
        QTest::newRow("1024") << 1024.0 << 2 << "1.00 KB";
        QTest::newRow("one decimal") << 1536.0 << 1 << "1.5 KB";
        QTest::newRow("no decimals") << 1536.0 << 0 << "2 KB";
        // 1000000 / 1024 = 976.5625, which with two decimals is 976.56 KB.
        QTest::newRow("Kb") << 1000000.0 << 2 << "976.56 KB";
        // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in KB, where
        // 1023.999 rounds to 1,024.00.
        QTest::newRow("just below 1 MB") << 1048575.0 << 2 << "1,024.00 KB";
        QTest::newRow("1 MB") << 1048576.0 << 2 << "1.00 MB";
        // 2027520 / 1048576 is about 1.934, shown as 1.93 MB.
        QTest::newRow("appended file limit") << 2027520.0 << 2 << "1.93 MB";
        // MB is the largest unit: 5368709120 bytes is 5120 MB, grouped as 5,120.00.
        QTest::newRow("grouped MB") << 5368709120.0 << 2 << "5,120.00 MB";
    }
    void formatByteSize()
    {
        QFETCH(double, x);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(StrProc::FormatByteSize(x, decimals), expected);
    }

    // Grouping and the decimal mark come from the default locale.
    void sizesFollowLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Under German rules the dot groups thousands and the comma marks decimals, and the KB
        // bracket follows the same grouping.
        QCOMPARE(StrProc::FormatBytesAndKb(2027520, true), QStringLiteral("2.027.520 Byte (1.980 KB)"));
        QCOMPARE(StrProc::FormatByteSize(1048576, 2), QStringLiteral("1,00 MB"));
        // The plain byte form stays ungrouped under this locale as well.
        QCOMPARE(StrProc::FormatByteSize(1023, 2), QStringLiteral("1023 bytes"));
    }

    // ---- hexadecimal ----

    void hexString_data()
    {
        QTest::addColumn<QByteArray>("s");
        QTest::addColumn<bool>("spaced");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QString>("expected");
        // Each byte becomes two capital hex digits unless lower is set, so a, b and c give 61 62
        // 63.
        QTest::newRow("plain") << QByteArray("abc") << false << false << false << "616263";
        QTest::newRow("spaced") << QByteArray("abc") << true << false << false << "61 62 63";
        // Reversed writes the bytes from last to first; spaced puts one space between bytes and
        // none at the ends.
        QTest::newRow("reversed") << QByteArray("abc") << false << false << true << "636261";
        QTest::newRow("spaced reversed") << QByteArray("abc") << true << false << true << "63 62 61";
        QTest::newRow("lower") << QByteArray("\xAB\xCD") << false << true << false << "abcd";
        // Zero and 255 each keep two digits, and a zero byte inside the array is converted like
        // any other.
        QTest::newRow("zero and 255") << QByteArray("\x00\xFF", 2) << true << false << false << "00 FF";
        QTest::newRow("empty") << QByteArray() << true << true << true << "";
    }
    void hexString()
    {
        QFETCH(QByteArray, s);
        QFETCH(bool, spaced);
        QFETCH(bool, lower);
        QFETCH(bool, reversed);
        QFETCH(QString, expected);
        QCOMPARE(StrProc::HexString(s, spaced, lower, reversed), expected);
    }

    // ---- character sets ----

    void findFirstOfChars_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<QString>("set");
        QTest::addColumn<qsizetype>("pos");
        QTest::addColumn<qsizetype>("index");
        // Positions are 1-based: in hello from position 1, the first character of ol found is l at
        // position 3, and index reports that l is the second character of the set.
        QTest::newRow("first") << "hello" << qsizetype(1) << "ol" << qsizetype(3) << qsizetype(2);
        QTest::newRow("from start") << "hello" << qsizetype(4) << "oh" << qsizetype(5) << qsizetype(1);
        // A start below 1 is treated as 1.
        QTest::newRow("start below 1") << "hello" << qsizetype(-2) << "h" << qsizetype(1) << qsizetype(1);
        // When nothing is found, both the position and the index are 0, so the output argument is
        // written even on a miss.
        QTest::newRow("start past end") << "hello" << qsizetype(6) << "o" << qsizetype(0) << qsizetype(0);
        QTest::newRow("none") << "hello" << qsizetype(1) << "xyz" << qsizetype(0) << qsizetype(0);
        QTest::newRow("empty s") << "" << qsizetype(1) << "a" << qsizetype(0) << qsizetype(0);
        QTest::newRow("empty set") << "abc" << qsizetype(1) << "" << qsizetype(0) << qsizetype(0);
    }
    void findFirstOfChars()
    {
        QFETCH(QString, s);
        QFETCH(qsizetype, start);
        QFETCH(QString, set);
        QFETCH(qsizetype, pos);
        QFETCH(qsizetype, index);
        qsizetype got = -1;
        QCOMPARE(StrProc::FindFirstOfChars(s, start, set, got), pos);
        QCOMPARE(got, index);
    }

    void findFirstNotOfChars_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<QString>("set");
        QTest::addColumn<qsizetype>("pos");
        // The result is the 1-based position of the first character, from start on, that is not in
        // the set, and 0 when every remaining character is in the set.
        QTest::newRow("after blanks") << "  ab" << qsizetype(1) << " " << qsizetype(3);
        QTest::newRow("from start") << "abca" << qsizetype(2) << "bc" << qsizetype(4);
        QTest::newRow("start below 1") << "abc" << qsizetype(0) << "x" << qsizetype(1);
        QTest::newRow("all in set") << "aaa" << qsizetype(1) << "a" << qsizetype(0);
        // In xaa from position 2 only a follows, so the result is 0, even though x before the
        // start is not in the set.
        QTest::newRow("rest in set") << "xaa" << qsizetype(2) << "a" << qsizetype(0);
        QTest::newRow("empty s") << "" << qsizetype(1) << "a" << qsizetype(0);
        QTest::newRow("empty set") << "abc" << qsizetype(2) << "" << qsizetype(1);
    }
    void findFirstNotOfChars()
    {
        QFETCH(QString, s);
        QFETCH(qsizetype, start);
        QFETCH(QString, set);
        QFETCH(qsizetype, pos);
        QCOMPARE(StrProc::FindFirstNotOfChars(s, start, set), pos);
    }

    void removeCharsOfSet_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("set");
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<QString>("expected");
        // Every character of the set is removed wherever it occurs from start onward, not only at
        // the ends.
        QTest::newRow("spaces") << " a b  c " << " " << qsizetype(1) << "abc";
        QTest::newRow("runs at both ends") << "xxabxx" << "x" << qsizetype(1) << "ab";
        QTest::newRow("several chars") << "a-b_-c_" << "-_" << qsizetype(1) << "abc";
        QTest::newRow("before start kept") << "a-b-c" << "-" << qsizetype(3) << "a-bc";
        // Start 3 points at the second dash of a---b, so the first dash, before it, is kept and
        // the other two are removed, which gives a-b.
        QTest::newRow("start inside a run") << "a---b" << "-" << qsizetype(3) << "a-b";
        // A start past the end removes nothing.
        QTest::newRow("start past end") << "ab--" << "-" << qsizetype(10) << "ab--";
        // A start below 1 is treated as 1.
        QTest::newRow("start below 1") << "-a-" << "-" << qsizetype(0) << "a";
        QTest::newRow("everything") << "abcabc" << "cba" << qsizetype(1) << "";
        QTest::newRow("empty set") << "abc" << "" << qsizetype(1) << "abc";
        QTest::newRow("empty s") << "" << "a" << qsizetype(1) << "";
    }
    void removeCharsOfSet()
    {
        QFETCH(QString, s);
        QFETCH(QString, set);
        QFETCH(qsizetype, start);
        QFETCH(QString, expected);
        QCOMPARE(StrProc::RemoveCharsOfSet(s, set, start), expected);
    }

    void removeSpaces()
    {
        QCOMPARE(StrProc::RemoveSpaces(QStringLiteral(" a b  c ")), QStringLiteral("abc"));
        // Only spaces: tabs and other blanks stay.
        QCOMPARE(StrProc::RemoveSpaces(QStringLiteral("a\tb c")), QStringLiteral("a\tbc"));
    }

    void isOneRepeatedChar_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<bool>("expected");
        // Leading and trailing spaces are ignored, and then all remaining characters must be the
        // same.
        QTest::newRow("padded run") << "  xxx " << true;
        QTest::newRow("single") << "x" << true;
        // A string that is empty once its spaces are dropped gives false.
        QTest::newRow("only spaces") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two chars") << "xyx" << false;
        QTest::newRow("inner space") << "x x" << false;
        // Only spaces are trimmed, so a leading tab counts as a second, different character.
        QTest::newRow("tab is not trimmed") << "\txx" << false;
    }
    void isOneRepeatedChar()
    {
        QFETCH(QString, s);
        QFETCH(bool, expected);
        QCOMPARE(StrProc::IsOneRepeatedChar(s), expected);
    }

    // ---- clean-up of text read one byte per character ----

    void repairUtf8Pairs_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("expected");
        // Each two-character pair that comes from a UTF-8 sequence starting with code 194 or 195
        // is joined back into one character.
        QTest::newRow("umlauts") << utf8ReadAsBytes(QString::fromUtf8("Ärger über Öl"))
                                 << QString::fromUtf8("Ärger über Öl");
        QTest::newRow("degree and nbsp") << utf8ReadAsBytes(QString::fromUtf8("20\u00A0°C ©"))
                                         << QString::fromUtf8("20\u00A0°C ©");
        QTest::newRow("C1 control removed") << bytes("a\xC2\x85" "b\xC2\x85") << "ab";
        // Code 194 followed by a letter is not a pair and stays, while a later 194 pair in the
        // same string still collapses to its second character.
        QTest::newRow("194 before a letter kept, later pair repaired")
            << bytes("\xC2X \xC2\xB0") << bytes("\xC2X \xB0");
        // A 194 or 195 at the very end has no partner and is kept as it is.
        QTest::newRow("194 last") << bytes("abc\xC2") << bytes("abc\xC2");
        QTest::newRow("195 last") << bytes("abc\xC3") << bytes("abc\xC3");
        // For 195 the joined character is the second code plus 64, e.g. 0xA9 becomes 0xE9.
        QTest::newRow("195 before a letter kept") << bytes("\xC3X \xC3\xA9") << bytes("\xC3X \xE9");
        // The first pair is removed outright, and the pair right after it is still joined, so a
        // removal does not skip the next position.
        QTest::newRow("removed pair right before a pair")
            << bytes("\xC2\x80\xC2\xA0x") << bytes("\xA0x");
        // A repaired pair that yields code 194 or 195 is not paired again.
        QTest::newRow("A circumflex before a letter pair")
            << utf8ReadAsBytes(QString::fromUtf8("Âé Ã©")) << QString::fromUtf8("Âé Ã©");
        // The expected output replaces this two-character sequence with a plain c, so sequences
        // other than those starting with 194 and 195 are handled too.
        QTest::newRow("c with caron") << bytes("Ka\xC4\x8D" "ka") << "Kacka";
        QTest::newRow("nothing to do") << "plain text" << "plain text";
        QTest::newRow("empty") << "" << "";
    }
    void repairUtf8Pairs()
    {
        QFETCH(QString, s);
        QFETCH(QString, expected);
        QCOMPARE(StrProc::RepairUtf8Pairs(s), expected);
    }

    // Every character from U+00A0 to U+00FF survives the round trip through
    // UTF-8 bytes read one per character.
    void repairUtf8PairsLatin1Range()
    {
        QString all;
        // Odd codes are followed by a space and even ones by x, so the repaired 194 meets a
        // following letter and the repaired 195 a following space.
        for (int c = 0xA0; c <= 0xFF; ++c)
            all.append(QChar(c)).append(QLatin1Char(c % 2 ? ' ' : 'x'));
        // Encoding to UTF-8 turns each of these characters into two bytes, and the repair must
        // give back the original string exactly.
        QCOMPARE(StrProc::RepairUtf8Pairs(utf8ReadAsBytes(all)), all);
    }

    void plainTypographicPunctuation_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("expected");
        // Each row pairs the third code of a three-character sequence 226, 128, x with the text
        // that should replace it.
        const struct {
            int x;
            QString replacement;
        } table[] = {
            {144, "-"}, {145, "-"}, {146, "-"}, {147, "-"}, {148, " -- "}, {149, "--"},
            {150, "|"}, {151, QString(QChar(137))}, {152, "'"}, {153, "'"}, {154, "'"},
            {155, "'"}, {156, "\""}, {157, "\""}, {158, "\""}, {159, "\""}, {162, " . "},
            {166, "..."}, {185, "<"}, {186, ">"},
        };
        for (const auto &row : table) {
            // The sequence is placed twice, after a and after b, so the expected text covers every
            // occurrence and not only the first.
            const QString seq = QString(QChar(226)) + QChar(128) + QChar(row.x);
            QTest::addRow("code %d", row.x)
                << (QStringLiteral("a") + seq + QStringLiteral("b") + seq)
                << (QStringLiteral("a") + row.replacement + QStringLiteral("b") + row.replacement);
        }
        // Built from real text, so the sequence comes from UTF-8 encoding and not from the table.
        QTest::newRow("right single quote")
            << utf8ReadAsBytes(QString::fromUtf8("it\u2019s")) << "it's";
        QTest::newRow("every known sequence, not only the first")
            << utf8ReadAsBytes(QString::fromUtf8("\u201Cquoted\u201D \u2014 then\u2026"))
            << "\"quoted\"  --  then...";
        // An unknown first sequence is removed alone; what follows stays.
        QTest::newRow("unknown first")
            << utf8ReadAsBytes(QString::fromUtf8("a\u2020b\u2026"))
            << (QStringLiteral("ab") + utf8ReadAsBytes(QString::fromUtf8("\u2026")));
        // A sequence cut off after two characters at the end is removed.
        QTest::newRow("cut off at the end") << bytes("abc\xE2\x80") << "abc";
        // A sequence whose second code is not 128 is left untouched.
        QTest::newRow("nothing to do") << bytes("a\xE2\x81\x84") << bytes("a\xE2\x81\x84");
        QTest::newRow("empty") << "" << "";
    }
    void plainTypographicPunctuation()
    {
        QFETCH(QString, s);
        QFETCH(QString, expected);
        QCOMPARE(StrProc::PlainTypographicPunctuation(s), expected);
    }
};

// Runs without a GUI; initTestCase and cleanup give every slot the same default locale and no
// hook.
QTEST_GUILESS_MAIN(TestStrProc)
#include "tst_strproc.moc"
