// The message box's status: the text and clipboard size labels, clearing
// the text box, the randomness report, and the clock that keeps labels,
// tooltips and buttons in step with the window once a second.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "engine/EncDecMsg2.h"
#include "forms/TextEdits.h"
#include "keys/CRC.h"
#include "platform/Services.h"
#include "views/frmLargeTextbox.h"
#include "views/frmRandomnessGraphic.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

using namespace frmMainDesign;

namespace {

// A count text: every "2" of the program text stands for the count, written
// with the system's digit grouping.
QString CountText(int number, qsizetype count)
{
    QString text = PT(number);
    text.replace(QLatin1Char('2'), QLocale().toString(static_cast<qlonglong>(count)));
    return text;
}

} // namespace

void frmMain::UpdateTextboxLabel()
{
    const qsizetype n = messageText().size();
    lblTextbox->setText(n == 1 ? PT(11) : CountText(12, n));
}

void frmMain::UpdateClipboardLabel()
{
    // A failure is told once; the clock keeps ticking while the box is open
    // and must not stack a box on every tick.
    if (m_clipboardFailureShown)
        return;
    QString text;
    QString error;
    if (!platform::services().clipboard->text(text, error)) {
        lblClipboard->clear();
        m_clipboardFailureShown = true;
        platform::messageBox(this, PT(13), error, platform::Buttons::Ok,
                             platform::Icon::Exclamation);
        m_clipboardFailureShown = false;
        return;
    }
    const qsizetype n = text.size();
    lblClipboard->setText(n == 0 ? PT(213) : n == 1 ? PT(26) : CountText(27, n));
}

// Any change of the message makes the randomness report out of date.
void frmMain::txbText_Change()
{
    cmdViewCiphertext->setEnabled(false);
    if (!m_programEdit)
        m_draftAtRisk = true;
}

void frmMain::lblClipboard_Click()
{
    UpdateClipboardLabel();
}

void frmMain::cmdClearTextbox_Click()
{
    // An edit, so that Ctrl+Z brings the text back.
    forms::ReplaceText(txbText, QString());
    UpdateTextboxLabel();
    cmdViewCiphertext->setEnabled(false);
    blnViewRandomnessEnabled = false;
}

void frmMain::cmdViewCiphertext_Click()
{
    m_randomnessReport->setWindowIcon(windowIcon());
    m_randomnessReport->cmdClose->setText(PT(101));
    m_randomnessReport->exec();
}

void frmMain::cmdEnlargeTextbox_Click()
{
    if (messageText().isEmpty()) {
        platform::messageBox(this, QString(), PT(44), platform::Buttons::Ok,
                             platform::Icon::Exclamation);
        return;
    }
    LargeTextbox()->ShowFor(this, txbText);
    ApplyModeToLoadButton();
    QTextCursor cursor = txbText->textCursor();
    cursor.setPosition(0);
    txbText->setTextCursor(cursor);
    txbText->repaint();
}

void frmMain::Clock_Timer()
{
    // 1.
    UpdateTextboxLabel();
    UpdateClipboardLabel();
    // 2. Both commands show the key's checksum, so that two correspondents
    // can compare keys without saying them.
    const QString checksum = strQuickKey.isEmpty()
        ? QString()
        : PT(136).trimmed() + QLatin1Char(' ') + QString::number(CRC::KeyChecksum(strQuickKey));
    cmdEncryptMessage->setToolTip(checksum);
    cmdDecryptMessage->setToolTip(checksum);
    ShowKeyChecksum();
    // 3. Not while a run has the window frozen: the clock ticks during a
    // run, and these buttons must stay disabled until it is over.
    const bool haveText = !messageText().isEmpty();
    if (!WindowFrozen()) {
        cmdClearTextbox->setEnabled(haveText);
        cmdLoadSaveTextbox[1]->setEnabled(haveText);
        cmdEnlargeTextbox->setEnabled(haveText);
        ApplyModeToLoadButton();
    }
    // 4., 5.
    txbText->setToolTip(!haveText && !optDecrypt->isChecked() ? PT(18) : QString());
    if (optEncrypt->isChecked()) {
        txbFile[0]->setToolTip(txbFile[0]->text().isEmpty() ? PT(80) : QString());
        txbFile[1]->setToolTip(txbFile[1]->text().isEmpty() ? PT(81) : QString());
    } else {
        txbFile[0]->setToolTip(txbFile[0]->text().isEmpty() ? PT(82) : QString());
    }
    // 6., 7.
    cmdClearFile[0]->setVisible(!txbFile[0]->text().isEmpty());
    cmdClearFile[1]->setVisible(blnEncrypt && !txbFile[1]->text().isEmpty());
}
