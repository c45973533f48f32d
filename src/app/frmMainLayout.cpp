#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "files/NumberedLock.h"
#include "forms/Factories.h"
#include "forms/Look.h"
#include "forms/Placement.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <initializer_list>

using namespace forms;
using namespace frmMainDesign;

frmMain::frmMain(QWidget *parent)
    : QWidget(parent)
{
    BuildControls();
    ConnectControls();
    SetTabOrder();
}

frmMain::~frmMain() = default;

// The controls as designed; start-up gives them their texts, fonts and colours.
void frmMain::BuildControls()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Sealpost"));
    SetClientSize(this, FormWidth, FormHeight);
    SetBackColor(this, BackColour);

    QFont designFont = font();
    designFont.setPointSizeF(9.75);
    setFont(designFont);

    // Mode options and language list.
    optEncrypt = MakeOption(this, QStringLiteral("optEncrypt"),
                            QStringLiteral("Encrypt message to be sent"));
    Place(optEncrypt, 105, 80, 3900, 330);
    optDecrypt = MakeOption(this, QStringLiteral("optDecrypt"),
                            QStringLiteral("Empfangene Nachricht dekodieren"));
    Place(optDecrypt, 4000, 80, 4400, 330);
    lblLanguage = MakeLabel(this, QStringLiteral("lblLanguage"), QStringLiteral("Language:"));
    Place(lblLanguage, 8400, 100, 1065, 330);
    cboLanguage = Make<QComboBox>(this, QStringLiteral("cboLanguage"));
    Place(cboLanguage, 9555, 75, 1275, 315);

    // The message.
    txbText = Make<QPlainTextEdit>(this, QStringLiteral("txbText"));
    txbText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txbText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control, so the keyboard never gets stuck in
    // the message.
    txbText->setTabChangesFocus(true);
    Place(txbText, 105, 460, 10725, 1800);

    // Text-box buttons.
    Frame4 = MakeFrame(this, QStringLiteral("Frame4"));
    Place(Frame4, 120, 2280, 10725, 645);
    cmdLoadSaveTextbox[0] = MakeButton(Frame4, Indexed("cmdLoadSaveTextbox", 0),
                                       QStringLiteral("Load file into textbox"));
    Place(cmdLoadSaveTextbox[0], 120, 220, 3090, 330);
    cmdEnlargeTextbox = MakeButton(Frame4, QStringLiteral("cmdEnlargeTextbox"),
                                   QStringLiteral("Enlarge textbox"));
    Place(cmdEnlargeTextbox, 3400, 220, 2625, 330);
    cmdLoadSaveTextbox[1] = MakeButton(Frame4, Indexed("cmdLoadSaveTextbox", 1),
                                       QStringLiteral("Save textbox to file"));
    Place(cmdLoadSaveTextbox[1], 6200, 220, 3000, 330);
    cmdClearTextbox = MakeButton(Frame4, QStringLiteral("cmdClearTextbox"), QStringLiteral("Clear"));
    Place(cmdClearTextbox, 9360, 220, 1260, 330);

    // Size labels.
    lblTextbox = MakeLabel(this, QStringLiteral("lblTextbox"),
                           QStringLiteral("Textbox has 342,000 characters."));
    Place(lblTextbox, 120, 3000, 3390, 330);
    lblClipboard = MakeLabel(this, QStringLiteral("lblClipboard"),
                             QStringLiteral("Clipboard has 232,000 bytes."));
    Place(lblClipboard, 6960, 2985, 3780, 330);

    // Key row.
    Frame5 = MakeFrame(this, QStringLiteral("Frame5"));
    Place(Frame5, 120, 3250, 10695, 700);
    cmdQuickKey = MakeButton(Frame5, QStringLiteral("cmdQuickKey"), QStringLiteral("Key"));
    Place(cmdQuickKey, 120, 250, 1485, 330);
    txbQuickKey = MakeReadOnlyField(Frame5, QStringLiteral("txbQuickKey"));
    Place(txbQuickKey, 1680, 230, 7305, 330);
    cmdHideShowQuickKey = MakeButton(Frame5, QStringLiteral("cmdHideShowQuickKey"),
                                     QStringLiteral("Hide"));
    Place(cmdHideShowQuickKey, 9435, 160, 1170, 220);
    cmdClearQuickKey = MakeButton(Frame5, QStringLiteral("cmdClearQuickKey"), QStringLiteral("Clear"));
    Place(cmdClearQuickKey, 9435, 420, 1170, 220);
    lblNoKeySpecified = MakeLabel(Frame5, QStringLiteral("lblNoKeySpecified"),
                                  QStringLiteral("No key specified"));
    Place(lblNoKeySpecified, 9085, 280, 1530, 330);

    // Upper file row.
    Frame0 = MakeFrame(this, QStringLiteral("Frame0"));
    Place(Frame0, 120, 4080, 10695, 705);
    cmdSpecifyFile[0] = MakeButton(Frame0, Indexed("cmdSpecifyFile", 0),
                                   QStringLiteral("File to append"));
    Place(cmdSpecifyFile[0], 120, 240, 2665, 330);
    txbFile[0] = MakeReadOnlyField(Frame0, Indexed("txbFile", 0));
    Place(txbFile[0], 2860, 220, 6725, 360);
    cmdClearFile[0] = MakeButton(Frame0, Indexed("cmdClearFile", 0), QStringLiteral("Clear"));
    Place(cmdClearFile[0], 9720, 240, 885, 330);

    // Lower file row.
    Frame1 = MakeFrame(this, QStringLiteral("Frame1"));
    Place(Frame1, 120, 4920, 10695, 705);
    cmdSpecifyFile[1] = MakeButton(Frame1, Indexed("cmdSpecifyFile", 1),
                                   QStringLiteral("Output file (ciphertext)"));
    Place(cmdSpecifyFile[1], 120, 240, 2665, 330);
    lblAppendedFile = MakeLabel(Frame1, QStringLiteral("lblAppendedFile"),
                                QStringLiteral("Appended file:"));
    Place(lblAppendedFile, 120, 240, 2665, 330);
    txbFile[1] = MakeReadOnlyField(Frame1, Indexed("txbFile", 1));
    Place(txbFile[1], 2870, 240, 6725, 360);
    cmdClearFile[1] = MakeButton(Frame1, Indexed("cmdClearFile", 1), QStringLiteral("Clear"));
    Place(cmdClearFile[1], 9720, 260, 885, 330);

    // Command row.
    Frame2 = MakeFrame(this, QStringLiteral("Frame2"));
    Place(Frame2, 120, 5760, 10725, 1080);
    cmdEncryptMessage = MakeButton(Frame2, QStringLiteral("cmdEncryptMessage"),
                                   QStringLiteral("Encrypt message and save to output file"));
    Place(cmdEncryptMessage, 120, 210, 5685, 360);
    cmdDecryptMessage = MakeButton(Frame2, QStringLiteral("cmdDecryptMessage"),
                                   QStringLiteral("Read message from input file and decrypt"));
    Place(cmdDecryptMessage, 120, 600, 5685, 360);
    cmdViewCiphertext = MakeButton(Frame2, QStringLiteral("cmdViewCiphertext"),
                                   QStringLiteral("View plaintext/ciphertext randomness"));
    Place(cmdViewCiphertext, 5880, 240, 4770, 330);
    cmdGivePage = MakeButton(Frame2, QStringLiteral("cmdGivePage"),
                             QStringLiteral("Page for your correspondent"));
    Place(cmdGivePage, 5880, 600, 2635, 360);
    cmdHelp = MakeButton(Frame2, QStringLiteral("cmdHelp"), QStringLiteral("Help"));
    Place(cmdHelp, 8590, 600, 990, 360);
    cmdQuit = MakeButton(Frame2, QStringLiteral("cmdQuit"), QStringLiteral("Quit"));
    Place(cmdQuit, 9660, 600, 990, 360);

    // The maker's label.
    lblTarrowSystems = MakeLabel(this, QStringLiteral("lblTarrowSystems"),
                                 QStringLiteral("Tarrow Systems"));
    lblTarrowSystems->setAlignment(Qt::AlignCenter);
    // A link: reached with Tab, opened with Enter or Space, its focus shown.
    lblTarrowSystems->setFocusPolicy(Qt::StrongFocus);
    lblTarrowSystems->setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted; }"));
    Place(lblTarrowSystems, 5640, 7000, 2010, 360);

    // Text fields are white; everything else shows the window's colour.
    for (QWidget *field : std::initializer_list<QWidget *>{txbText, txbQuickKey, txbFile[0], txbFile[1]})
        SetFieldColor(field, White);

    Clock = new QTimer(this);
    Clock->setObjectName(QStringLiteral("Clock"));
    Clock->setInterval(1000);
}

// Every control's event goes to the handler named after the control.
void frmMain::ConnectControls()
{
    connect(optEncrypt, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            optEncrypt_Click();
    });
    connect(optDecrypt, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            optDecrypt_Click();
    });
    // A change made by the program, and every choice the user makes, the
    // language already shown included (it changes no index but moves the
    // focus).
    connect(cboLanguage, &QComboBox::currentIndexChanged, this, [this] { cboLanguage_Click(); });
    connect(cboLanguage, &QComboBox::activated, this, [this] { cboLanguage_Click(); });
    connect(cmdEncryptMessage, &QPushButton::clicked, this, [this] { cmdEncryptMessage_Click(); });
    connect(cmdDecryptMessage, &QPushButton::clicked, this, [this] { cmdDecryptMessage_Click(); });
    connect(cmdQuickKey, &QPushButton::clicked, this, [this] { cmdQuickKey_Click(); });
    connect(cmdClearQuickKey, &QPushButton::clicked, this, [this] { cmdClearQuickKey_Click(); });
    connect(cmdHideShowQuickKey, &QPushButton::clicked, this,
            [this] { cmdHideShowQuickKey_Click(); });
    connect(Clock, &QTimer::timeout, this, [this] { Clock_Timer(); });
    connect(txbText, &QPlainTextEdit::textChanged, this, [this] { txbText_Change(); });
    connect(cmdClearTextbox, &QPushButton::clicked, this, [this] { cmdClearTextbox_Click(); });
    connect(cmdEnlargeTextbox, &QPushButton::clicked, this, [this] { cmdEnlargeTextbox_Click(); });
    connect(cmdViewCiphertext, &QPushButton::clicked, this, [this] { cmdViewCiphertext_Click(); });
    connect(cmdGivePage, &QPushButton::clicked, this, [this] { cmdGivePage_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdQuit, &QPushButton::clicked, this, [this] { cmdQuit_Click(); });
    connect(txbFile[0], &QLineEdit::textChanged, this, [this] { UpdateWindowTitle(); });
    for (int index = 0; index < 2; ++index) {
        connect(cmdLoadSaveTextbox[index], &QPushButton::clicked, this,
                [this, index] { cmdLoadSaveTextbox_Click(index); });
        connect(cmdSpecifyFile[index], &QPushButton::clicked, this,
                [this, index] { cmdSpecifyFile_Click(index); });
        connect(cmdClearFile[index], &QPushButton::clicked, this,
                [this, index] { cmdClearFile_Click(index); });
    }
    // The key and file fields are read-only and the clipboard and maker's
    // labels are labels; a click on one of them is a command of its own.
    for (QWidget *field :
         std::initializer_list<QWidget *>{txbQuickKey, txbFile[0], txbFile[1], lblClipboard,
                                          lblTarrowSystems})
        field->installEventFilter(this);
    // F1 asks for help wherever the focus is in the window.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { cmdHelp_KeyUp(Qt::Key_F1); });
    // Pasting in decrypt mode, where nothing in the window takes text, is
    // pasting a received message. A field that takes text keeps its own
    // paste: the shortcut does not fire there.
    auto *paste = new QShortcut(QKeySequence::Paste, this);
    paste->setContext(Qt::WindowShortcut);
    connect(paste, &QShortcut::activated, this, [this] { PasteOnReceivedRow(); });
    lblTarrowSystems->setCursor(Qt::PointingHandCursor);
    // Files dropped on a file row or on the text box.
    for (QWidget *target : std::initializer_list<QWidget *>{
             Frame0, txbFile[0], cmdSpecifyFile[0], Frame1, txbFile[1], cmdSpecifyFile[1],
             txbText->viewport()}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

namespace {

// The one local file a drag carries; empty for anything else (text, links,
// several files).
QString DraggedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return QString();
    const QUrl url = mime->urls().constFirst();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

// Where a dropped file goes: 0 and 1 the file rows, 2 the text box, -1 none.
int frmMain::DropTarget(const QObject *watched) const
{
    if (watched == Frame0 || watched == txbFile[0] || watched == cmdSpecifyFile[0])
        return 0;
    if (watched == Frame1 || watched == txbFile[1] || watched == cmdSpecifyFile[1])
        return 1;
    // The text box takes a file only where the load button would.
    if (watched == txbText->viewport())
        return txbText->isReadOnly() ? -1 : 2;
    return -1;
}

bool frmMain::HandleDrop(QObject *watched, QEvent *event)
{
    const int target = DropTarget(watched);
    if (target < 0 || WindowFrozen())
        return false;
    auto *drag = static_cast<QDropEvent *>(event);
    // The output file dragged out of its own row and let go there again.
    if (drag->source() == txbFile[1] || drag->source() == cmdSpecifyFile[1])
        return false;
    const QMimeData *mime = drag->mimeData();
    const QString path = DraggedFile(mime);
    // Text (a message copied out of a mail) is taken by the received-message
    // row alone; a drag that carries files is never taken as text.
    const bool receivedText = path.isEmpty() && target == 0 && !blnEncrypt && mime
        && mime->hasText() && !mime->hasUrls();
    if (path.isEmpty() && !receivedText)
        return false;
    drag->acceptProposedAction();
    if (event->type() != QEvent::Drop)
        return true;
    if (receivedText) {
        // The drop ends first, so that the program the text came from is
        // not held up by the question and the decryption.
        QMetaObject::invokeMethod(this, [this, text = mime->text()] { TextDropped(text); },
                                  Qt::QueuedConnection);
    } else if (target == 2) {
        LoadTextFile(path);
    } else {
        FileDropped(target, path);
    }
    return true;
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (HandleDrop(watched, event))
            return true;
        break;
    default:
        break;
    }
    if (HandleDragOut(watched, event))
        return true;
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == txbQuickKey)
            txbQuickKey_Click();
        else if (watched == txbFile[0])
            txbFile_Click(0);
        else if (watched == txbFile[1])
            txbFile_Click(1);
        else if (watched == lblClipboard)
            lblClipboard_Click();
        else if (watched == lblTarrowSystems)
            lblTarrowSystems_Click();
    } else if (event->type() == QEvent::KeyPress && watched == lblTarrowSystems) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            lblTarrowSystems_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
