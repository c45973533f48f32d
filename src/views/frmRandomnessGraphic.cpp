#include "views/frmRandomnessGraphic.h"

#include "platform/Twips.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

namespace {

int px(int twips)
{
    return Twips::ToPixels(twips);
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

bool validIndex(int index)
{
    return index == 0 || index == 1;
}

QLabel *makeLabel(QWidget *parent, const char *name, int index, const QRect &where)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index));
    label->setGeometry(where);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

RandomnessPlot::RandomnessPlot(QWidget *parent)
    : QWidget(parent)
    , m_image(px(3870), px(3870), QImage::Format_RGB32)
{
    m_image.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RandomnessPlot::clear()
{
    m_image.fill(Qt::black);
    update();
}

void RandomnessPlot::setPoint(int x, int y)
{
    if (m_image.valid(x, y))
        m_image.setPixel(x, y, qRgb(255, 255, 255));
}

void RandomnessPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, m_image);
}

frmRandomnessGraphic::frmRandomnessGraphic(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmRandomnessGraphic"));
    setFixedSize(px(8430), px(5220));
    setSizeGripEnabled(false);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 255, 255));
    setPalette(pal);
    setAutoFillBackground(true);

    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    setFont(font);

    Label1[0] = makeLabel(this, "Label1", 0, twipsRect(360, 120, 2775, 330));
    Label1[1] = makeLabel(this, "Label1", 1, twipsRect(4425, 120, 2295, 330));
    lblSize[0] = makeLabel(this, "lblSize", 0, twipsRect(349, 460, 2850, 330));
    lblSize[1] = makeLabel(this, "lblSize", 1, twipsRect(4420, 460, 2850, 330));
    lblRandomness[0] = makeLabel(this, "lblRandomness", 0, twipsRect(345, 795, 3810, 330));
    lblRandomness[1] = makeLabel(this, "lblRandomness", 1, twipsRect(4425, 795, 3810, 330));

    const QRect plotPlaces[2] = {twipsRect(240, 1140, 3870, 3870),
                                 twipsRect(4320, 1140, 3870, 3870)};
    for (int i = 0; i < 2; ++i) {
        picPic[i] = new RandomnessPlot(this);
        picPic[i]->setObjectName(QStringLiteral("picPic_%1").arg(i));
        picPic[i]->setGeometry(plotPlaces[i]);
    }

    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(twipsRect(6880, 120, 1265, 330));
    cmdClose->setAutoDefault(false);
    connect(cmdClose, &QPushButton::clicked, this, &frmRandomnessGraphic::cmdClose_Click);
}

void frmRandomnessGraphic::Form_load(QWidget *mainWindow)
{
    if (mainWindow) {
        const QRect owner = mainWindow->frameGeometry();
        const QSize own = frameGeometry().size();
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
    ClearPic(intPic);
    qsizetype n = StrBuff.size();
    if (n < 1)
        return;
    n -= n % 2;
    RandomnessPlot *plot = picPic[intPic];
    const auto *bytes = reinterpret_cast<const unsigned char *>(StrBuff.constData());
    for (qsizetype i = 0; i < n; i += 2)
        plot->setPoint(bytes[i], bytes[i + 1]);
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
