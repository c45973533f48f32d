// The key row: entering a key through the key dialog, showing and hiding it,
// clearing it, and moving the focus to the button the user needs next.
//
// The key has three states. No key: the field is empty, "No key set" stands
// where the two small buttons are. Shown: the field shows the key, the
// hide/show button reads "Hide". Hidden: the field is empty, the button
// reads "Show", and both small buttons stay visible. Which of the last two
// holds is kept only in the hide/show button's caption.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "forms/Look.h"
#include "keys/CRC.h"
#include "keys/frmKeyboardWithDisplay.h"
#include "platform/Services.h"
#include "util/StrProc.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace forms;
using namespace frmMainDesign;

bool frmMain::KeyHidden() const
{
    return cmdHideShowQuickKey->text() == PT(380);
}

void frmMain::cmdQuickKey_Click()
{
    // 1. - 3. A hidden key is shown for the time of the dialog, so that the
    // key field holds it when the dialog closes without a new key.
    const bool wasHidden = KeyHidden() && cmdHideShowQuickKey->isVisible();
    cmdHideShowQuickKey->setVisible(false);
    cmdClearQuickKey->setVisible(false);
    if (wasHidden)
        cmdHideShowQuickKey_Click();
    // 4., 5.
    SetFontName(txbQuickKey, QStringLiteral("Courier New"));
    m_keyDialog->txbKey->clear();
    // A key to encrypt with is typed twice; one to decrypt with, once.
    m_keyDialog->blnConfirmKey = optEncrypt->isChecked();
    m_keyDialog->KeyboardWithDisplay(this, cmdViewCiphertext);
    if (m_keyDialog->blnUseThisKey) {
        // 6. The new key, shown whatever the state before.
        txbQuickKey->setText(StrProc::TrimSpaces(m_keyDialog->txbKey->text()));
        strQuickKey = txbQuickKey->text();
        UpdateKeyControls();
    } else {
        // 7. The old key, hidden again if it was.
        UpdateKeyControls();
        if (wasHidden)
            cmdHideShowQuickKey_Click();
    }
    // The dialog's copy of the key is not needed any more.
    m_keyDialog->txbKey->clear();
    // 8.
    SetTheFocus();
}

// A click on the empty key field (no key, or a hidden one) enters a key.
void frmMain::txbQuickKey_Click()
{
    if (WindowFrozen())
        return;
    if (txbQuickKey->text().isEmpty())
        cmdQuickKey_Click();
}

void frmMain::cmdClearQuickKey_Click()
{
    if (blnStartupCompleted) {
        // Show the key while asking about it.
        txbQuickKey->setText(strQuickKey);
        cmdHideShowQuickKey->setText(PT(379));
        const platform::Button answer =
            platform::messageBox(this, cmdClearQuickKey->text(), PT(372), platform::Buttons::YesNo,
                                 platform::Icon::None, platform::Button::Yes);
        if (answer != platform::Button::Yes) {
            cmdQuickKey->setFocus();
            return;
        }
    }
    strQuickKey.clear();
    txbQuickKey->clear();
    ShowNoKey();
    SetTheFocus();
}

void frmMain::ShowNoKey()
{
    cmdHideShowQuickKey->setVisible(false);
    cmdClearQuickKey->setVisible(false);
    lblNoKeySpecified->setVisible(true);
    // They showed the key's checksum.
    cmdEncryptMessage->setToolTip(QString());
    cmdDecryptMessage->setToolTip(QString());
    ShowKeyChecksum();
}

void frmMain::ShowKeyChecksum()
{
    const QString title = strQuickKey.isEmpty()
        ? QString()
        : PT(645).arg(CRC::KeyChecksum(strQuickKey));
    if (Frame5->title() != title)
        Frame5->setTitle(title);
    Frame5->setToolTip(strQuickKey.isEmpty() ? QString() : PT(657));
}

// Hiding leaves the field empty; the key itself stays in strQuickKey.
void frmMain::cmdHideShowQuickKey_Click()
{
    if (cmdHideShowQuickKey->text() != PT(379)) {
        txbQuickKey->setText(strQuickKey);
        cmdHideShowQuickKey->setText(PT(379));
    } else {
        txbQuickKey->clear();
        cmdHideShowQuickKey->setText(PT(380));
    }
    SetTheFocus();
}

// Runs only while the key is shown or there is none: it copies the key field
// into the key.
void frmMain::UpdateKeyControls()
{
    const bool haveKey = !txbQuickKey->text().isEmpty();
    cmdHideShowQuickKey->setVisible(haveKey);
    cmdClearQuickKey->setVisible(haveKey);
    lblNoKeySpecified->setVisible(!haveKey);
    cmdHideShowQuickKey->setText(PT(haveKey ? 379 : 380));
    strQuickKey = txbQuickKey->text();
    ShowKeyChecksum();
}

// Moves the focus to the button the user most likely needs next.
void frmMain::SetTheFocus()
{
    if (!isVisible() || !isEnabled())
        return;
    UpdateTextboxLabel();
    UpdateClipboardLabel();
    if (strQuickKey.isEmpty() && cmdQuickKey->isEnabled())
        cmdQuickKey->setFocus();
    else if (optDecrypt->isChecked() && cmdDecryptMessage->isEnabled())
        cmdDecryptMessage->setFocus();
    else if (cmdEncryptMessage->isEnabled())
        cmdEncryptMessage->setFocus();
}
