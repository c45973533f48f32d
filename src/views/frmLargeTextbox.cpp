#include "views/frmLargeTextbox.h"

#include "forms/Factories.h"
#include "forms/Look.h"
#include "forms/Placement.h"
#include "forms/TextEdits.h"
#include "forms/Twips.h"
#include "platform/Services.h"
#include "text/Language.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

using namespace forms;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

constexpr quint32 BackColour = 0x00FF8080; // RGB(128, 128, 255)

// The window never gets smaller than this.
constexpr int MinWidth = 9000;
constexpr int MinHeight = 4000;

// Placed over the main window: this far below its top and this much lower.
constexpr int OffsetBelowMainWindow = 1400;
constexpr int HeightLessThanMainWindow = 1600;

// Save and Close.
constexpr int ButtonWidth = 1700;
constexpr int ButtonHeight = 375;

// Copy button widths: German captions are longer.
constexpr int CopyAllWidth = 2500;
constexpr int CopyAllWidthGerman = 3500;
constexpr int CopySelectionWidth = 3750;
constexpr int CopySelectionWidthGerman = 5000;

} // namespace

frmLargeTextbox::frmLargeTextbox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLargeTextbox"));
    setWindowTitle(PT(434));
    setModal(true);
    setSizeGripEnabled(false);
    SetBackColor(this, BackColour);
    QFont designFont(QStringLiteral("Arial"));
    designFont.setPointSizeF(9.75);
    setFont(designFont);
    setMinimumSize(Twips::ToPixels(MinWidth), Twips::ToPixels(MinHeight));
    resize(Twips::ToPixels(11000), Twips::ToPixels(6000));

    txbText = Make<QPlainTextEdit>(this, QStringLiteral("txbText"));
    // Tab moves on to the buttons, so the keyboard never gets stuck here.
    txbText->setTabChangesFocus(true);
    txbText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txbText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetFontName(txbText, QStringLiteral("Courier New"));
    SetPointSize(txbText, 9);
    SetFieldColor(txbText, White);
    Place(txbText, 105, 120, 10500, 4750);

    cmdCopyToClipboard = MakeButton(this, QStringLiteral("cmdCopyToClipboard"), PT(175));
    Place(cmdCopyToClipboard, 105, 4970, CopyAllWidth, ButtonHeight);
    cmdSave = MakeButton(this, QStringLiteral("cmdSave"), PT(95));
    Place(cmdSave, 4500, 4970, ButtonWidth, ButtonHeight);
    cmdCancel = MakeButton(this, QStringLiteral("cmdCancel"), PT(184));
    Place(cmdCancel, 8905, 4970, ButtonWidth, ButtonHeight);

    // The copy button follows the selection: at once for selections made
    // with the keyboard, and once a mouse button is released over the text,
    // after the text box has dealt with the release (a click into a
    // selection clears it only then).
    connect(txbText, &QPlainTextEdit::selectionChanged, this, [this] { UpdateCopyButton(); });
    txbText->viewport()->installEventFilter(this);

    connect(cmdCopyToClipboard, &QPushButton::clicked, this, [this] { cmdCopyToClipboard_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmLargeTextbox::ShowFor(QWidget *mainWindow, QPlainTextEdit *mainText)
{
    m_mainText = mainText;
    Form_Activate(mainWindow);
    exec();
}

// Every showing starts from the main window's text as it is now, so an edit
// that was closed without Save never comes back.
void frmLargeTextbox::Form_Activate(QWidget *mainWindow)
{
    // 1. Over the main window (position of its frame, size of its client area).
    if (mainWindow) {
        move(mainWindow->pos() + QPoint(0, Twips::ToPixels(OffsetBelowMainWindow)));
        resize(Twips::ToPixels(Width(mainWindow)),
               Twips::ToPixels(Height(mainWindow) - HeightLessThanMainWindow));
    }
    // 2. The text box starts where the main window's does.
    if (m_mainText) {
        Place(txbText, Left(m_mainText), Top(txbText), Width(m_mainText),
              Height(this) - Height(cmdSave) - 900);
    }
    // 3., 4.
    // The exact text: toPlainText would turn no-break spaces into spaces.
    txbText->setPlainText(m_mainText ? PlainText(m_mainText) : QString());
    txbText->moveCursor(QTextCursor::Start);
    txbText->setReadOnly(m_mainText && m_mainText->isReadOnly());
    // 5., 6.
    UpdateCopyButton();
    Form_Resize();
}

void frmLargeTextbox::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmLargeTextbox::Form_Resize()
{
    if (isMinimized())
        return;
    // 1.
    KeepMinimumSize(this, MinWidth, MinHeight);
    // 2. The text box fills the window above the row of buttons.
    // The design's heights are outer heights.
    Place(txbText, Left(txbText), Top(txbText), Width(this) - 500,
          Height(this) + FrameHeight - 1250);
    // 3. to 6.
    PlaceButtons();
}

// The row of buttons under the text box: copy at its left edge, Close at its
// right edge, Save centred in the gap between them.
void frmLargeTextbox::PlaceButtons()
{
    const int top = Top(txbText) + Height(txbText) + 100;
    Place(cmdCopyToClipboard, Left(txbText), top, Width(cmdCopyToClipboard), ButtonHeight);
    const int cancelLeft = Left(txbText) + Width(txbText) - ButtonWidth;
    Place(cmdCancel, cancelLeft, top, ButtonWidth, ButtonHeight);
    const int saveLeft =
        (Left(cmdCopyToClipboard) + Width(cmdCopyToClipboard) + cancelLeft - ButtonWidth) / 2;
    Place(cmdSave, saveLeft, top, ButtonWidth, ButtonHeight);
}

// The copy button grows with its caption; Save is centred again at once, so
// that the wider button never runs into it (in German at the smallest width
// it would otherwise overlap Save by 700 twips).
void frmLargeTextbox::UpdateCopyButton()
{
    const bool selected = txbText->textCursor().hasSelection();
    const bool german = Language::intLanguage == Language::intGerman;
    cmdCopyToClipboard->setText(PT(selected ? 176 : 175));
    const int width = selected ? (german ? CopySelectionWidthGerman : CopySelectionWidth)
                               : (german ? CopyAllWidthGerman : CopyAllWidth);
    SetWidth(cmdCopyToClipboard, width);
    PlaceButtons();
}

void frmLargeTextbox::cmdCopyToClipboard_Click()
{
    platform::ClipboardService *clipboard = platform::services().clipboard;
    clipboard->clear();
    QTextCursor cursor = txbText->textCursor();
    // Exactly the text shown, no-break spaces and all, with "\n" line breaks.
    clipboard->setText(cursor.hasSelection() ? SelectedPlainText(cursor) : PlainText(txbText));
    // The caret stays where the selection began.
    cursor.setPosition(cursor.selectionStart());
    txbText->setTextCursor(cursor);
    UpdateCopyButton();
    cmdSave->setFocus();
}

void frmLargeTextbox::cmdSave_Click()
{
    // An edit of the main window's text, which Ctrl+Z there takes back.
    if (m_mainText)
        ReplaceText(m_mainText, PlainText(txbText));
    hide();
}

void frmLargeTextbox::cmdCancel_Click()
{
    hide();
}

// Closing from the frame is Close: hidden, kept, nothing written back.
void frmLargeTextbox::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

bool frmLargeTextbox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txbText->viewport() && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, [this] { UpdateCopyButton(); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}
