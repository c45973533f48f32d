#pragma once
// The main window: the program's start-up object and its only long-lived
// window. It holds the mode, the key, the per-mode file texts and every
// control of the message, key, file and command rows. The message engine
// reads and writes it through EncDecMsg2::MessageWindow.

#include "engine/MessageWindow.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QMimeData;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class frmKeyboardWithDisplay;
class frmLargeTextbox;
class frmRandomnessGraphic;
class frmView;
class NumberedLock;

class frmMain final : public QWidget, public EncDecMsg2::MessageWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // Product code; the program-text file's name and the settings key are
    // built from it.
    QString Tag = QStringLiteral("SLP");

    // Public state read by other modules.
    bool blnStartupCompleted = false;
    bool blnEncrypt = true;
    QString strFolderForAppendedFile;
    QString strProgramTextFile;
    QString strQuickKey;
    // Index 2 x row + 0 in encrypt mode, 2 x row + 1 in decrypt mode
    // (row 0 upper, row 1 lower).
    QString strFileBoxText[4];
    QString strSpecifyFileCaption[4];

    // Controls; arrays are the numbered rows of one kind.
    QRadioButton *optEncrypt = nullptr;
    QRadioButton *optDecrypt = nullptr;
    QLabel *lblLanguage = nullptr;
    QComboBox *cboLanguage = nullptr;
    QPlainTextEdit *txbText = nullptr;
    QGroupBox *Frame4 = nullptr;
    QPushButton *cmdLoadSaveTextbox[2] = {};
    QPushButton *cmdEnlargeTextbox = nullptr;
    QPushButton *cmdClearTextbox = nullptr;
    QLabel *lblTextbox = nullptr;
    QLabel *lblClipboard = nullptr;
    QGroupBox *Frame5 = nullptr;
    QPushButton *cmdQuickKey = nullptr;
    QLineEdit *txbQuickKey = nullptr;
    QPushButton *cmdHideShowQuickKey = nullptr;
    QPushButton *cmdClearQuickKey = nullptr;
    QLabel *lblNoKeySpecified = nullptr;
    QGroupBox *Frame0 = nullptr;
    QPushButton *cmdSpecifyFile[2] = {};
    QLineEdit *txbFile[2] = {};
    QPushButton *cmdClearFile[2] = {};
    QGroupBox *Frame1 = nullptr;
    QLabel *lblAppendedFile = nullptr;
    QGroupBox *Frame2 = nullptr;
    QPushButton *cmdEncryptMessage = nullptr;
    QPushButton *cmdDecryptMessage = nullptr;
    QPushButton *cmdViewCiphertext = nullptr;
    QPushButton *cmdGivePage = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdQuit = nullptr;
    QLabel *lblTarrowSystems = nullptr;
    QTimer *Clock = nullptr;

    // The randomness report and the key dialog, created during start-up and
    // kept hidden while not in use.
    frmRandomnessGraphic *RandomnessReport() const { return m_randomnessReport; }
    frmKeyboardWithDisplay *KeyDialog() const { return m_keyDialog; }
    frmLargeTextbox *LargeTextbox();
    // The file viewer, made when help is first shown; null before.
    frmView *Viewer() const { return m_viewer; }

    // Start-up. Returns false when the program texts could not be loaded (the
    // user has been told); the program must then end without showing a window.
    bool Form_Load();
    // Which of the user's open windows of the program this one is, from 0,
    // as start-up placed it: each stands a step lower and further right
    // than the one before. -1 when that could not be told.
    int WindowNumber() const;

    void SetLanguageDependentProgramText();
    void ClearRM() override;
    void cboLanguage_Click();

    // Modes and the two commands.
    void optEncrypt_Click();
    void optDecrypt_Click();
    void cmdEncryptMessage_Click();
    void cmdDecryptMessage_Click();

    // Key row.
    void cmdQuickKey_Click();
    void txbQuickKey_Click();
    void cmdClearQuickKey_Click();
    void cmdHideShowQuickKey_Click();
    // Shows or hides the small buttons and the no-key label after the key
    // field, and takes the field as the key; only while the key is shown.
    void UpdateKeyControls();
    void SetTheFocus();

    // File rows: index 0 the upper row, 1 the lower row; what a row holds
    // depends on the mode.
    void cmdSpecifyFile_Click(int index) override;
    void cmdClearFile_Click(int index);
    void txbFile_Click(int index);
    // Index 0 loads a text file into the text box, 1 saves the text box.
    void cmdLoadSaveTextbox_Click(int index);
    // A file dropped on a file row (index 0 upper, 1 lower) or on the text
    // box goes through the same checks as one chosen with the button.
    void FileDropped(int index, const QString &path);
    void LoadTextFile(const QString &path);
    // Files named when the program starts: one received message goes on the
    // upper row of decrypt mode through the row's checks; several, or one
    // that is no file on this computer, are refused with a warning.
    void OpenFromCommandLine(const QStringList &arguments);
    // The local path an argument names: a path (made absolute) or a file://
    // address with its escapes decoded; empty for anything else.
    static QString LocalFileOfArgument(const QString &argument);
    // A message as text on the received-message row (decrypt mode): text
    // pasted into the row's field, or dropped on the row, that holds an
    // armored message is decrypted after the user says so.
    void PasteOnReceivedRow();
    void TextDropped(const QString &text);
    // The warning for a file that is too large: intI 0 a text file to load,
    // 1 a file to append.
    void TooLargeErrMsg(const QString &strMsg, int intI);

    // The key field as the status line of a run: the text in red, bold and
    // centred (red text marks a run in progress), and back to the plain key
    // field showing `keyText` when the run is over.
    void ShowWorkingStatus(const QString &text);
    void RestoreKeyField(const QString &keyText);

    // Whether the message box holds text that the user typed or loaded and
    // has not encrypted or saved since its last change: a decryption or the
    // quit sequence asks before such a draft is lost.
    bool DraftAtRisk() const { return m_draftAtRisk; }

    // The window as the message engine sees it.
    QWidget *dialogOwner() override { return this; }
    QString messageText() const override;
    void setMessageText(const QString &text) override;
    QString fileText(int index) const override;
    void setFileText(int index, const QString &text) override;
    void setFileEnabled(int index, bool enabled) override;
    QString quickKey() const override { return strQuickKey; }
    void showWorkingStatus(const QString &text) override { ShowWorkingStatus(text); }
    void clearStatus() override;
    void redraw() override;
    // A slow call of a run goes to a worker thread while the window's events
    // run: it repaints, its clock ticks, it moves and resizes, and Quit answers.
    void runSlowCall(const std::function<void()> &call) override;
    // The user chose to quit during the run; the program ends once it stops.
    bool stopRequested() const override { return m_quitRequested; }
    QString encryptButtonCaption() const override;
    QString decryptButtonCaption() const override;
    QString encryptOptionCaption() const override;
    bool encryptOptionSelected() const override;
    void setRandomnessButtonEnabled(bool enabled) override;
    EncDecMsg2::RandomnessView *randomnessView() override;
    void setLowerRowVisible(bool visible) override;
    void setSecondFileButtonEnabled(bool enabled) override;
    void setSecondFileButtonVisible(bool visible) override;
    void setAppendedFileLabel(const QString &caption, bool visible) override;
    QString folderForAppendedFile() const override { return strFolderForAppendedFile; }
    // What dragging the output file's row carries: the file of the last
    // successful encryption as a local URL (text/uri-list), for a mail
    // composer, a file manager or a chat window. Null while the row names
    // another file, in decrypt mode, during a run, or once the file is gone.
    std::unique_ptr<QMimeData> OutputFileDragData() const;

    // The closing reports of a run, with what the user may do next with its
    // file: send the encrypted file by e-mail, copy it as text for the mail
    // body or show it in its folder; show a saved appended file in its folder.
    void showEncryptionReport(const QString &title, const QString &text,
                              const QString &outputPath) override;
    void showDecryptionReport(const QString &title, const QString &text,
                              const QString &savedFile) override;

    // Text box, clipboard and status.
    void UpdateTextboxLabel();
    void UpdateClipboardLabel();
    void txbText_Change();
    void lblClipboard_Click();
    void cmdClearTextbox_Click();
    void cmdViewCiphertext_Click();
    void cmdEnlargeTextbox_Click();
    void Clock_Timer();

    // Help, the publisher's web site and quitting.
    void cmdHelp_Click();
    // Gives the browser page to a correspondent: by e-mail with a subject
    // and body that say what it is, or as a copy saved where the user says.
    void cmdGivePage_Click();
    // The installed browser page (sealpost.html), found as the program's
    // data files are; empty when this installation has none. Tests may
    // point it elsewhere.
    static QString InstalledBrowserPage();
    std::function<QString()> BrowserPagePath = &frmMain::InstalledBrowserPage;
    void cmdHelp_KeyUp(int keyCode);
    void lblTarrowSystems_Click();
    void cmdQuit_Click();
    // How the program ends once the quit sequence has run; tests replace it.
    std::function<void()> EndProgram = [] { QCoreApplication::quit(); };

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void ConnectControls();
    void SetTabOrder();
    void UpdateAccessibleNames();
    bool AskToShowHiddenKey();
    // Asks before a command loses the draft (question program text
    // `question`, titled `title`); true when the command may go on.
    bool DraftMayBeLost(const QString &title, int question);
    // The message box filled by the program (a decrypted message, or emptied
    // for one): no draft of the user's.
    void SetMessageByProgram(const QString &text);
    // The load button works only where the message can be edited.
    void ApplyModeToLoadButton();
    // The key row without a key: no small buttons, "No key set" shown.
    void ShowNoKey();
    // The key row's title: the checksum of the key in use, or nothing.
    void ShowKeyChecksum();
    // The maker's label: a link when there is a web site, else plain text.
    void UpdateMakerLink();
    bool QuitSequence();
    // The quit sequence's question about text on the clipboard, when there
    // is any: false when the user cancels (the program stays). When the
    // clipboard holds just the armored message this window put there, it
    // warns that the text may go with the program instead.
    bool AskToClearClipboard();
    // Overwrites and clears the key, in memory and on screen.
    void WipeKey();
    // Ends the program once the quit sequence has run.
    void EndNow();
    void ShowChosenFile(int index, const QString &path);
    int DropTarget(const QObject *watched) const;
    bool HandleDrop(QObject *watched, QEvent *event);
    // Starts dragging the output file out of its row once the mouse has
    // moved far enough with the button held; true when the event is used.
    bool HandleDragOut(QObject *watched, QEvent *event);
    void AcceptFileToAppend(const QString &chosen, bool fromDialog);
    bool AcceptMessageFile(int index, const QString &path);
    void WarnIfNoMessage(int index, const QString &path);
    void ShowHelpFile();
    bool ReadyToRun();
    // Hands `draft` to the mail program; true when it took it. When the
    // correspondent will see the attachment under another name than the
    // file's, says so in a box titled `title`.
    bool ComposeMail(const QString &title, const platform::MailDraft &draft);
    // The subject and body of the mail that carries an encrypted message,
    // in the current language; empty when the settings turn them off.
    platform::MailDraft MessageMailDraft(const QString &file) const;
    // Shows the file in the file manager; where none answers, says where it is.
    void ShowInFolder(const QString &title, const QString &path);
    // Puts the armored form of the message file at `outputPath` on the
    // clipboard; `note` says what was done (and, for a text too long for
    // many mail bodies, that the attachment is better), or why nothing was.
    bool CopyMessageAsText(const QString &outputPath, QString &note);
    void RunFrozen(const QString &keyText, const std::function<void()> &run);
    // The decrypt command once the key is checked: asks before a draft is
    // lost, runs `decrypt` with the window prepared and frozen, and gives
    // the window back.
    void RunDecryption(const std::function<void()> &decrypt);
    // Whether the clipboard holds an armored message; `text` is its text.
    bool ClipboardMessage(QString &text);
    // Decrypts the first armored message in `text` after the key checks and
    // the Yes/No question `question`.
    void DecryptMessageFromText(const QString &text, int question);
    // Whether the key is hidden: the hide/show button offers to show it.
    bool KeyHidden() const;
    void InitializeMainWindow();
    // Start-up's place for the window: clear of the program's windows that
    // are open already.
    void PlaceAmongOpenWindows();
    // The title names the received file on the upper row in decrypt mode,
    // so that windows opened for several messages are told apart.
    void UpdateWindowTitle();
    void FillLanguageList();
    void SetButtonFontSizes();
    void Form_Unload(QCloseEvent *event);

    // Whether the key field shows the working status of a run (red text).
    bool RunInProgress() const;
    // Whether a command has the window frozen: from the moment it freezes
    // the window (before the engine's first question) until it gives the
    // window back.
    bool WindowFrozen() const { return m_windowFrozen || RunInProgress(); }

    bool blnViewRandomnessEnabled = false;
    frmRandomnessGraphic *m_randomnessReport = nullptr;
    frmKeyboardWithDisplay *m_keyDialog = nullptr;
    frmLargeTextbox *m_largeTextbox = nullptr;
    frmView *m_viewer = nullptr;
    // The output file of the last successful encryption, as a full path.
    QString m_encryptedFile;
    // The armored text this window last put on the clipboard: ciphertext
    // only, so it needs no wiping.
    QString m_armoredCopy;
    // Where the mouse went down on the output row, while a drag may start.
    std::optional<QPoint> m_dragStart;
    bool m_clipboardFailureShown = false;
    bool m_windowFrozen = false;
    // The user has quit during a run: the run stops at its next step and
    // the program ends when the command that started it gets control back.
    bool m_quitRequested = false;
    bool m_draftAtRisk = false;
    // The program itself is changing the message box.
    bool m_programEdit = false;
    // Held while the window is open; its number places the window.
    std::unique_ptr<NumberedLock> m_windowNumber;
};
