#pragma once
// The main window: the program's start-up object and its only long-lived
// window. It holds the mode, the key, the per-mode file texts and every
// control of the message, key, file and command rows.

#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class frmRandomnessGraphic;

class frmMain final : public QWidget {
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
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdQuit = nullptr;
    QLabel *lblTarrowSystems = nullptr;
    QTimer *Clock = nullptr;

    // The randomness report, created during start-up and kept hidden.
    frmRandomnessGraphic *RandomnessReport() const { return m_randomnessReport; }

    // Start-up. Returns false when the program texts could not be loaded (the
    // user has been told); the program must then end without showing a window.
    bool Form_Load();

    void SetLanguageDependentProgramText();
    void ClearRM();
    void cboLanguage_Click();

    // Mode switches.
    void optEncrypt_Click();
    void optDecrypt_Click();

    // Key row.
    void cmdClearQuickKey_Click();
    void cmdHideShowQuickKey_Click();
    void UpdateKeyControls();
    void SetTheFocus();

    // Size labels.
    void UpdateTextboxLabel();
    void UpdateClipboardLabel();

    void Clock_Timer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void InitializeMainWindow();
    void FillLanguageList();
    void SetButtonFontSizes();
    void Form_Unload(QCloseEvent *event);

    // Whether the key field shows the working status of a run (red text).
    bool RunInProgress() const;

    bool blnViewRandomnessEnabled = false;
    frmRandomnessGraphic *m_randomnessReport = nullptr;
};
