// Filling the randomness report from the plaintext and the output file:
// what each column shows, which figure is stored, and what is plotted.

#include "engine/RandomnessReport.h"
#include "libs/fileaux/fileaux.h"
#include "support/FakeServices.h"
#include "support/TestFiles.h"
#include "text/Language.h"
#include "views/frmRandomnessGraphic.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using namespace EncDecMsg2;
using testfiles::randomBytes;
using testfiles::writeFile;

namespace {

// Records what the engine puts into the report.
class FakeReport final : public RandomnessView {
public:
    // Each member records the last value the engine passed for that part of the report, so a test
    // can check exactly what one call changed.
    QString title;
    // Two-slot arrays are indexed by column: ShowPlaintextRandomness fills slot 0 and
    // ShowCiphertextRandomness fills slot 1.
    QString columnTitle[2];
    QString size[2];
    QString figure[2];
    QByteArray plotted[2];
    // Counts the calls to PlotRandomness per column. This tells an untouched column apart from one
    // re-plotted with the same bytes.
    int plots[2] = {0, 0};

    void setWindowTitle(const QString &t) override { title = t; }
    void setColumnTitle(int i, const QString &t) override { columnTitle[i] = t; }
    void setSizeText(int i, const QString &t) override { size[i] = t; }
    void setRandomnessText(int i, const QString &t) override { figure[i] = t; }
    // Keeps only the latest buffer, so an empty buffer after an earlier picture shows that the
    // plot was cleared.
    void PlotRandomness(int i, const QByteArray &bytes) override
    {
        plotted[i] = bytes;
        ++plots[i];
    }
};

// 16 different byte values, each equally often: half the entropy of uniform bytes.
QByteArray halfRandomBytes()
{
    // Four rounds of the values 0, 16, …, 240 give 64 bytes, the smallest count the tests below
    // see measured. Only 16 values occur, so their plotted pairs fall on at most 16 x 16 points.
    QByteArray out;
    for (int round = 0; round < 4; ++round)
        for (int v = 0; v < 16; ++v)
            out.append(char(v * 16));
    return out;
}

// Computes the expected figure straight from the library, so results are compared with
// randomness_measure itself rather than with the report code under test.
double measured(const QByteArray &bytes)
{
    return randomness_measure(reinterpret_cast<const unsigned char *>(bytes.constData()),
                              bytes.size(), 64);
}

// Short form for looking up a program text by number. The numbers used are checked to be distinct
// in initTestCase.
QString text(int number)
{
    return Language::ProgramText(number);
}

// Counts pure white pixels. reportShowsTheSameContentsEachTime treats these as the plotted points.
int whitePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == qRgb(255, 255, 255);
    return n;
}

} // namespace

// Drives the report's fill functions against FakeReport, and once against the real
// frmRandomnessGraphic form, checking the shown texts and the shared dblRandomnessMeasure figures.
class tst_RandomnessReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void figureHasThreeDecimalsInTheLocale_data();
    void figureHasThreeDecimalsInTheLocale();
    void measuresFromSixtyFourBytes_data();
    void measuresFromSixtyFourBytes();
    void halfRandomDataShowsPointFiveHundred();
    void failedMeasureShowsItsTextAndStoresTheFigure();
    void plaintextColumnShowsTitleAndSize_data();
    void plaintextColumnShowsTitleAndSize();
    void ciphertextColumnIsReadFromTheOutputFile();
    void unreadableOutputFileLeavesTheColumnAsItWas();
    void withoutAWindowTheFiguresAreStillStored();
    void reportShowsTheSameContentsEachTime();

private:
    // Created in initTestCase and deleted in cleanupTestCase, so it lives for the whole run.
    fakes::FakeServices *m_services = nullptr;
    // One temporary folder shared by every output-file case. Each case writes a file of its own
    // name there.
    QTemporaryDir m_dir;
};

void tst_RandomnessReport::initTestCase()
{
    // Fixes the default locale so expected strings such as "0.500" and "1.46 KB" hold on any
    // machine. cleanupTestCase resets it to the C locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_services = new fakes::FakeServices;
    QVERIFY(m_dir.isValid());
    QVERIFY(Language::LoadProgramText(QStringLiteral("slp.dat")));
    Language::intLanguage = Language::intEnglish;
    // The cases below tell the report's texts apart, so they must differ.
    const QStringList texts = {text(53), text(54), text(400), text(401), text(402), text(403)};
    for (const QString &t : texts)
        QVERIFY(!t.isEmpty());
    QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
}

void tst_RandomnessReport::init()
{
    // dblRandomnessMeasure is global and outlives each case. Resetting both slots to -1 means a
    // column a case never touches reads -1, and a figure from an earlier case cannot pass a check.
    dblRandomnessMeasure[0] = -1;
    dblRandomnessMeasure[1] = -1;
}

void tst_RandomnessReport::cleanupTestCase()
{
    delete m_services;
    QLocale::setDefault(QLocale::c());
}

void tst_RandomnessReport::figureHasThreeDecimalsInTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("figure");
    QTest::addColumn<QString>("shown");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("half") << english << 0.5 << "0.500";
    QTest::newRow("zero keeps its leading zero") << english << 0.0 << "0.000";
    QTest::newRow("rounded down") << english << 0.12345 << "0.123";
    // 0.99951 has only three decimals, so it rounds to 1.000; 0.12345 gives 0.123.
    QTest::newRow("rounded up to one") << english << 0.99951 << "1.000";
    QTest::newRow("german decimal comma") << german << 0.5 << "0,500";
    QTest::newRow("german grouping") << german << 1234.5 << "1.234,500";
    QTest::newRow("english grouping") << english << 1234.5 << "1,234.500";
}

void tst_RandomnessReport::figureHasThreeDecimalsInTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(double, figure);
    QFETCH(QString, shown);

    // The old default is restored before QCOMPARE, because a failing QCOMPARE returns at once and
    // would otherwise leave the German locale for later cases.
    const QLocale before;
    QLocale::setDefault(locale);
    const QString result = FormatRandomnessFigure(figure);
    QLocale::setDefault(before);
    QCOMPARE(result, shown);
}

void tst_RandomnessReport::measuresFromSixtyFourBytes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");

    // The rows straddle the 64-byte threshold (63, 64, 65) in both columns, and include the empty
    // input.
    QTest::newRow("63 bytes, plaintext") << 63 << 0;
    QTest::newRow("63 bytes, ciphertext") << 63 << 1;
    QTest::newRow("64 bytes") << 64 << 0;
    QTest::newRow("65 bytes") << 65 << 1;
    QTest::newRow("empty") << 0 << 0;
}

void tst_RandomnessReport::measuresFromSixtyFourBytes()
{
    QFETCH(int, count);
    QFETCH(int, index);

    const QByteArray bytes = randomBytes(count);
    FakeReport report;
    // The column is seeded with an earlier picture and figure. This shows what a short buffer
    // does: the plot is cleared but the stored figure is kept.
    report.plotted[index] = "earlier picture";
    dblRandomnessMeasure[index] = 0.25; // figure of an earlier run

    MeasureAndPlotRandomness(&report, index, bytes.size(), bytes);

    // The column not named by index must stay untouched: no text, no plot, and the -1 set by init.
    const int other = 1 - index;
    QVERIFY(report.figure[other].isEmpty());
    QCOMPARE(report.plots[other], 0);
    QCOMPARE(dblRandomnessMeasure[other], -1.0);

    if (count < 64) {
        QCOMPARE(report.figure[index], text(401));
        QCOMPARE(dblRandomnessMeasure[index], 0.25);
        QVERIFY(report.plotted[index].isEmpty());
    } else {
        const double expected = measured(bytes);
        // Guards against comparing two failed measures that would happen to be equal.
        QVERIFY(expected > 0);
        QCOMPARE(dblRandomnessMeasure[index], expected);
        // The shown text is text 400, then ": ", then the figure with three decimals in the
        // current locale.
        QCOMPARE(report.figure[index],
                 text(400) + QStringLiteral(": ") + QLocale().toString(expected, 'f', 3));
        // The whole buffer goes to the plot; the window pairs it up.
        QCOMPARE(report.plotted[index], bytes);
    }
}

void tst_RandomnessReport::halfRandomDataShowsPointFiveHundred()
{
    const QByteArray bytes = halfRandomBytes();
    // qFuzzyCompare is used because 0.5 comes out of a floating-point measure.
    QVERIFY2(qFuzzyCompare(measured(bytes), 0.5), "16 equally frequent values measure 0.5");

    FakeReport report;
    MeasureAndPlotRandomness(&report, 0, bytes.size(), bytes);
    QCOMPARE(report.figure[0], text(400) + QStringLiteral(": 0.500"));
}

void tst_RandomnessReport::failedMeasureShowsItsTextAndStoresTheFigure()
{
    // A size that claims more bytes than the buffer holds: the measure sees
    // only the 10 real bytes, refuses them, and nothing past them is read.
    const QByteArray bytes = randomBytes(10);
    FakeReport report;
    report.plotted[1] = "earlier picture";

    // The stated size 64 is larger than the 10-byte buffer.
    MeasureAndPlotRandomness(&report, 1, 64, bytes);

    QCOMPARE(report.figure[1], text(402));
    // A failed measure (text 402) stores a negative figure. A short input (text 401) instead keeps
    // the earlier figure.
    QVERIFY(dblRandomnessMeasure[1] < 0);
    QVERIFY(report.plotted[1].isEmpty());
}

void tst_RandomnessReport::plaintextColumnShowsTitleAndSize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("size");

    // Sizes are in units of 1024: 1500/1024 ≈ 1.465 shows as 1.46 KB, and 2144392/1048576 ≈ 2.045
    // rounds up to 2.05 MB.
    QTest::newRow("bytes") << 800 << 0 << "800 bytes";
    QTest::newRow("kilobytes") << 1500 << 0 << "1.46 KB";
    QTest::newRow("megabytes") << 2144392 << 0 << "2.05 MB";
    QTest::newRow("too little to measure") << 9 << 0 << "9 bytes";
    // Language 1 together with the German locale gives the unit "Byte" and a decimal comma.
    QTest::newRow("bytes, German") << 800 << 1 << "800 Byte";
    QTest::newRow("kilobytes, German") << 1500 << 1 << "1,46 KB";
}

void tst_RandomnessReport::plaintextColumnShowsTitleAndSize()
{
    QFETCH(int, count);
    QFETCH(int, language);
    QFETCH(QString, size);

    const QByteArray plaintext = randomBytes(count);
    FakeReport report;
    const int previous = Language::intLanguage;
    const QLocale previousLocale;
    // The guard restores the language and the locale even when a QCOMPARE returns early.
    const auto restore = qScopeGuard([&] {
        Language::intLanguage = previous;
        QLocale::setDefault(previousLocale);
    });
    Language::intLanguage = language;
    if (language == 1)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ShowPlaintextRandomness(&report, plaintext);

    QCOMPARE(report.columnTitle[0], text(53));
    QCOMPARE(report.size[0], text(403) + QStringLiteral(": ") + size);
    // The plaintext column sets no window title and leaves column 1 empty.
    QVERIFY(report.title.isEmpty());
    QVERIFY(report.columnTitle[1].isEmpty() && report.size[1].isEmpty());
    if (count >= 64) {
        QCOMPARE(dblRandomnessMeasure[0], measured(plaintext));
        QCOMPARE(report.plotted[0], plaintext);
    } else {
        // Under 64 bytes, the column shows text 401 and the stored figure stays at the -1 set by
        // init.
        QCOMPARE(report.figure[0], text(401));
        QCOMPARE(dblRandomnessMeasure[0], -1.0);
    }
}

void tst_RandomnessReport::ciphertextColumnIsReadFromTheOutputFile()
{
    const QString path = m_dir.filePath(QStringLiteral("message.zip"));
    const QByteArray contents = randomBytes(1500);
    QVERIFY(writeFile(path, contents));

    FakeReport report;
    ShowCiphertextRandomness(&report, path);

    // The title joins text 54 and the path with " : ", spaced on both sides, unlike the ": " in
    // the column texts.
    QCOMPARE(report.title, text(54) + QStringLiteral(" : ") + path);
    QCOMPARE(report.columnTitle[1], text(54));
    QCOMPARE(report.size[1], text(403) + QStringLiteral(": 1.46 KB"));
    QCOMPARE(dblRandomnessMeasure[1], measured(contents));
    QCOMPARE(report.plotted[1], contents);
    // Reading the output file touches only column 1.
    QCOMPARE(dblRandomnessMeasure[0], -1.0);
    QVERIFY(report.figure[0].isEmpty());
}

void tst_RandomnessReport::unreadableOutputFileLeavesTheColumnAsItWas()
{
    const QString good = m_dir.filePath(QStringLiteral("good.zip"));
    const QByteArray contents = randomBytes(800);
    QVERIFY(writeFile(good, contents));

    FakeReport report;
    ShowCiphertextRandomness(&report, good);
    // A copy of the report after a good read, used to check that the failed reads change nothing.
    const FakeReport before = report;
    const double figure = dblRandomnessMeasure[1];
    QVERIFY(figure > 0);

    // A missing file and a folder in the file's place cannot be read.
    for (const QString &bad : {m_dir.filePath(QStringLiteral("missing.zip")), m_dir.path()}) {
        ShowCiphertextRandomness(&report, bad);
        QCOMPARE(report.title, before.title);
        QCOMPARE(report.columnTitle[1], before.columnTitle[1]);
        QCOMPARE(report.size[1], before.size[1]);
        QCOMPARE(report.figure[1], before.figure[1]);
        QCOMPARE(report.plots[1], before.plots[1]);
        // The bytes of the good file remain the plotted picture.
        QCOMPARE(report.plotted[1], contents);
        QCOMPARE(dblRandomnessMeasure[1], figure);
    }
}

void tst_RandomnessReport::withoutAWindowTheFiguresAreStillStored()
{
    const QByteArray plaintext = randomBytes(300);
    const QString path = m_dir.filePath(QStringLiteral("quiet.zip"));
    const QByteArray contents = randomBytes(2000);
    QVERIFY(writeFile(path, contents));

    // With no view, nothing is shown, but both figures are still measured and stored.
    ShowPlaintextRandomness(nullptr, plaintext);
    ShowCiphertextRandomness(nullptr, path);

    QCOMPARE(dblRandomnessMeasure[0], measured(plaintext));
    QCOMPARE(dblRandomnessMeasure[1], measured(contents));
}

void tst_RandomnessReport::reportShowsTheSameContentsEachTime()
{
    const QString path = m_dir.filePath(QStringLiteral("shown.zip"));
    const QByteArray contents = randomBytes(4096);
    QVERIFY(writeFile(path, contents));

    QWidget main;
    main.setGeometry(100, 100, 800, 600);
    // A real form parented to a sized main widget. Form_load must run before the report is filled.
    frmRandomnessGraphic form(&main);
    form.Form_load(&main);
    // The half-random plaintext should show 0.500, as in halfRandomDataShowsPointFiveHundred.
    ShowPlaintextRandomness(&form, halfRandomBytes());
    ShowCiphertextRandomness(&form, path);

    QCOMPARE(form.lblRandomness[0]->text(), text(400) + QStringLiteral(": 0.500"));
    QCOMPARE(form.windowTitle(), text(54) + QStringLiteral(" : ") + path);
    // 16 values x 16 values: the half-random plaintext's pairs fall on at most
    // 16 x 16 points; the 2048 random pairs of the ciphertext on many more.
    QVERIFY(whitePixels(form.picPic[0]->image()) <= 256);
    QVERIFY(whitePixels(form.picPic[1]->image()) > 256);

    // The texts shown before the form is first displayed.
    const QStringList texts = {form.windowTitle(), form.Label1[0]->text(),
                               form.Label1[1]->text(), form.lblSize[0]->text(),
                               form.lblSize[1]->text(), form.lblRandomness[0]->text(),
                               form.lblRandomness[1]->text()};
    // Copies are taken so the later comparisons are made against these snapshots.
    const QImage plots[2] = {form.picPic[0]->image().copy(), form.picPic[1]->image().copy()};

    // Showing and closing twice checks that neither displaying the form nor closing it redraws or
    // resets what was filled in.
    for (int showing = 0; showing < 2; ++showing) {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Clicking Close must hide the form rather than destroy it, since it is checked again
        // afterwards.
        QTest::mouseClick(form.cmdClose, Qt::LeftButton);
        QVERIFY(form.isHidden());

        const QStringList now = {form.windowTitle(), form.Label1[0]->text(),
                                 form.Label1[1]->text(), form.lblSize[0]->text(),
                                 form.lblSize[1]->text(), form.lblRandomness[0]->text(),
                                 form.lblRandomness[1]->text()};
        QCOMPARE(now, texts);
        QCOMPARE(form.picPic[0]->image(), plots[0]);
        QCOMPARE(form.picPic[1]->image(), plots[1]);
    }
}

// QTEST_MAIN, not the GUI-less form, because the last case builds and shows real widgets.
QTEST_MAIN(tst_RandomnessReport)
#include "tst_RandomnessReport.moc"
