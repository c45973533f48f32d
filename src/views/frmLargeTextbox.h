#pragma once
// The large text box: a big, resizable window in which the message of the
// main window is read and edited with more room. It works on a copy of the
// main window's text: Save writes the copy back, Close (or the window's
// frame, or Escape) drops it. It also copies the whole text, or only the
// selected part, to the clipboard. The window is made once with the main
// window as its parent and is hidden, never destroyed, when it closes.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class frmLargeTextbox final : public QDialog {
    Q_OBJECT
public:
    explicit frmLargeTextbox(QWidget *parent = nullptr);

    // The working copy of the message.
    QPlainTextEdit *txbText = nullptr;
    // Copies the selection, or the whole text when nothing is selected. Its
    // caption (program text 175 or 176) and width are kept by UpdateCopyButton.
    QPushButton *cmdCopyToClipboard = nullptr;
    // Save (program text 95) and Close (program text 184); the main window
    // sets these two captions whenever the language changes.
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The main window's enlarge command. Places this window over mainWindow
    // (1400 twips below its top, as wide as it and 1600 twips lower), copies
    // the text, the read-only state and the left edge of mainText into the
    // working copy, and runs the window modally. Returns when the window is
    // hidden again: by Save, which has then put the working copy into mainText
    // with setPlainText, or by Close, which has left mainText alone.
    // Either argument may be null: without a main window the window keeps its
    // place and size; without a text box it opens empty and editable, and Save
    // writes nothing back.
    void ShowFor(QWidget *mainWindow, QPlainTextEdit *mainText);

    // Caption and width of the copy button for the current selection and
    // language; Save is centred again in the gap the button leaves.
    void UpdateCopyButton();

    void cmdCopyToClipboard_Click();
    void cmdSave_Click();
    void cmdCancel_Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Activate(QWidget *mainWindow);
    void Form_Resize();
    void PlaceButtons();

    QPlainTextEdit *m_mainText = nullptr;
};
