#pragma once
// The key entry dialog. While the user types a key it counts the key's
// significant characters; once the count lies within the bounds it shows
// the key's checksum and asks whether to use this key (Yes / No), otherwise
// it shows the count and offers Cancel. The dialog is made once, hidden when
// closed and shown again; its caller empties the key field before each use.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmKeyboardWithDisplay final : public QDialog {
    Q_OBJECT
public:
    explicit frmKeyboardWithDisplay(QWidget *parent = nullptr);

    // Bounds of the significant length; intMaxKeyLength is also the number
    // of characters the key field takes, spaces included.
    int intMinKeyLength = 16;
    int intMaxKeyLength = 64;
    // True only after Yes; false again each time the dialog is shown.
    bool blnUseThisKey = false;
    // The checksum last computed while the key was acceptable.
    qint16 intKeyChecksum = 0;

    QLabel *lblEntertheKey = nullptr;
    QLineEdit *txbKey = nullptr;
    QLabel *lblChecksumIs = nullptr;
    QLabel *lblUseThisKey = nullptr;
    QPushButton *cmdYes = nullptr;
    QPushButton *cmdNo = nullptr;
    QPushButton *cmdCancel = nullptr;

    // Places the dialog under the main window, as wide as it, and shows it
    // modally; returns when the dialog hides itself. On Yes the main
    // window's randomness-report button is disabled: the report no longer
    // belongs to the key in use.
    void KeyboardWithDisplay(QWidget *mainWindow, QWidget *randomnessButton);

    // Whether the key field's significant length lies within the bounds.
    bool KeyLengthIsValid() const;

    void txbKey_Change();
    void cmdYes_Click();
    void cmdNo_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Activate();
    void UpdateKeyPrompt(bool checksumVisible);

    QWidget *m_randomnessButton = nullptr;
};
