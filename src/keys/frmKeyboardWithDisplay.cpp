#include "keys/frmKeyboardWithDisplay.h"

#include "forms/Factories.h"
#include "forms/Look.h"
#include "forms/Placement.h"
#include "forms/TS_common.h"
#include "keys/CRC.h"
#include "keys/KeyStrength.h"
#include "keys/SuggestedKey.h"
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
// Rows of the dialog when the key is typed twice: the second field stands
// where the checksum row stands otherwise, which moves down below it.
constexpr int ChecksumTopOneField = 870;
constexpr int KeyAgainLabelTop = 870;
constexpr int KeyAgainFieldTop = 1200;
constexpr int ChecksumTopTwoFields = 1650;
constexpr int AdviceHeight = 900;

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
    lblKeyAgain = MakeLabel(this, QStringLiteral("lblKeyAgain"), QString());
    Place(lblKeyAgain, 105, KeyAgainLabelTop, 10410, 330);
    txbKeyAgain = Make<QLineEdit>(this, QStringLiteral("txbKeyAgain"));
    Place(txbKeyAgain, 105, KeyAgainFieldTop, DesignWidth - 355, 360);
    SetFieldColor(txbKeyAgain, White);
    lblKeyAgain->setBuddy(txbKeyAgain);
    cmdSuggestKey = MakeButton(this, QStringLiteral("cmdSuggestKey"), QStringLiteral("Suggest a key"));
    Place(cmdSuggestKey, 3600, 970, 2200, 375);
    lblKeyAdvice = MakeLabel(this, QStringLiteral("lblKeyAdvice"), QString());
    Place(lblKeyAdvice, 120, 1450, DesignWidth - 240, AdviceHeight);
    lblKeyAdvice->setWordWrap(true);
    lblKeyAdvice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblKeyAdvice->setTextFormat(Qt::PlainText);
    for (QLabel *label : {lblEntertheKey, lblChecksumIs, lblUseThisKey, lblKeyAgain, lblKeyAdvice})
        SetBackColor(label, BackColour);
    lblEntertheKey->setBuddy(txbKey);

    // Enter answers Yes, but only while Yes is shown (a hidden default
    // button is never pressed); Escape hides the dialog as No or Cancel do.
    cmdYes->setDefault(true);

    connect(txbKey, &QLineEdit::textChanged, this, [this] { txbKey_Change(); });
    connect(txbKeyAgain, &QLineEdit::textChanged, this, [this] { txbKey_Change(); });
    connect(cmdSuggestKey, &QPushButton::clicked, this, [this] { cmdSuggestKey_Click(); });
    // The keyboard goes from the key to the key again, then to the buttons.
    setTabOrder(txbKey, txbKeyAgain);
    setTabOrder(txbKeyAgain, cmdSuggestKey);
    setTabOrder(cmdSuggestKey, cmdYes);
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
    // The second field holds nothing from an earlier use.
    txbKeyAgain->clear();
    m_suggestedKey.clear();
    exec();
    txbKeyAgain->clear();
    m_suggestedKey.clear();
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
    SetFontName(txbKeyAgain, QStringLiteral("Courier New"));
    TS_common::SetControlsForeColor(this, Black);
    // 4.
    SetWidth(txbKey, Width(this) - Left(txbKey) - 250);
    SetWidth(txbKeyAgain, Width(txbKey));
    ArrangeRows();
    // 5., 6.
    UpdateKeyPrompt(lblChecksumIs->isVisible());
    setWindowTitle(PT(57));
    // For assistive technology: the field and the count or checksum line.
    txbKey->setAccessibleName(PT(424));
    txbKey->setAccessibleDescription(PT(427));
    lblChecksumIs->setAccessibleDescription(PT(425));
    lblKeyAgain->setText(PT(640));
    txbKeyAgain->setAccessibleName(PT(653));
    txbKeyAgain->setAccessibleDescription(PT(427));
    cmdSuggestKey->setText(PT(643));
    // 7., 8. The question and its buttons stand on the checksum's row.
    SetTop(cmdCancel, Top(lblChecksumIs) + 100);
    SetTop(cmdYes, Top(cmdCancel));
    SetTop(cmdNo, Top(cmdYes));
    lblUseThisKey->setText(PT(127));
    SetLeft(lblUseThisKey, Left(cmdYes) - 3260);
    SetTop(lblUseThisKey, Top(cmdYes) + 50);
    // 9.
    txbKey->end(false);
    SetTop(cmdSuggestKey, Top(cmdYes));
    SetTop(lblKeyAdvice, Top(cmdCancel) + Height(cmdCancel) + 120);
    SetWidth(lblKeyAdvice, Width(this) - 240);
    // 10. The designed height is the outer height.
    const int bottom = blnConfirmKey ? Top(lblKeyAdvice) + Height(lblKeyAdvice) + 150 + FrameHeight
                                     : Height(cmdYes) + Top(cmdYes) + 650;
    setFixedHeight(Twips::ToPixels(bottom - FrameHeight));
    // 11.
    txbKey_Change();
    // 12. Longer text cannot be typed or pasted.
    blnUseThisKey = false;
    txbKey->setMaxLength(intMaxKeyLength);
    txbKeyAgain->setMaxLength(intMaxKeyLength);
    txbKey->setFocus();
}

// One key field, or two with the suggestion button and the advice line.
void frmKeyboardWithDisplay::ArrangeRows()
{
    for (QWidget *control : std::initializer_list<QWidget *>{lblKeyAgain, txbKeyAgain,
                                                            cmdSuggestKey, lblKeyAdvice})
        control->setVisible(blnConfirmKey);
    SetTop(lblChecksumIs, blnConfirmKey ? ChecksumTopTwoFields : ChecksumTopOneField);
}

bool frmKeyboardWithDisplay::KeyLengthIsValid() const
{
    const qsizetype length = CRC::NormalizeKey(txbKey->text()).size();
    return length >= intMinKeyLength && length <= intMaxKeyLength;
}

bool frmKeyboardWithDisplay::KeysAgree() const
{
    if (!blnConfirmKey)
        return true;
    return CRC::NormalizeKey(txbKey->text()) == CRC::NormalizeKey(txbKeyAgain->text());
}

void frmKeyboardWithDisplay::txbKey_Change()
{
    const bool valid = KeyLengthIsValid();
    const bool agree = KeysAgree();
    // Yes only for a key that follows the rules and, typed twice, agrees.
    const bool acceptable = valid && agree;
    cmdYes->setVisible(acceptable);
    cmdNo->setVisible(acceptable);
    lblUseThisKey->setVisible(acceptable);
    cmdCancel->setVisible(!acceptable);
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
    if (blnConfirmKey)
        UpdateKeyAdvice(valid, agree);
}

// Says whether the two fields agree, while the key follows the rules; once
// they agree, warns about a key that is easy to guess. A suggested key is
// said to be one, with how to pass it on.
void frmKeyboardWithDisplay::UpdateKeyAdvice(bool valid, bool agree)
{
    const QString key = txbKey->text();
    if (!m_suggestedKey.isEmpty() && key != m_suggestedKey)
        m_suggestedKey.clear();
    QStringList lines;
    if (!valid) {
        // The count says what is missing.
    } else if (txbKeyAgain->text().trimmed().isEmpty()) {
        lines << PT(654);
    } else if (!agree) {
        lines << PT(641);
    } else {
        lines << PT(642);
        if (!m_suggestedKey.isEmpty())
            lines << PT(644);
        else if (const QString warning = KeyStrength::WarningText(key); !warning.isEmpty())
            lines << warning;
    }
    lblKeyAdvice->setText(lines.join(QLatin1Char(' ')));
}

// Six words from the list of the current language, in both fields and in
// clear, so that they can be read out.
void frmKeyboardWithDisplay::cmdSuggestKey_Click()
{
    if (!blnConfirmKey)
        return;
    const QString key = SuggestedKey::Suggest(Language::intLanguage == 1
                                                  ? SuggestedKey::WordList::German
                                                  : SuggestedKey::WordList::English);
    if (key.isEmpty())
        return;
    m_suggestedKey = key;
    txbKey->setText(key);
    txbKeyAgain->setText(key);
    txbKey->end(false);
    txbKey->setFocus();
}

void frmKeyboardWithDisplay::UpdateKeyPrompt(bool checksumVisible)
{
    lblEntertheKey->setText(PT(124));
    if (checksumVisible)
        lblChecksumIs->raise();
}

void frmKeyboardWithDisplay::cmdYes_Click()
{
    // Two keys that differ, or one that breaks the rules, are never taken.
    if (!KeyLengthIsValid() || !KeysAgree())
        return;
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
