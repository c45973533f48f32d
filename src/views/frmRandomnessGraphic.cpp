/*
 * Builds the two-column randomness report and draws its plots. Each column, index 0 or 1, has a
 * title label, a size label, a randomness label and a RandomnessPlot, and every method here that
 * takes an index checks it with validIndex and otherwise does nothing. The message engine fills
 * the report through the RandomnessView overrides. PlotRandomness clears a plot, writes its points
 * into the plot's image with setPoints and then asks for a repaint. Form_load centres the window
 * over the main window and blanks both plots, and Close only hides the window.
 */
#include "views/frmRandomnessGraphic.h"

#include "forms/Factories.h"
#include "forms/Look.h"
#include "forms/Placement.h"
#include "forms/Twips.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

namespace {

// Positions and sizes in this file are in twips; this turns one into pixels for the plot's image.
int px(int twips)
{
    return Twips::ToPixels(twips);
}

// Guards every access to the two-element member arrays; for example 2 or -1 gives false.
bool validIndex(int index)
{
    return index == 0 || index == 1;
}

// The report's labels read from their top left corner.
QLabel *makeLabel(QWidget *parent, const char *name, int index, int left, int top, int width,
                  int height)
{
    // The object name is built from name and index, so both columns share one base name.
    QLabel *label = forms::MakeLabel(parent, forms::Indexed(name, index), QString());
    forms::Place(label, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

// The image matches the 3870-twip square the plot is placed at, so it covers the widget at that
// size.
RandomnessPlot::RandomnessPlot(QWidget *parent)
    : QWidget(parent)
    , m_image(px(3870), px(3870), QImage::Format_RGB32)
{
    m_image.fill(Qt::black);
    // The widget paints every pixel itself, so Qt skips erasing its background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RandomnessPlot::clear()
{
    m_image.fill(Qt::black);
    // Changing the image alone draws nothing; update schedules the repaint.
    update();
}

void RandomnessPlot::setPoints(const unsigned char *bytes, qsizetype n)
{
    const QRgb white = qRgb(255, 255, 255);
    const int width = m_image.width();
    const int height = m_image.height();
    uchar *rows = m_image.bits();
    const qsizetype rowBytes = m_image.bytesPerLine();
    // Steps two bytes at a time, and i + 1 < n stops before a lone last byte: with n = 3, only
    // (bytes[0], bytes[1]) is plotted.
    for (qsizetype i = 0; i + 1 < n; i += 2) {
        const int x = bytes[i];
        const int y = bytes[i + 1];
        // Byte values reach 255, so on an image narrower than 256 pixels a point can fall outside
        // and is skipped. Inside, rows are reached through bytesPerLine, and RGB32 holds one QRgb
        // per pixel, so x indexes the row directly.
        if (x < width && y < height)
            reinterpret_cast<QRgb *>(rows + y * rowBytes)[x] = white;
    }
}

void RandomnessPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black first, so any part of the widget the image does not cover stays black.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, m_image);
}

frmRandomnessGraphic::frmRandomnessGraphic(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmRandomnessGraphic"));
    forms::SetClientSize(this, 8430, 5220);
    setSizeGripEnabled(false);

    forms::SetBackColor(this, 0x00FFFF80); // RGB(128, 255, 255)

    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    setFont(font);

    Label1[0] = makeLabel(this, "Label1", 0, 360, 120, 2775, 330);
    Label1[1] = makeLabel(this, "Label1", 1, 4425, 120, 2295, 330);
    lblSize[0] = makeLabel(this, "lblSize", 0, 349, 460, 2850, 330);
    lblSize[1] = makeLabel(this, "lblSize", 1, 4420, 460, 2850, 330);
    lblRandomness[0] = makeLabel(this, "lblRandomness", 0, 345, 795, 3810, 330);
    lblRandomness[1] = makeLabel(this, "lblRandomness", 1, 4425, 795, 3810, 330);

    const int plotLefts[2] = {240, 4320};
    for (int i = 0; i < 2; ++i) {
        picPic[i] = forms::Make<RandomnessPlot>(this, forms::Indexed("picPic", i));
        forms::Place(picPic[i], plotLefts[i], 1140, 3870, 3870);
    }

    cmdClose = forms::MakeButton(this, QStringLiteral("cmdClose"), QString());
    forms::Place(cmdClose, 6880, 120, 1265, 330);
    connect(cmdClose, &QPushButton::clicked, this, &frmRandomnessGraphic::cmdClose_Click);
}

void frmRandomnessGraphic::Form_load(QWidget *mainWindow)
{
    if (mainWindow) {
        const QRect owner = mainWindow->frameGeometry();
        const QSize own = frameGeometry().size();
        // Centres by frame rectangles: an owner 1000 px wide at left 100 and a report 600 px wide
        // gives left 100 + 200 = 300.
        move(owner.left() + (owner.width() - own.width()) / 2,
             owner.top() + (owner.height() - own.height()) / 2);
    }
    ClearPic(0);
    ClearPic(1);
}

void frmRandomnessGraphic::ClearPic(int index)
{
    if (validIndex(index))
        picPic[index]->clear();
}

void frmRandomnessGraphic::PlotRandomness(int intPic, const QByteArray &StrBuff)
{
    if (!validIndex(intPic))
        return;
    // Cleared before the empty-data check, so empty data leaves a black plot rather than the
    // previous one.
    ClearPic(intPic);
    qsizetype n = StrBuff.size();
    if (n < 1)
        return;
    RandomnessPlot *plot = picPic[intPic];
    plot->setPoints(reinterpret_cast<const unsigned char *>(StrBuff.constData()), n);
    // setPoints writes the image without repainting, so this update is what shows the points.
    plot->update();
}

void frmRandomnessGraphic::cmdClose_Click()
{
    hide();
}

void frmRandomnessGraphic::setWindowTitle(const QString &title)
{
    QDialog::setWindowTitle(title);
}

void frmRandomnessGraphic::setColumnTitle(int index, const QString &text)
{
    if (validIndex(index))
        Label1[index]->setText(text);
}

void frmRandomnessGraphic::setSizeText(int index, const QString &text)
{
    if (validIndex(index))
        lblSize[index]->setText(text);
}

void frmRandomnessGraphic::setRandomnessText(int index, const QString &text)
{
    if (validIndex(index))
        lblRandomness[index]->setText(text);
}
