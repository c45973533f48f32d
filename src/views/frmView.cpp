#include "views/frmView.h"

#include "files/FileProc.h"
#include "files/IsTextFileFns.h"
#include "forms/Factories.h"
#include "forms/Look.h"
#include "forms/Placement.h"
#include "forms/Twips.h"
#include "platform/Services.h"
#include "text/Language.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace forms;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

} // namespace

const QString frmView::HeadNote =
    QStringLiteral("NOTE: This file is too large to display entirely in this textbox.\r\n"
                   "To view the entire contents of the file load it into NotePad,\r\n"
                   "WordPad or some other text editor.\r\n\r\n");
const QString frmView::TailNote =
    QStringLiteral("NOTE: Entire contents of file have not been displayed.\r\n");

namespace {

// Designed client area; the window never gets smaller than the minimum.
constexpr int DesignWidth = 11670;
constexpr int DesignHeight = 6660;
constexpr int MinWidth = 4000;
constexpr int MinHeight = 3000;

constexpr int TextLeft = 160;
constexpr int TextTop = 120;
constexpr int CloseWidth = 2220;
constexpr int CloseHeight = 330;
// The find row, when shown, takes this much height under the text.
constexpr int FindRowHeight = 420;
constexpr int FindLabelWidth = 900;
constexpr int FindFieldWidth = 3300;

// Program texts of the find row.
constexpr int FindLabelText = 693;
constexpr int NotFoundText = 694;
constexpr int WrappedToTopText = 695;
constexpr int WrappedToBottomText = 696;
constexpr int FindFieldName = 697;
constexpr int FindHintText = 698;

// A file longer than this many bytes has more characters than the viewer
// shows whatever its encoding (a character takes at most four bytes), so
// only this much of it is read.
constexpr qint32 ReadLimit = 4 * frmView::TruncateAt;

QString SystemDescription(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Drops a UTF-8 sequence that a cut at the end of bytes left incomplete, so
// that the part read still decodes as UTF-8 when the file does.
void DropIncompleteUtf8Tail(QByteArray &bytes)
{
    qsizetype start = bytes.size();
    int continuation = 0;
    while (continuation < 3 && start > 0 && (quint8(bytes.at(start - 1)) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    if (start == 0)
        return;
    const quint8 lead = quint8(bytes.at(start - 1));
    if (lead < 0xC0)
        return;
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (continuation + 1 < length)
        bytes.truncate(start - 1);
}

} // namespace

frmView::frmView(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmView"));
    setWindowTitle(QStringLiteral("Viewing"));
    setMinimumSize(Twips::ToPixels(MinWidth), Twips::ToPixels(MinHeight));
    resize(Twips::ToPixels(DesignWidth), Twips::ToPixels(DesignHeight));

    txbText1 = Make<QPlainTextEdit>(this, QStringLiteral("txbText1"));
    // Tab moves on to Close, so the keyboard never gets stuck here.
    txbText1->setTabChangesFocus(true);
    txbText1->setReadOnly(true);
    // Read-only, but the caret still moves and selects with the keys.
    txbText1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txbText1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed-width font, so that the tables and underlines of a text file
    // line up as written, in a size at which a line of the help files (at
    // most 77 characters) fits the viewer as Help places it. A line wider
    // than the window wraps at a word boundary (within a word only when one
    // word alone is wider), so that nothing is ever cut at the right edge.
    txbText1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txbText1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    txbText1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetFontName(txbText1, QStringLiteral("Courier New"));
    SetPointSize(txbText1, 8.5);
    Place(txbText1, TextLeft, TextTop, DesignWidth - 320, DesignHeight - 1200);

    cmdClose = MakeButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"));
    SetFontName(cmdClose, QStringLiteral("Tahoma"));
    SetPointSize(cmdClose, 9.75);
    Place(cmdClose, (DesignWidth - CloseWidth) / 2, DesignHeight - 1000, CloseWidth, CloseHeight);
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

    lblFind = MakeLabel(this, QStringLiteral("lblFind"), QString());
    txbFind = Make<QLineEdit>(this, QStringLiteral("txbFind"));
    lblFindStatus = MakeLabel(this, QStringLiteral("lblFindStatus"), QString());
    for (QWidget *w : {static_cast<QWidget *>(lblFind), static_cast<QWidget *>(txbFind),
                       static_cast<QWidget *>(lblFindStatus)}) {
        SetFontName(w, QStringLiteral("Tahoma"));
        SetPointSize(w, 9.75);
        w->hide();
    }
    lblFind->setBuddy(txbFind);
    lblFind->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txbFind->installEventFilter(this);
    connect(txbFind, &QLineEdit::textEdited, this, [this] { FindAsTyped(); });
    connect(txbFind, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    setTabOrder(txbText1, txbFind);
    setTabOrder(txbFind, cmdClose);

    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { ShowFind(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindNext(true); });
}

void frmView::SetFindTexts()
{
    lblFind->setText(PT(FindLabelText));
    txbFind->setAccessibleName(PT(FindFieldName));
    txbFind->setToolTip(PT(FindHintText));
    txbText1->setToolTip(PT(FindHintText));
}

void frmView::ShowFind()
{
    SetFindTexts();
    const bool wasHidden = txbFind->isHidden();
    lblFind->show();
    txbFind->show();
    lblFindStatus->show();
    if (wasHidden) {
        lblFindStatus->clear();
        Form_Resize();
    }
    txbFind->setFocus(Qt::ShortcutFocusReason);
    txbFind->selectAll();
}

void frmView::HideFind()
{
    lblFind->hide();
    txbFind->hide();
    lblFindStatus->hide();
    lblFindStatus->clear();
    Form_Resize();
    txbText1->setFocus(Qt::OtherFocusReason);
}

bool frmView::FindNext(bool backward)
{
    const QString wanted = txbFind->text();
    if (wanted.isEmpty() || txbFind->isHidden()) {
        ShowFind();
        if (wanted.isEmpty())
            return false;
    }
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward
                                                    : QTextDocument::FindFlags();
    QString status;
    bool found = txbText1->find(wanted, flags);
    if (!found) {
        // Round past the end (or the start) to the other end, once.
        const QTextCursor before = txbText1->textCursor();
        txbText1->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
        found = txbText1->find(wanted, flags);
        if (found)
            status = PT(backward ? WrappedToBottomText : WrappedToTopText);
        else
            txbText1->setTextCursor(before);
    }
    lblFindStatus->setText(found ? status : PT(NotFoundText));
    // The match stands in the middle of the text, with its surroundings.
    if (found)
        txbText1->centerCursor();
    return found;
}

void frmView::FindAsTyped()
{
    // Each letter typed searches again from where the current match starts,
    // so the match grows with the text to find instead of jumping on.
    QTextCursor cursor = txbText1->textCursor();
    cursor.setPosition(cursor.selectionStart());
    txbText1->setTextCursor(cursor);
    if (txbFind->text().isEmpty()) {
        lblFindStatus->clear();
        return;
    }
    FindNext();
}

bool frmView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txbFind && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        HideFind();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString frmView::DisplayText(const QString &fileText)
{
    if (fileText.size() < TruncateAt)
        return fileText;
    qsizetype shown = TruncateAt - HeadNote.size() - TailNote.size();
    if (fileText.at(shown - 1).isHighSurrogate() && fileText.at(shown).isLowSurrogate())
        --shown;
    return HeadNote + fileText.left(shown) + QStringLiteral("\r\n\r\n") + TailNote;
}

QString frmView::HelpFilePath(int language)
{
    const QString name = language == Language::intGerman ? QStringLiteral("slpg_help.txt")
                                                         : QStringLiteral("slp_help.txt");
    return Language::ProgramFilePath(Language::ProgramFolderFor(name), name);
}

void frmView::ShowFile(const QString &path)
{
    strFilename = path;
    // Read before showing: a file that cannot be read gives its warning and
    // a hidden viewer never appears.
    if (!Form_Activate())
        return;
    if (!isVisible()) {
        m_shownByShowFile = true;
        show();
    }
    raise();
    activateWindow();
    // The file has just been read: becoming active now reads nothing.
    m_reloadOnActivation = false;
}

bool frmView::Form_Activate()
{
    if (m_loading)
        return false;
    m_loading = true;
    m_reloadOnActivation = false;
    // 1. to 3.
    cmdClose->setText(PT(101));
    SetFindTexts();
    txbText1->clear();
    txbText1->setReadOnly(true);
    Form_Resize();
    // 4., 5.
    QString text;
    const bool read = ReadFile(text);
    if (read) {
        txbText1->setPlainText(DisplayText(text));
        // 6.
        text.clear();
        txbText1->moveCursor(QTextCursor::Start);
        txbText1->viewport()->update();
    }
    m_loading = false;
    if (!read)
        hide();
    return read;
}

bool frmView::ReadFile(QString &text)
{
    text.clear();
    // Only a regular file is opened: opening a FIFO for reading would wait
    // for a writer, and a device may never end.
    const QByteArray native = QFile::encodeName(strFilename);
    struct stat info {};
    int error = 0;
    if (strFilename.isEmpty())
        error = ENOENT;
    else if (::stat(native.constData(), &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;

    QString description = error ? SystemDescription(error) : QString();
    QByteArray bytes;
    if (!error) {
        const bool cut = info.st_size > ReadLimit;
        if (FileProc::ReadBinaryFile(strFilename, bytes, cut ? ReadLimit : 0, description, error)) {
            if (cut)
                DropIncompleteUtf8Tail(bytes);
        }
    }
    if (error) {
        platform::messageBox(this, PT(435),
                             PT(436) + QString::number(error)
                                 + QStringLiteral(".  ") + description,
                             platform::Buttons::Ok, platform::Icon::Exclamation);
        return false;
    }
    text = IsTextFileFns::DecodeText(bytes);
    if (text.isEmpty()) {
        platform::messageBox(this, PT(436), PT(437),
                             platform::Buttons::Ok, platform::Icon::Exclamation);
        return false;
    }
    return true;
}

void frmView::cmdClose_Click()
{
    hide();
}

// The file is read again when the program shows the viewer by other means
// than ShowFile. The reading waits until the window is on screen, since a
// failure hides it again. A window restored by the window system becomes
// active and is read again then.
void frmView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownByShowFile) {
        m_shownByShowFile = false;
        return;
    }
    if (event->spontaneous())
        return;
    txbText1->clear();
    QMetaObject::invokeMethod(
        this, [this] {
            if (isVisible())
                Form_Activate();
        },
        Qt::QueuedConnection);
}

// Coming back to the viewer from another window of the program (the main
// window, say) reads the file again, so it shows from the top with whatever
// the file holds now. Coming back from another program keeps the reading
// position: while that program is active, no window of ours is.
void frmView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || m_loading)
        return;
    if (!isActiveWindow()) {
        if (isVisible() && QApplication::activeWindow())
            m_reloadOnActivation = true;
    } else if (m_reloadOnActivation && isVisible()) {
        Form_Activate();
    }
}

void frmView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmView::Form_Resize()
{
    if (isMinimized())
        return;
    // 1.
    KeepMinimumSize(this, MinWidth, MinHeight);
    // 2., 3. The text fills the window; Close stands centred below it.
    // The design's heights are outer heights. The find row, while it shows,
    // takes its height from the text, between the text and Close.
    const bool finding = txbFind && !txbFind->isHidden();
    const int textWidth = Width(this) - 320;
    Place(txbText1, TextLeft, TextTop, textWidth,
          Height(this) + FrameHeight - 1200 - (finding ? FindRowHeight : 0));
    const int below = Top(txbText1) + Height(txbText1) + 100;
    if (finding) {
        Place(lblFind, TextLeft, below, FindLabelWidth, CloseHeight);
        const int fieldLeft = TextLeft + FindLabelWidth + 60;
        const int fieldWidth = qMin(FindFieldWidth, textWidth / 2);
        Place(txbFind, fieldLeft, below, fieldWidth, CloseHeight);
        const int statusLeft = fieldLeft + fieldWidth + 120;
        Place(lblFindStatus, statusLeft, below,
              qMax(0, TextLeft + textWidth - statusLeft), CloseHeight);
    }
    Place(cmdClose, (Width(this) - CloseWidth) / 2, below + (finding ? FindRowHeight : 0),
          CloseWidth, CloseHeight);
}
