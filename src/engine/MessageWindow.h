#pragma once
// The main window as the message engine sees it. Encryption and decryption
// read the message, the file rows and the key from the window and write
// status, results and the appended-file row back to it; they do so only
// through this interface, so the engine needs no widget code. The main window
// implements it, and so do the command-line tool and the tests.

#include "platform/Services.h"

#include <QString>

#include <functional>

class QWidget;

namespace EncDecMsg2 {

class RandomnessView;

class MessageWindow {
public:
    virtual ~MessageWindow() = default;

    // Owner of the message boxes the engine shows (may be null).
    virtual QWidget *dialogOwner() { return nullptr; }

    // The message text box (txbText). Line breaks are "\n".
    virtual QString messageText() const = 0;
    virtual void setMessageText(const QString &text) = 0;

    // The two file fields txbFile(0) and txbFile(1): their text and enabled state.
    virtual QString fileText(int index) const = 0;
    virtual void setFileText(int index, const QString &text) = 0;
    virtual void setFileEnabled(int index, bool enabled) = 0;

    // The key as accepted from the key dialog (strQuickKey); empty when none is set.
    virtual QString quickKey() const = 0;

    // The key field (txbQuickKey) as the status line of a run: the working
    // text in red, bold and centred. clearStatus empties the field.
    virtual void showWorkingStatus(const QString &text) = 0;
    virtual void clearStatus() = 0;

    // Repaints the window so that status changes show during a long run.
    virtual void redraw() {}

    // Runs one slow call of a run (a compression run, a cipher run with its
    // key derivation, a randomness measurement) and returns when it is done.
    // A window runs it off its own thread and keeps its events turning
    // meanwhile; by default it runs here. The call touches no window.
    virtual void runSlowCall(const std::function<void()> &call) { call(); }

    // True once the user has chosen to quit during the run: the run stops at
    // its next step boundary, shows nothing more, and leaves no work folder,
    // no stage and no output file behind (Outcome::Stopped).
    virtual bool stopRequested() const { return false; }

    // Captions read as titles and texts: the encrypt and decrypt buttons
    // (cmdEncryptMessage, cmdDecryptMessage) and the encrypt option (optEncrypt).
    virtual QString encryptButtonCaption() const = 0;
    virtual QString decryptButtonCaption() const = 0;
    virtual QString encryptOptionCaption() const = 0;
    // Whether the encrypt option is selected (encrypt mode).
    virtual bool encryptOptionSelected() const = 0;

    // The closing report of a successful encryption, titled `title`, about
    // the message file just written to `outputPath`. A window may offer more
    // than OK with it; by default it is a plain box.
    virtual void showEncryptionReport(const QString &title, const QString &text,
                                      const QString &outputPath)
    {
        Q_UNUSED(outputPath);
        platform::messageBox(dialogOwner(), title, text, platform::Buttons::Ok,
                             platform::Icon::None, platform::Button::Ok);
    }

    // The closing report of a finished decryption, titled `title`;
    // `savedFile` is where the message's appended file was saved, empty when
    // none was. A window may offer more than OK with it; by default it is a
    // plain box.
    virtual void showDecryptionReport(const QString &title, const QString &text,
                                      const QString &savedFile)
    {
        Q_UNUSED(savedFile);
        platform::messageBox(dialogOwner(), title, text, platform::Buttons::Ok,
                             platform::Icon::None, platform::Button::Ok);
    }

    // Resets both randomness figures to "not measured" (ClearRM).
    virtual void ClearRM() = 0;
    // The randomness report button (cmdViewCiphertext).
    virtual void setRandomnessButtonEnabled(bool enabled) = 0;
    // The randomness report window; null when there is none.
    virtual RandomnessView *randomnessView() { return nullptr; }

    // The lower file row as decryption uses it for a received appended file:
    // the row itself (Frame1), the second file button (cmdSpecifyFile(1)) and
    // the appended-file label (lblAppendedFile, brought to the front when shown).
    virtual void setLowerRowVisible(bool visible) = 0;
    virtual void setSecondFileButtonEnabled(bool enabled) = 0;
    virtual void setSecondFileButtonVisible(bool visible) = 0;
    virtual void setAppendedFileLabel(const QString &caption, bool visible) = 0;

    // The file commands of the window: index 0 chooses the file to append
    // (encrypt mode); index 1 chooses the folder for a received appended
    // file (decrypt mode) and puts it into txbFile(1) and
    // strFolderForAppendedFile.
    virtual void cmdSpecifyFile_Click(int index) = 0;
    virtual QString folderForAppendedFile() const = 0;
};

} // namespace EncDecMsg2
