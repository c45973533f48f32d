// The main window as the message engine sees it: the message, the file
// rows, the key, the captions used as titles and the appended-file row.

#include "app/frmMain.h"

#include "forms/TextEdits.h"
#include "platform/EventTurningWait.h"
#include "views/frmRandomnessGraphic.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// The message exactly as typed.
QString frmMain::messageText() const
{
    return forms::PlainText(txbText);
}

// A decrypted message: the program's own text, which no quit or later
// decryption needs to ask about. An encryption puts back the user's own
// text, trimmed: that stays a draft at risk until the run has kept it in
// its output file, so that quitting during the run, or after one that
// failed, still asks first.
void frmMain::setMessageText(const QString &text)
{
    const bool draft = m_draftAtRisk && blnEncrypt && WindowFrozen();
    SetMessageByProgram(text);
    m_draftAtRisk = draft;
}

QString frmMain::fileText(int index) const
{
    return (index == 0 || index == 1) ? txbFile[index]->text() : QString();
}

void frmMain::setFileText(int index, const QString &text)
{
    if (index == 0 || index == 1)
        txbFile[index]->setText(text);
}

void frmMain::setFileEnabled(int index, bool enabled)
{
    if (index == 0 || index == 1)
        txbFile[index]->setEnabled(enabled);
}

// The run is over as far as the engine is concerned: the field is emptied
// but stays red until the command that started the run restores it.
void frmMain::clearStatus()
{
    txbQuickKey->clear();
    txbQuickKey->repaint();
}

void frmMain::redraw()
{
    repaint();
}

void frmMain::runSlowCall(const std::function<void()> &call)
{
    platform::RunOffThread(call);
}

QString frmMain::encryptButtonCaption() const
{
    return cmdEncryptMessage->text();
}

QString frmMain::decryptButtonCaption() const
{
    return cmdDecryptMessage->text();
}

QString frmMain::encryptOptionCaption() const
{
    return optEncrypt->text();
}

bool frmMain::encryptOptionSelected() const
{
    return optEncrypt->isChecked();
}

void frmMain::setRandomnessButtonEnabled(bool enabled)
{
    cmdViewCiphertext->setEnabled(enabled);
}

EncDecMsg2::RandomnessView *frmMain::randomnessView()
{
    return m_randomnessReport;
}

void frmMain::setLowerRowVisible(bool visible)
{
    Frame1->setVisible(visible);
}

void frmMain::setSecondFileButtonEnabled(bool enabled)
{
    cmdSpecifyFile[1]->setEnabled(enabled);
}

void frmMain::setSecondFileButtonVisible(bool visible)
{
    cmdSpecifyFile[1]->setVisible(visible);
}

void frmMain::setAppendedFileLabel(const QString &caption, bool visible)
{
    lblAppendedFile->setText(caption);
    lblAppendedFile->setVisible(visible);
    if (visible)
        lblAppendedFile->raise();
}
