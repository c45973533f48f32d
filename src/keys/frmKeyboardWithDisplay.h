#pragma once
// The key entry dialog. While the user types a key it counts the key's
// significant characters; once the count lies within the bounds it shows
// the key's checksum and asks whether to use this key (Yes / No), otherwise
// it shows the count and offers Cancel. The dialog is made once, hidden when
// closed and shown again; its caller empties the key field before each use.
//
// For a new key to encrypt with (blnConfirmKey), the key is typed twice: a
// second field takes the same key again, and Yes is offered only while both
// give the same significant characters, since a typing slip would make a
// message the correspondent can never read. In this mode the dialog also
// suggests keys of six words (Suggest a key) and warns, without refusing,
// about a key that is easy to guess.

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
    // Set by the caller before showing the dialog: true for a key to encrypt
    // with (typed twice, suggestions, strength warning), false for a key to
    // decrypt with (one field).
    bool blnConfirmKey = false;

    QLabel *lblEntertheKey = nullptr;
    QLineEdit *txbKey = nullptr;
    QLabel *lblChecksumIs = nullptr;
    QLabel *lblUseThisKey = nullptr;
    QPushButton *cmdYes = nullptr;
    QPushButton *cmdNo = nullptr;
    QPushButton *cmdCancel = nullptr;
    // Shown only while blnConfirmKey holds.
    QLabel *lblKeyAgain = nullptr;
    QLineEdit *txbKeyAgain = nullptr;
    QPushButton *cmdSuggestKey = nullptr;
    // Whether the two fields agree, the strength warning, the note on a
    // suggested key.
    QLabel *lblKeyAdvice = nullptr;

    // Places the dialog under the main window, as wide as it, and shows it
    // modally; returns when the dialog hides itself. On Yes the main
    // window's randomness-report button is disabled: the report no longer
    // belongs to the key in use.
    void KeyboardWithDisplay(QWidget *mainWindow, QWidget *randomnessButton);

    // Whether the key field's significant length lies within the bounds.
    bool KeyLengthIsValid() const;
    // Whether the second field gives the same significant characters as the
    // first (always true when the key is not typed twice).
    bool KeysAgree() const;

    void txbKey_Change();
    void cmdYes_Click();
    void cmdNo_Click();
    void cmdCancel_Click();
    void cmdSuggestKey_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Activate();
    void UpdateKeyPrompt(bool checksumVisible);
    void ArrangeRows();
    void UpdateKeyAdvice(bool valid, bool agree);

    QWidget *m_randomnessButton = nullptr;
    // The last suggested key, while the fields still hold it.
    QString m_suggestedKey;
};
