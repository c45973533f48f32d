// The program-text file against the program: every text number the sources
// cite is in resources/slp.dat in English and German, and the file keeps its
// format. The check itself is tested on small fixtures that break one rule
// each, so that a check that stopped seeing a fault would fail here too.

#include "ProgramTextCheck.h"
#include "libs/fileaux/fileaux.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using textcheck::CitedTextNumbers;
using textcheck::ProblemsOfTextFile;

namespace {

// Reads a file of the source tree by its path relative to SEALPOST_SOURCE_DIR. A file that cannot
// be opened gives empty bytes instead of an error, so the test goes on and fails on the content it
// checks.
QByteArray ReadSourceFile(const QString &relative)
{
    QFile file(QStringLiteral(SEALPOST_SOURCE_DIR "/") + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps only the cited numbers and drops where each was cited, so the result can be compared with
// a set of expected numbers or passed to ProblemsOfTextFile as its cited set.
QSet<int> NumbersOf(const textcheck::Citations &citations)
{
    const QList<int> keys = citations.numbers.keys();
    return QSet<int>(keys.cbegin(), keys.cend());
}

// A file that keeps every rule, for the fixtures to break one at a time.
const QByteArray kGoodFile = QByteArrayLiteral(
    "# head\n"
    "\n"
    "1|One|Eins\n"
    "2|Two|Zwei|Dos\n"
    "12|Text box has 2 characters.|Textfeld: 2 Zeichen.\n"
    "27|Clipboard has 2 characters.|Zwischenablage: 2 Zeichen.\n"
    "136|Key checksum: |Pr\xC3\xBC" "fsumme des Schl\xC3\xBC" "ssels: \n"
    "350|https://sealpost.example/help|https://sealpost.example/help\n"
    "351|https://sealpost.example/|https://sealpost.example/\n"
    "380|Show|Zeigen\n"
    "  # an indented comment\n"
    "500|~|~\n");

} // namespace

// The first two slots hold the real text file against the real sources and against the program's
// loader. The data-driven pairs feed the check small fixtures, each expected to yield either
// exactly one problem or none.
class TstProgramTextFile : public QObject {
    Q_OBJECT

private slots:
    void programFileHoldsEveryCitedText();
    void programFileLoads();
    void fileRules_data();
    void fileRules();
    void citations_data();
    void citations();
};

void TstProgramTextFile::programFileHoldsEveryCitedText()
{
    const QMap<QString, QByteArray> sources =
        textcheck::SourcesUnder(QStringLiteral(SEALPOST_SOURCE_DIR "/src"));
    // Guards against a wrong or empty folder: with few sources, few numbers would be cited, and
    // the file could pass the check while proving nothing.
    QVERIFY(sources.size() > 50);
    const textcheck::Citations citations = CitedTextNumbers(sources);
    // A citation whose number cannot be read fails here first, because its text would otherwise go
    // unchecked by the file check below.
    QVERIFY2(citations.unreadable.isEmpty(), qPrintable(citations.unreadable.join(u'\n')));
    // Texts cited in each way the program cites them: directly, through a
    // wrapper of a wrapper, a named constant, a loop over a list, the settings
    // root read by the library lookup itself.
    const QSet<int> cited = NumbersOf(citations);
    // Each number stands for one way of citing. If reading that way broke, its number would drop
    // out of the set, and this loop names it.
    for (const int number : {1, 22, 68, 176, 273, 400, 408, 410})
        QVERIFY2(cited.contains(number), qPrintable(QString::number(number)));

    // The file is checked against the set just read, so a cited text that the file lacks shows up
    // as its own problem line.
    const QStringList problems =
        ProblemsOfTextFile(ReadSourceFile(QStringLiteral("resources/slp.dat")), cited);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TstProgramTextFile::programFileLoads()
{
    // The program's own loader takes every text line of the file.
    const QByteArray content = ReadSourceFile(QStringLiteral("resources/slp.dat"));
    // Counts text lines by the file format's rule: after trimming, empty lines and lines starting
    // with "#" carry no text. Trimming also removes the CR that splitting a CR LF file at '\n'
    // leaves behind.
    int textLines = 0;
    for (const QByteArray &line : content.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
            ++textLines;
    }
    // Keeps the comparison from passing on an empty or missing file, where both counts could be
    // zero.
    QVERIFY(textLines > 100);
    // The value lt gives for the file with 0 must equal this count, so a text line the loader
    // skipped or refused shows here.
    QCOMPARE(lt(SEALPOST_SOURCE_DIR "/resources/slp.dat", 0), textLines);
}

void TstProgramTextFile::fileRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("cited");
    QTest::addColumn<QString>("problem"); // a piece of the one problem; empty: none

    // Numbers that kGoodFile gives with non-empty English and German, for rows that should pass
    // the cited-text rule.
    const QList<int> some = {1, 2, 12};
    // One character over the 1,024 limit.
    const QByteArray tooLong(1025, 'x');
    QByteArray longUmlauts; // 1,024 characters of two bytes each
    // Each pass adds the two UTF-8 bytes of one a-umlaut. The resulting 2,048 bytes must still
    // pass, because the limit counts characters.
    for (int i = 0; i < 1024; ++i)
        longUmlauts += "\xC3\xA4";

    QTest::newRow("good") << kGoodFile << some << QString();
    // CR LF line ends must neither become part of the German text nor add a problem.
    QTest::newRow("good with CR LF")
        << QByteArray(kGoodFile).replace("\n", "\r\n") << some << QString();
    QTest::newRow("1,024 characters of two bytes")
        << kGoodFile + "3|a|" + longUmlauts + "\n" << some << QString();

    // 7 is cited but absent from kGoodFile. 500 is present, but its "~" stands for an empty text,
    // so citing it is a problem although the line itself is valid.
    QTest::newRow("cited number missing") << kGoodFile << QList<int>{1, 7} << "not in the file: 7";
    QTest::newRow("cited number empty") << kGoodFile << QList<int>{500} << "empty in English or German: 500";
    QTest::newRow("German missing") << kGoodFile + "3|Three\n" << some << "text 3 lacks English or German";
    QTest::newRow("empty field") << kGoodFile + "3||Drei\n" << some << "text 3 has an empty field";
    // A trailing "|" opens an empty fourth field. With five fields, the extra "|" is read as part
    // of a text.
    QTest::newRow("empty Spanish field") << kGoodFile + "3|a|b|\n" << some << "text 3 has an empty field";
    QTest::newRow("pipe inside a text") << kGoodFile + "3|a|b|c|d\n" << some << "a \"|\" inside a text";
    QTest::newRow("number twice") << kGoodFile + "2|Again|Wieder\n" << some << "line 13: text 2 given twice";
    // The check refuses a leading zero outright, while the loader's own test reads "007" as 7.
    QTest::newRow("number with a leading zero")
        << kGoodFile + "02|Again|Wieder\n" << some << "line 13: no text number";
    QTest::newRow("no number") << kGoodFile + "x|a|b\n" << some << "line 13: no text number";
    QTest::newRow("space before the number") << kGoodFile + " 3|a|b\n" << some << "no text number";
    // 40000 lies above the format's limit of 65535.
    QTest::newRow("number beyond 16 bits") << kGoodFile + "40000|a|b\n" << some << "no text number";
    QTest::newRow("text too long") << kGoodFile + "3|" + tooLong + "|b\n" << some
                                   << "text 3 is longer than 1024 characters";
    QTest::newRow("not UTF-8") << kGoodFile + "3|\xC3\x28|b\n" << some << "not UTF-8";

    // Text 12 is left without the digit 2, and the check must name German as the side that lost
    // it.
    QTest::newRow("count placeholder missing")
        << QByteArray(kGoodFile).replace("Textfeld: 2 Zeichen.", "Textfeld: viele Zeichen.") << some
        << "text 12 (German) must hold the count placeholder";
    // Texts 12 and 27 in kGoodFile hold the digit 2 once each. A second 2 is a fault too, so the
    // placeholder must appear exactly once.
    QTest::newRow("a second 2 in a count text")
        << QByteArray(kGoodFile).replace("Clipboard has 2 characters.", "Clipboard has 2 of 2.")
        << some << "text 27 (English) must hold the count placeholder";
    // Only the English side changes, which keeps the expected problem count at one.
    QTest::newRow("checksum text without its space")
        << QByteArray(kGoodFile).replace("Key checksum: |", "Key checksum:|") << some
        << "text 136 (English) must end in a space";
    // The German caption of 380 must read exactly "Zeigen"; a longer word of the same meaning
    // fails.
    QTest::newRow("changed caption the key row compares")
        << QByteArray(kGoodFile).replace("Show|Zeigen", "Show|Anzeigen") << some
        << "text 380 (German) must read \"Zeigen\"";
    // Dropping the scheme and path leaves the English text of 351 without a web address, while the
    // German side stays as it was.
    QTest::newRow("web address that is none")
        << QByteArray(kGoodFile).replace("351|https://sealpost.example/|", "351|sealpost.example|")
        << some << "text 351 (English) must be a web address";
}

void TstProgramTextFile::fileRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, cited);
    QFETCH(QString, problem);

    // The row's QList becomes the QSet that the check takes.
    const QStringList problems = ProblemsOfTextFile(content, QSet<int>(cited.cbegin(), cited.cend()));
    if (problem.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        return;
    }
    // A fixture must trip exactly one rule, so a fault that also set off an unrelated second
    // problem fails here.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
}

void TstProgramTextFile::citations_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("unreadable"); // a piece of the one unreadable citation; empty: none

    // Every fixture is one file beside a lookup wrapper, as the program has.
    QTest::newRow("literal") << QByteArray("void f() { box(ProgramText(7)); }") << QList<int>{7}
                             << QString();
    // Both branches of the conditional count, since either may be shown at run time.
    QTest::newRow("both sides of a condition")
        << QByteArray("void f(bool b) { set(PT(b ? 379 : 380)); }") << QList<int>{379, 380} << QString();
    // WithReason hands its parameter to PT, which makes it a wrapper too, so the 22 passed to it
    // is a citation.
    QTest::newRow("wrapper of a wrapper")
        << QByteArray("QString WithReason(int number, const QString &r) { return PT(number) + r; }\n"
                      "void f() { warn(WithReason(22, e)); }")
        << QList<int>{22} << QString();
    // The parameter handed on is the second one, so the check has to follow the parameter's
    // position.
    QTest::newRow("number as a later argument")
        << QByteArray("bool StartsWith(const QString &t, int n) { return t.startsWith(ProgramText(n)); }\n"
                      "void f() { if (StartsWith(text, 137)) go(); }")
        << QList<int>{137} << QString();
    QTest::newRow("named constant")
        << QByteArray("inline constexpr int BadFileText = 408;\nvoid f() { w(PT(BadFileText)); }")
        << QList<int>{408} << QString();
    // Brace initialisation must be read like "=".
    QTest::newRow("constant in braces")
        << QByteArray("static constexpr int kUsageText{414};\nvoid f() { w(PT(kUsageText)); }")
        << QList<int>{414} << QString();
    // The ns:: qualifier must not keep the name from matching its definition.
    QTest::newRow("qualified constant")
        << QByteArray("constexpr int TextSize = 403;\nvoid f() { w(ProgramText(ns::TextSize)); }")
        << QList<int>{403} << QString();
    // The loop variable takes 65 and then 67, so both are cited.
    QTest::newRow("loop over a list")
        << QByteArray("void f() { for (const int number : {65, 67}) { if (Ask(PT(number))) return; } }")
        << QList<int>{65, 67} << QString();
    // Line comments, block comments, plain strings and raw strings are passed over, so none of 11
    // to 14 counts.
    QTest::newRow("comments and texts are no citations")
        << QByteArray("// PT(11)\n/* ProgramText(12) */\nvoid f() { s(\"PT(13)\"); s(R\"(PT(14))\"); }")
        << QList<int>{} << QString();
    // k + offset holds neither a literal nor a known constant. It must add no number and appear as
    // one unreadable citation.
    QTest::newRow("a number from nowhere")
        << QByteArray("void f(int k) { w(PT(k + offset)); }") << QList<int>{}
        << "PT(k + offset) names no text number";
}

void TstProgramTextFile::citations()
{
    QFETCH(QByteArray, source);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, unreadable);

    // ProgramText passes its parameter to gt, and PT passes its own to ProgramText, so the check
    // must follow a chain of two wrappers back to gt.
    const QMap<QString, QByteArray> sources = {
        {QStringLiteral("Lookup.cpp"),
         QByteArrayLiteral("QString ProgramText(int number)\n{\n"
                           "    const int32_t length = gt(number, language, buffer, 1024, 1);\n"
                           "    return length;\n}\n"
                           "QString PT(int number) { return ProgramText(number); }\n")},
        {QStringLiteral("Fixture.cpp"), source}};
    const textcheck::Citations citations = CitedTextNumbers(sources);
    QCOMPARE(NumbersOf(citations), QSet<int>(numbers.cbegin(), numbers.cend()));
    if (unreadable.isEmpty()) {
        QVERIFY2(citations.unreadable.isEmpty(), qPrintable(citations.unreadable.join(u'\n')));
    } else {
        QCOMPARE(citations.unreadable.size(), 1);
        QVERIFY2(citations.unreadable.first().contains(unreadable),
                 qPrintable(citations.unreadable.first()));
        // The entry must name the fixture file and its only line in the "path:line:" form.
        QVERIFY(citations.unreadable.first().startsWith(QStringLiteral("Fixture.cpp:1:")));
    }
}

QTEST_GUILESS_MAIN(TstProgramTextFile)
#include "tst_program_text_file.moc"
