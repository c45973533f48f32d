// The randomness report window: byte-pair plots read back pixel by pixel,
// centring over the main window, and hiding instead of closing.

#include "views/frmRandomnessGraphic.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

using Point = QPair<int, int>;
using PointSet = QSet<Point>;

// Collects every pure white pixel as an (x, y) pair; a pixel that is neither white nor black is
// reported with a warning and not counted.
PointSet whitePoints(const QImage &image)
{
    PointSet points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == qRgb(255, 255, 255))
                points.insert({x, y});
            else if (c != qRgb(0, 0, 0))
                qWarning("pixel (%d, %d) is neither black nor white", x, y);
        }
    return points;
}

// char(v) wraps values above 127, so 255 becomes the byte 0xFF as the plots expect.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

class tst_frmRandomnessGraphic : public QObject {
    Q_OBJECT
private slots:
    void controlsAreNamedAndPlotsHoldEveryByteValue();
    void plotsPairsOfConsecutiveBytes_data();
    void plotsPairsOfConsecutiveBytes();
    void plottingAgainReplacesTheOldPicture();
    void clearPicClearsOnlyItsOwnPlot();
    void formLoadCentresOverTheMainWindowAndClearsBothPlots_data();
    void formLoadCentresOverTheMainWindowAndClearsBothPlots();
    void closingHidesAndKeepsTheContents_data();
    void closingHidesAndKeepsTheContents();
    void modalShowingEndsWhenClosed();
};

void tst_frmRandomnessGraphic::controlsAreNamedAndPlotsHoldEveryByteValue()
{
    frmRandomnessGraphic form;
    // The six labels are found by object name, one of each kind per plot.
    for (const char *name : {"Label1_0", "Label1_1", "lblSize_0", "lblSize_1",
                             "lblRandomness_0", "lblRandomness_1"})
        QVERIFY2(form.findChild<QLabel *>(QLatin1String(name)), name);
    QVERIFY(form.findChild<QPushButton *>(QStringLiteral("cmdClose")));

    for (int i = 0; i < 2; ++i) {
        auto *plot = form.findChild<RandomnessPlot *>(QStringLiteral("picPic_%1").arg(i));
        QVERIFY(plot);
        // findChild and the picPic array must yield the same widget for each index.
        QCOMPARE(plot, form.picPic[i]);
        // The whole plot lies inside the window and its picture has room for 0..255.
        QVERIFY(form.rect().contains(plot->geometry()));
        // Byte values run from 0 to 255, so an image smaller than 256 pixels either way could not
        // hold every pair.
        QVERIFY(plot->image().width() >= 256 && plot->image().height() >= 256);
    }
    QVERIFY(!form.picPic[0]->geometry().intersects(form.picPic[1]->geometry()));
}

void tst_frmRandomnessGraphic::plotsPairsOfConsecutiveBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PointSet>("expected");

    QTest::newRow("empty") << QByteArray() << PointSet();
    QTest::newRow("one byte has no partner") << bytesOf({7}) << PointSet();
    // The first byte of each pair is x and the second y.
    QTest::newRow("first byte is x, second y") << bytesOf({10, 200}) << PointSet{{10, 200}};
    // Four pairs give the four corners, so both ends of both axes are checked.
    QTest::newRow("corners of the range")
        << bytesOf({0, 0, 255, 255, 0, 255, 255, 0})
        << PointSet{{0, 0}, {255, 255}, {0, 255}, {255, 0}};
    QTest::newRow("all the same byte is one point")
        << QByteArray(1000, char(0x41)) << PointSet{{0x41, 0x41}};

    // 65 bytes: 32 disjoint pairs (k, k + 100); the 65th byte would only make
    // a point if it were wrongly paired, and overlapping pairs would add
    // points such as (100, 1).
    QByteArray odd;
    PointSet oddPoints;
    for (int k = 0; k < 32; ++k) {
        odd.append(char(k));
        odd.append(char(k + 100));
        oddPoints.insert({k, k + 100});
    }
    odd.append(char(250));
    // 65 bytes make 32 pairs: bytes 0 and 1, 2 and 3, and so on; the last byte, 250, has no
    // partner.
    QTest::newRow("65 bytes plot 32 points, last byte ignored") << odd << oddPoints;
}

void tst_frmRandomnessGraphic::plotsPairsOfConsecutiveBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PointSet, expected);

    frmRandomnessGraphic form;
    // With no main window, Form_load is only called to clear both plots before plotting.
    form.Form_load(nullptr);
    form.PlotRandomness(1, bytes);
    QCOMPARE(whitePoints(form.picPic[1]->image()), expected);
    // Plotting into plot 1 must leave plot 0 black.
    QVERIFY(whitePoints(form.picPic[0]->image()).isEmpty());
}

void tst_frmRandomnessGraphic::plottingAgainReplacesTheOldPicture()
{
    frmRandomnessGraphic form;
    form.PlotRandomness(0, bytesOf({1, 2, 3, 4}));
    // A second plot replaces the first rather than adding to it: only (5, 6) remains, not (1, 2)
    // or (3, 4).
    form.PlotRandomness(0, bytesOf({5, 6}));
    QCOMPARE(whitePoints(form.picPic[0]->image()), (PointSet{{5, 6}}));

    // An empty array leaves the plot all black.
    form.PlotRandomness(0, QByteArray());
    QVERIFY(whitePoints(form.picPic[0]->image()).isEmpty());
}

void tst_frmRandomnessGraphic::clearPicClearsOnlyItsOwnPlot()
{
    frmRandomnessGraphic form;
    form.PlotRandomness(0, bytesOf({1, 2}));
    form.PlotRandomness(1, bytesOf({3, 4}));

    form.ClearPic(0);
    QVERIFY(whitePoints(form.picPic[0]->image()).isEmpty());
    QCOMPARE(whitePoints(form.picPic[1]->image()), (PointSet{{3, 4}}));

    // Indexes other than 0 and 1 touch nothing.
    form.ClearPic(2);
    form.ClearPic(-1);
    form.PlotRandomness(2, bytesOf({9, 9}));
    QCOMPARE(whitePoints(form.picPic[1]->image()), (PointSet{{3, 4}}));
}

void tst_frmRandomnessGraphic::formLoadCentresOverTheMainWindowAndClearsBothPlots_data()
{
    QTest::addColumn<QRect>("mainWindow");

    QTest::newRow("larger main window") << QRect(100, 200, 800, 600);
    QTest::newRow("smaller main window") << QRect(50, 60, 400, 300);
    // 563 by 349 gives an odd difference from the report's size, so the integer division in the
    // expected position has a half pixel to drop.
    QTest::newRow("odd difference") << QRect(0, 0, 563, 349);
}

void tst_frmRandomnessGraphic::formLoadCentresOverTheMainWindowAndClearsBothPlots()
{
    QFETCH(QRect, mainWindow);

    QWidget main;
    main.setGeometry(mainWindow);
    frmRandomnessGraphic form;
    form.PlotRandomness(0, bytesOf({1, 2}));
    form.PlotRandomness(1, bytesOf({3, 4}));

    form.Form_load(&main);

    const QRect report = form.frameGeometry();
    // frameGeometry includes the window frame; for the first row the report's left edge must be
    // 100 + (800 − width) / 2.
    QCOMPARE(report.left(), mainWindow.left() + (mainWindow.width() - report.width()) / 2);
    QCOMPARE(report.top(), mainWindow.top() + (mainWindow.height() - report.height()) / 2);
    // The report's middle is the main window's middle, give or take a pixel.
    QVERIFY(qAbs(report.center().x() - mainWindow.center().x()) <= 1);
    QVERIFY(qAbs(report.center().y() - mainWindow.center().y()) <= 1);

    QVERIFY(whitePoints(form.picPic[0]->image()).isEmpty());
    QVERIFY(whitePoints(form.picPic[1]->image()).isEmpty());
    // Form_load positions and clears the report but does not show it.
    QVERIFY(form.isHidden());
}

void tst_frmRandomnessGraphic::closingHidesAndKeepsTheContents_data()
{
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("close button") << true;
    QTest::newRow("window frame") << false;
}

void tst_frmRandomnessGraphic::closingHidesAndKeepsTheContents()
{
    QFETCH(bool, byCloseButton);

    QWidget main;
    // Owned by main, so that QPointer below tells whether closing deleted it rather than hiding
    // it.
    auto *form = new frmRandomnessGraphic(&main);
    QPointer<frmRandomnessGraphic> alive(form);
    form->Form_load(&main);
    form->setRandomnessText(0, QStringLiteral("figure"));
    form->setSizeText(1, QStringLiteral("size"));
    form->setColumnTitle(1, QStringLiteral("title"));
    form->setWindowTitle(QStringLiteral("report"));
    form->PlotRandomness(1, bytesOf({40, 50}));

    // Shown and closed twice, so a second showing after hiding still works and keeps all the
    // contents.
    for (int showing = 0; showing < 2; ++showing) {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        if (byCloseButton)
            QTest::mouseClick(form->cmdClose, Qt::LeftButton);
        else
            QVERIFY(form->close());
        QVERIFY(alive);
        QVERIFY(form->isHidden());

        QCOMPARE(form->lblRandomness[0]->text(), QStringLiteral("figure"));
        QCOMPARE(form->lblSize[1]->text(), QStringLiteral("size"));
        QCOMPARE(form->Label1[1]->text(), QStringLiteral("title"));
        QCOMPARE(form->windowTitle(), QStringLiteral("report"));
        QCOMPARE(whitePoints(form->picPic[1]->image()), (PointSet{{40, 50}}));
    }
}

void tst_frmRandomnessGraphic::modalShowingEndsWhenClosed()
{
    // The main window shows the report modally and carries on when the
    // report is closed with its button.
    frmRandomnessGraphic form;
    bool clicked = false;
    // The zero-time timer fires in exec's event loop; clicked records whether the form was visible
    // at that moment.
    QTimer::singleShot(0, &form, [&] {
        clicked = form.isVisible();
        QTest::mouseClick(form.cmdClose, Qt::LeftButton);
    });
    // exec returns only once the close button has hidden the form.
    form.exec();
    QVERIFY(clicked);
    QVERIFY(form.isHidden());
}

QTEST_MAIN(tst_frmRandomnessGraphic)
#include "tst_frmRandomnessGraphic.moc"
