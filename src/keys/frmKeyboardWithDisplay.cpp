#include "keys/frmKeyboardWithDisplay.h"

#include "forms/Factories.h"
#include "forms/Look.h"
#include "forms/Placement.h"
#include "forms/TS_common.h"
#include "keys/CRC.h"
#include "forms/Twips.h"
#include "text/Language.h"
#include "util/StrProc.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace forms;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

constexpr quint32 BackColour = 0x00C0C000; // RGB(0, 192, 192)
// Designed width of the client area before the dialog is fitted under the
// main window.
constexpr int DesignWidth = 10965;
// The dialog's top edge below the main window's top edge.
constexpr int OffsetBelowMainWindow = 4340;

} // namespace

frmKeyboardWithDisplay::frmKeyboardWithDisplay(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmKeyboardWithDisplay"));
    setModal(true);
    setSizeGripEnabled(false);
    SetClientSize(this, DesignWidth, 1950 - FrameHeight);
    SetBackColor(this, BackColour);
    QFont designFont(QStringLiteral("Arial"));
    designFont.setPointSizeF(9.75);
    setFont(designFont);

    lblEntertheKey = MakeLabel(this, QStringLiteral("lblEntertheKey"), QString());
    Place(lblEntertheKey, 105, 90, 10410, 330);
    txbKey = Make<QLineEdit>(this, QStringLiteral("txbKey"));
    Place(txbKey, 105, 420, DesignWidth - 355, 360);
    SetFieldColor(txbKey, White);
    lblChecksumIs = MakeLabel(this, QStringLiteral("lblChecksumIs"), QString());
    Place(lblChecksumIs, 120, 870, 3360, 330);
    lblUseThisKey = MakeLabel(this, QStringLiteral("lblUseThisKey"), QString());
    Place(lblUseThisKey, 5980, 1020, 3075, 330);
    cmdYes = MakeButton(this, QStringLiteral("cmdYes"), QStringLiteral("Yes"));
    Place(cmdYes, 9240, 970, 750, 330);
    cmdNo = MakeButton(this, QStringLiteral("cmdNo"), QStringLiteral("No"));
    Place(cmdNo, 10080, 970, 750, 330);
    cmdCancel = MakeButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    Place(cmdCancel, 9550, 970, 1275, 375);
    for (QLabel *label : {lblEntertheKey, lblChecksumIs, lblUseThisKey})
        SetBackColor(label, BackColour);

    // Enter answers Yes, but only while Yes is shown (a hidden default
    // button is never pressed); Escape hides the dialog as No or Cancel do.
    cmdYes->setDefault(true);

    connect(txbKey, &QLineEdit::textChanged, this, [this] { txbKey_Change(); });
    connect(cmdYes, &QPushButton::clicked, this, [this] { cmdYes_Click(); });
    connect(cmdNo, &QPushButton::clicked, this, [this] { cmdNo_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmKeyboardWithDisplay::KeyboardWithDisplay(QWidget *mainWindow, QWidget *randomnessButton)
{
    m_randomnessButton = randomnessButton;
    if (mainWindow) {
        const QRect main = mainWindow->frameGeometry();
        const int clientWidth = mainWindow->width();
        setFixedWidth(clientWidth);
        move(main.left(), main.top() + Twips::ToPixels(OffsetBelowMainWindow));
    }
    exec();
}

void frmKeyboardWithDisplay::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

// Everything the dialog shows is set again each time it is shown, so that a
// language change or a new bound takes effect at once.
void frmKeyboardWithDisplay::Form_Activate()
{
    // 1. The main window's icon.
    if (parentWidget())
        setWindowIcon(parentWidget()->windowIcon());
    // 2., 3.
    TS_common::SetControlsFontName(this, QStringLiteral("Arial"), false, false);
    SetFontName(txbKey, QStringLiteral("Courier New"));
    TS_common::SetControlsForeColor(this, Black);
    // 4.
    SetWidth(txbKey, Width(this) - Left(txbKey) - 250);
    // 5., 6.
    UpdateKeyPrompt(lblChecksumIs->isVisible());
    setWindowTitle(PT(57));
    // For assistive technology: the field and the count or checksum line.
    txbKey->setAccessibleName(PT(424));
    txbKey->setAccessibleDescription(PT(427));
    lblChecksumIs->setAccessibleDescription(PT(425));
    // 7., 8. The question and its buttons stand on the checksum's row.
    SetTop(cmdCancel, Top(lblChecksumIs) + 100);
    SetTop(cmdYes, Top(cmdCancel));
    SetTop(cmdNo, Top(cmdYes));
    lblUseThisKey->setText(PT(127));
    SetLeft(lblUseThisKey, Left(cmdYes) - 3260);
    SetTop(lblUseThisKey, Top(cmdYes) + 50);
    // 9.
    txbKey->end(false);
    // 10. The designed height is the outer height.
    setFixedHeight(Twips::ToPixels(Height(cmdYes) + Top(cmdYes) + 650 - FrameHeight));
    // 11.
    txbKey_Change();
    // 12. Longer text cannot be typed or pasted.
    blnUseThisKey = false;
    txbKey->setMaxLength(intMaxKeyLength);
    txbKey->setFocus();
}

bool frmKeyboardWithDisplay::KeyLengthIsValid() const
{
    const qsizetype length = CRC::NormalizeKey(txbKey->text()).size();
    return length >= intMinKeyLength && length <= intMaxKeyLength;
}

void frmKeyboardWithDisplay::txbKey_Change()
{
    const bool valid = KeyLengthIsValid();
    cmdYes->setVisible(valid);
    cmdNo->setVisible(valid);
    lblUseThisKey->setVisible(valid);
    cmdCancel->setVisible(!valid);
    lblChecksumIs->setVisible(true);
    const QString normalized = CRC::NormalizeKey(txbKey->text());
    if (valid) {
        intKeyChecksum = CRC::KeyChecksum(normalized);
        lblChecksumIs->setText(PT(136) + QString::number(intKeyChecksum));
    } else {
        const qsizetype count = normalized.size();
        lblChecksumIs->setText(count == 1 ? QStringLiteral("1 ") + PT(102)
                                          : QString::number(count) + QLatin1Char(' ') + PT(103));
    }
    UpdateKeyPrompt(lblChecksumIs->isVisible());
}

void frmKeyboardWithDisplay::UpdateKeyPrompt(bool checksumVisible)
{
    lblEntertheKey->setText(PT(124));
    if (checksumVisible)
        lblChecksumIs->raise();
}

void frmKeyboardWithDisplay::cmdYes_Click()
{
    // Leading and trailing spaces go, and every run of spaces inside becomes
    // one; tabs stay. Spaces never count, so neither the significant length
    // nor the checksum changes.
    QString key = StrProc::TrimSpaces(txbKey->text());
    while (key.contains(QLatin1String("  ")))
        key.replace(QLatin1String("  "), QLatin1String(" "));
    txbKey->setText(key);
    blnUseThisKey = true;
    if (m_randomnessButton)
        m_randomnessButton->setEnabled(false);
    hide();
}

void frmKeyboardWithDisplay::cmdNo_Click()
{
    hide();
}

void frmKeyboardWithDisplay::cmdCancel_Click()
{
    hide();
}

// The close box counts as Cancel: the caller finds blnUseThisKey false.
void frmKeyboardWithDisplay::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}
