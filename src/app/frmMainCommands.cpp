// The two modes and the two commands: switching between encrypting a
// message and decrypting a received one, and running either with the window
// frozen and the key field showing the working status.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "engine/EncDecMsg2.h"
#include "files/FileProc.h"
#include "forms/Look.h"
#include "forms/Placement.h"
#include "forms/TS_common.h"
#include "platform/EventTurningWait.h"
#include "platform/Services.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

using namespace forms;
using namespace frmMainDesign;

bool frmMain::RunInProgress() const
{
    return ForeColor(txbQuickKey, QPalette::Text) == WorkingColour;
}

void frmMain::optEncrypt_Click()
{
    if (RunInProgress())
        return;
    SetBold(optEncrypt, true);
    SetBold(optDecrypt, false);
    optEncrypt->repaint();
    optDecrypt->repaint();
    blnEncrypt = true;
    ApplyModeToLoadButton();
    txbText->setReadOnly(false);
    // Keep the decrypt-mode file texts; show the encrypt-mode ones.
    strFileBoxText[1] = txbFile[0]->text();
    strFileBoxText[3] = txbFile[1]->text();
    txbFile[0]->setText(strFileBoxText[0]);
    txbFile[1]->setText(strFileBoxText[2]);
    UpdateWindowTitle();
    Frame1->setVisible(true);
    cmdSpecifyFile[0]->setText(strSpecifyFileCaption[0]);
    cmdSpecifyFile[0]->setEnabled(true);
    txbFile[0]->setEnabled(true);
    cmdViewCiphertext->setEnabled(blnViewRandomnessEnabled);
    cmdSpecifyFile[1]->setText(strSpecifyFileCaption[2]);
    cmdSpecifyFile[1]->setEnabled(true);
    cmdSpecifyFile[1]->setVisible(true);
    cmdSpecifyFile[1]->raise();
    txbFile[1]->setEnabled(true);
    cmdClearFile[1]->setVisible(!txbFile[1]->text().isEmpty());
    cmdEncryptMessage->setEnabled(true);
    cmdDecryptMessage->setEnabled(false);
    UpdateClipboardLabel();
    optEncrypt->repaint();
    UpdateAccessibleNames();
    SetTheFocus();
}

void frmMain::optDecrypt_Click()
{
    cmdLoadSaveTextbox[0]->setEnabled(false);
    SetWidth(optEncrypt, 3600);
    SetLeft(optDecrypt, 3800);
    SetWidth(optDecrypt, 4300);
    SetBold(optEncrypt, false);
    SetBold(optDecrypt, true);
    optEncrypt->repaint();
    optDecrypt->repaint();
    blnEncrypt = false;
    txbText->setReadOnly(true);
    // Keep the encrypt-mode file texts; show the decrypt-mode ones.
    strFileBoxText[0] = txbFile[0]->text();
    strFileBoxText[2] = txbFile[1]->text();
    txbFile[0]->setText(strFileBoxText[1]);
    txbFile[1]->setText(strFileBoxText[3]);
    UpdateWindowTitle();
    Frame1->setVisible(false);
    cmdSpecifyFile[1]->setVisible(false);
    lblAppendedFile->setVisible(true);
    cmdSpecifyFile[0]->setText(strSpecifyFileCaption[1]);
    cmdSpecifyFile[0]->setEnabled(true);
    txbFile[0]->setEnabled(true);
    blnViewRandomnessEnabled = cmdViewCiphertext->isEnabled();
    cmdViewCiphertext->setEnabled(false);
    cmdClearFile[1]->setVisible(false);
    cmdEncryptMessage->setEnabled(false);
    cmdDecryptMessage->setEnabled(true);
    UpdateClipboardLabel();
    optDecrypt->repaint();
    if (txbFile[1]->text().isEmpty())
        cmdSpecifyFile[1]->setEnabled(false);
    UpdateAccessibleNames();
    SetTheFocus();
}

// What both commands check first: no run under way, a key set, and a
// hidden key shown first when the user wants to see it.
bool frmMain::ReadyToRun()
{
    if (WindowFrozen())
        return false;
    if (strQuickKey.isEmpty()) {
        EncDecMsg2::NoKeyErrorMsg(*this);
        return false;
    }
    return !(KeyHidden() && AskToShowHiddenKey());
}

// Runs the engine with the window frozen but for Quit (the text fields stay
// scrollable), then gives the window back with the key field showing
// keyText, as it did before the run. During the run the window stays alive:
// the engine's slow calls run off this thread and its waits turn the event
// loop, while the busy cursor shows that the window is at work. When the
// user quit during the run, the run has stopped and the program ends here.
void frmMain::RunFrozen(const QString &keyText, const std::function<void()> &run)
{
    m_windowFrozen = true;
    TS_common::EnableControls(this, false, false, false, true, false);
    cmdQuit->setEnabled(true);
    setCursor(Qt::BusyCursor);
    // Quit is the one control that still answers; it looks it.
    cmdQuit->setCursor(Qt::ArrowCursor);
    {
        const platform::WaitsTurnEvents waits;
        run();
    }
    unsetCursor();
    cmdQuit->unsetCursor();
    if (m_quitRequested) {
        EndNow();
        return;
    }
    m_windowFrozen = false;
    TS_common::EnableControls(this, true, false, false, true, false);
    // A run leaves the key as it found it; should there be none, the key row
    // says so rather than show an old key text.
    if (strQuickKey.isEmpty()) {
        RestoreKeyField(QString());
        ShowNoKey();
    } else {
        RestoreKeyField(keyText);
    }
    // Once the key field no longer shows the run: the load button follows
    // at once, not at the clock's next tick.
    ApplyModeToLoadButton();
}

void frmMain::ApplyModeToLoadButton()
{
    cmdLoadSaveTextbox[0]->setEnabled(blnEncrypt && !WindowFrozen());
}

bool frmMain::DraftMayBeLost(const QString &title, int question)
{
    if (!m_draftAtRisk || messageText().isEmpty())
        return true;
    return platform::messageBox(this, title, PT(question), platform::Buttons::YesNo,
                                platform::Icon::Exclamation, platform::Button::No)
        == platform::Button::Yes;
}

void frmMain::SetMessageByProgram(const QString &text)
{
    m_programEdit = true;
    txbText->setPlainText(text);
    m_programEdit = false;
    m_draftAtRisk = false;
}

void frmMain::cmdEncryptMessage_Click()
{
    // 1., 2.
    if (!ReadyToRun())
        return;
    // 3.
    cmdSpecifyFile[1]->setVisible(true);
    lblAppendedFile->setVisible(false);
    cmdSpecifyFile[1]->raise();
    // 4. An existing output file is replaced only when the user says so.
    if (FileProc::FileExists(txbFile[1]->text())) {
        if (platform::messageBox(this, PT(92), PT(91), platform::Buttons::YesNo,
                                 platform::Icon::Exclamation, platform::Button::No)
            != platform::Button::Yes)
            return;
    }
    // 5. - 11. The engine sets the working status itself and reports every
    // outcome.
    const QString draft = messageText();
    // The old output file is no longer the one to drag out.
    m_encryptedFile.clear();
    EncDecMsg2::Outcome outcome = EncDecMsg2::Outcome::Failed;
    RunFrozen(txbQuickKey->text(), [this, &outcome] {
        optEncrypt->setChecked(true);
        outcome = EncDecMsg2::EncryptMessage(*this);
    });
    // The message is safe in the output file, unless it was changed
    // during the run.
    if (outcome == EncDecMsg2::Outcome::Done && messageText() == draft)
        m_draftAtRisk = false;
    // 12., 13.
    cmdDecryptMessage->setEnabled(false);
    cmdViewCiphertext->setEnabled(EncDecMsg2::dblRandomnessMeasure[0] > 0
                                  && EncDecMsg2::dblRandomnessMeasure[1] > 0);
    SetTheFocus();
}

void frmMain::cmdDecryptMessage_Click()
{
    // No received file named, but a message on the clipboard as text: it is
    // decrypted when the user says so. Without one the engine asks for the
    // file, as always.
    if (!WindowFrozen() && txbFile[0]->text().isEmpty()) {
        QString clipboard;
        if (ClipboardMessage(clipboard)) {
            DecryptMessageFromText(clipboard, 564);
            return;
        }
    }
    // 1., 2.
    if (!ReadyToRun())
        return;
    RunDecryption([this] { EncDecMsg2::DecryptMessage(*this); });
}

void frmMain::RunDecryption(const std::function<void()> &decrypt)
{
    // A draft the user has not kept anywhere is given up only when the user
    // says so.
    if (!DraftMayBeLost(cmdDecryptMessage->text(), 431))
        return;
    // 3. - 6. No message and no appended file is shown until decryption
    // restores them.
    SetMessageByProgram(QString());
    cmdSpecifyFile[1]->setVisible(false);
    lblAppendedFile->setVisible(false);
    cmdSpecifyFile[1]->raise();
    txbFile[1]->clear();
    strFileBoxText[3].clear();
    Frame1->setVisible(false);
    blnViewRandomnessEnabled = false;
    repaint();
    // 7. - 11.
    const QString keyText = txbQuickKey->text();
    ShowWorkingStatus(EncDecMsg2::WorkingStatus(85));
    RunFrozen(keyText, decrypt);
    // 12.
    cmdEncryptMessage->setEnabled(false);
    cmdViewCiphertext->setEnabled(false);
    SetTheFocus();
}

// Asks whether to show a hidden key before a run. Yes shows it and stops
// the command (true), so that the user can look at the key first.
bool frmMain::AskToShowHiddenKey()
{
    const platform::Button answer = platform::messageBox(
        this, PT(117), PT(115) + QLatin1Char('\n') + PT(116), platform::Buttons::YesNo,
        platform::Icon::Question, platform::Button::Yes);
    if (answer == platform::Button::Yes) {
        cmdHideShowQuickKey_Click();
        return true;
    }
    return false;
}

// The look goes first, so that the text never shows as an ordinary key.
void frmMain::ShowWorkingStatus(const QString &text)
{
    SetForeColor(txbQuickKey, WorkingColour, QPalette::Text);
    SetBold(txbQuickKey, true);
    txbQuickKey->setAlignment(Qt::AlignCenter);
    txbQuickKey->setText(text);
    // Assistive technology hears of the run as a change of the field's name.
    txbQuickKey->setAccessibleName(PT(426) + QStringLiteral(": ") + text.trimmed());
    txbQuickKey->repaint();
}

void frmMain::RestoreKeyField(const QString &keyText)
{
    SetForeColor(txbQuickKey, Black, QPalette::Text);
    SetBold(txbQuickKey, false);
    txbQuickKey->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txbQuickKey->setText(keyText);
    txbQuickKey->setAccessibleName(PT(420));
}
