#pragma once
// The file viewer: a plain window that shows one text file read-only. The
// program shows its help file in it. It does not block the other windows,
// reads the file afresh each time it is shown or made the active window
// again, and shows a very large file cut short between two notes. A file
// that cannot be read gives a warning, after which the viewer hides itself.
// Lines wider than the window wrap at word boundaries. Ctrl+F opens a find
// row under the text; F3 finds the next match and Shift+F3 the one before,
// going round past either end. Its texts are program texts in the chosen
// language.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmView final : public QWidget {
    Q_OBJECT
public:
    // A window of its own; with a parent it closes with the parent.
    explicit frmView(QWidget *parent = nullptr);

    // Full path of the file shown.
    QString strFilename;

    QPlainTextEdit *txbText1 = nullptr;
    QPushButton *cmdClose = nullptr;
    // The find row, shown by Ctrl+F: its label, the text to find, and what
    // the last search found ("Not found.", or that it went round an end).
    QLabel *lblFind = nullptr;
    QLineEdit *txbFind = nullptr;
    QLabel *lblFindStatus = nullptr;

    // Files of this many characters or more are shown cut short.
    static constexpr int TruncateAt = 65530;
    // The notes before and after the part of a cut file that is shown.
    static const QString HeadNote;
    static const QString TailNote;

    // What the viewer shows for a file's text: the text itself, or, from
    // TruncateAt characters on, the head note, the first
    // TruncateAt - 168 - 56 = 65306 characters, two line breaks and the tail
    // note (65534 characters in all). A pair of UTF-16 halves that the cut
    // would split is left out whole.
    static QString DisplayText(const QString &fileText);

    // The help file of a language, "slpg_help.txt" for German and
    // "slp_help.txt" for any other, in the folder that holds it
    // (Language::ProgramFolderFor).
    static QString HelpFilePath(int language);

    // Shows the file at path and brings the viewer to the front, without
    // blocking the caller. The caller first gives the viewer its title, icon,
    // size and place; a viewer already open is reused and shows the new file
    // from the top. A file that cannot be read gives the warning, and the
    // viewer hides again.
    void ShowFile(const QString &path);

    // Reads strFilename and shows it: what happens each time the viewer is
    // shown or becomes the active window again. False when the file could
    // not be read; the warning has then been shown and the viewer hidden.
    bool Form_Activate();

    void cmdClose_Click();

    // Ctrl+F: shows the find row with the text to find selected.
    void ShowFind();
    // Escape in the find row: hides it and gives the text the focus again.
    void HideFind();
    // F3 (forwards) and Shift+F3: selects the next match of the find text
    // after (or before) the selection, case ignored, going round to the
    // other end when there is none before the end. False when the text does
    // not occur at all; with no find text, the find row opens instead.
    bool FindNext(bool backward = false);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Resize();
    // Searches as the find text is typed: from where the current match starts.
    void FindAsTyped();
    void SetFindTexts();
    // The file's text; false (after the warning) when it cannot be read.
    bool ReadFile(QString &text);

    bool m_loading = false;
    // ShowFile has read the file just before showing the viewer.
    bool m_shownByShowFile = false;
    // The viewer has lost the focus to another window since it last read
    // the file, so becoming active again reads it once more.
    bool m_reloadOnActivation = false;
};
