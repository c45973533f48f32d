#include "app/frmMain.h"

#include "app/TS_common.h"
#include "platform/Twips.h"
#include "engine/RandomnessReport.h"
#include "engine/WorkFolder.h"
#include "files/folder.h"
#include "platform/Services.h"
#include "text/Language.h"
#include "util/Random.h"
#include "views/frmRandomnessGraphic.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTimer>

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

// Designed colours (&H00BBGGRR).
constexpr quint32 BackColour = 0x00FF8080;  // RGB(128, 128, 255)
constexpr quint32 Black = 0x00000000;
constexpr quint32 Yellow = 0x0000FFFF;
constexpr quint32 Blue = 0x00FF0000;
constexpr quint32 Red = 0x000000FF;

// Designed client area.
constexpr int FormWidth = 10965;
constexpr int FormHeight = 7500;

// Places a control at a position given in twips, relative to its parent.
// Edges are converted rather than sizes, so that controls that meet in the
// design still meet on screen.
void Place(QWidget *widget, int left, int top, int width, int height)
{
    const int x = Twips::ToPixels(left);
    const int y = Twips::ToPixels(top);
    widget->setGeometry(x, y, Twips::ToPixels(left + width) - x, Twips::ToPixels(top + height) - y);
}

int Left(const QWidget *w) { return Twips::FromPixels(w->x()); }
int Top(const QWidget *w) { return Twips::FromPixels(w->y()); }
int Width(const QWidget *w) { return Twips::FromPixels(w->width()); }
int Height(const QWidget *w) { return Twips::FromPixels(w->height()); }

void SetBackColor(QWidget *widget, quint32 colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, TS_common::ColorFromValue(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Text colour of one control; the disabled look stays the style's.
void SetForeColor(QWidget *widget, quint32 colour, QPalette::ColorRole role = QPalette::WindowText)
{
    QPalette palette = widget->palette();
    const QColor color = TS_common::ColorFromValue(colour);
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
    widget->setPalette(palette);
}

void SetBold(QWidget *widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

void SetPointSize(QWidget *widget, double points)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    widget->setFont(font);
}

template <typename T>
T *Make(QWidget *parent, const QString &name)
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

QString Indexed(const char *name, int index)
{
    return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
}

QPushButton *MakeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = Make<QPushButton>(parent, name);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &caption)
{
    auto *label = Make<QLabel>(parent, name);
    label->setText(caption);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit *MakeField(QWidget *parent, const QString &name)
{
    auto *field = Make<QLineEdit>(parent, name);
    field->setReadOnly(true);
    return field;
}

QGroupBox *MakeFrame(QWidget *parent, const QString &name)
{
    auto *frame = Make<QGroupBox>(parent, name);
    frame->setTitle(QString());
    frame->setFlat(false);
    return frame;
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QWidget(parent)
{
    BuildControls();
}

frmMain::~frmMain() = default;

// The controls as designed; start-up gives them their texts, fonts and colours.
void frmMain::BuildControls()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Sealpost"));
    setFixedSize(Twips::ToPixels(FormWidth), Twips::ToPixels(FormHeight));
    SetBackColor(this, BackColour);

    QFont designFont = font();
    designFont.setPointSizeF(9.75);
    setFont(designFont);

    // Mode options and language list.
    optEncrypt = Make<QRadioButton>(this, QStringLiteral("optEncrypt"));
    optEncrypt->setText(QStringLiteral("Encrypt message to be sent"));
    Place(optEncrypt, 105, 80, 3900, 330);
    optDecrypt = Make<QRadioButton>(this, QStringLiteral("optDecrypt"));
    optDecrypt->setText(QStringLiteral("Empfangene Nachricht dekodieren"));
    Place(optDecrypt, 4000, 80, 4400, 330);
    lblLanguage = MakeLabel(this, QStringLiteral("lblLanguage"), QStringLiteral("Language:"));
    Place(lblLanguage, 8400, 100, 1065, 330);
    cboLanguage = Make<QComboBox>(this, QStringLiteral("cboLanguage"));
    Place(cboLanguage, 9555, 75, 1275, 315);

    // The message.
    txbText = Make<QPlainTextEdit>(this, QStringLiteral("txbText"));
    txbText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txbText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    txbQuickKey = MakeField(Frame5, QStringLiteral("txbQuickKey"));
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
    txbFile[0] = MakeField(Frame0, Indexed("txbFile", 0));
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
    txbFile[1] = MakeField(Frame1, Indexed("txbFile", 1));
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
    cmdHelp = MakeButton(Frame2, QStringLiteral("cmdHelp"), QStringLiteral("Help"));
    Place(cmdHelp, 8590, 600, 990, 360);
    cmdQuit = MakeButton(Frame2, QStringLiteral("cmdQuit"), QStringLiteral("Quit"));
    Place(cmdQuit, 9660, 600, 990, 360);

    // The maker's label.
    lblTarrowSystems = MakeLabel(this, QStringLiteral("lblTarrowSystems"),
                                 QStringLiteral("Tarrow Systems"));
    lblTarrowSystems->setAlignment(Qt::AlignCenter);
    Place(lblTarrowSystems, 5640, 7000, 2010, 360);

    // Text fields are white; everything else shows the window's colour.
    for (QWidget *field : {static_cast<QWidget *>(txbText), static_cast<QWidget *>(txbQuickKey),
                           static_cast<QWidget *>(txbFile[0]), static_cast<QWidget *>(txbFile[1])}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, Qt::white);
        field->setPalette(palette);
    }

    Clock = new QTimer(this);
    Clock->setObjectName(QStringLiteral("Clock"));
    Clock->setInterval(1000);

    connect(optEncrypt, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            optEncrypt_Click();
    });
    connect(optDecrypt, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            optDecrypt_Click();
    });
    connect(cboLanguage, &QComboBox::currentIndexChanged, this, [this] { cboLanguage_Click(); });
    connect(cmdClearQuickKey, &QPushButton::clicked, this, [this] { cmdClearQuickKey_Click(); });
    connect(cmdHideShowQuickKey, &QPushButton::clicked, this,
            [this] { cmdHideShowQuickKey_Click(); });
    connect(Clock, &QTimer::timeout, this, [this] { Clock_Timer(); });
    for (int index = 0; index < 2; ++index)
        connect(cmdSpecifyFile[index], &QPushButton::clicked, this,
                [this, index] { cmdSpecifyFile_Click(index); });
}

bool frmMain::Form_Load()
{
    // 1.
    blnStartupCompleted = false;
    // 2.
    move(0, 0);
    // 3.
    strProgramTextFile = Tag.toLower() + QStringLiteral(".dat");
    // 4. A failure has been shown to the user; the caller ends the program.
    if (!Language::LoadProgramText(strProgramTextFile))
        return false;
    // 5. The product name is taken in English, so that the settings key is
    // the same whatever language is chosen later.
    {
        const int language = Language::intLanguage;
        Language::intLanguage = 0;
        const QString productName = PT(310);
        Language::intLanguage = language;
        Language::RecordProgramIdentity(Tag, productName);
    }
    // 6.
    InitializeMainWindow();
    // 7. The designed outer height of 8070 twips is the 7500-twip client area
    // plus the title bar, which the window system adds.
    setFixedSize(Twips::ToPixels(FormWidth), Twips::ToPixels(FormHeight));
    // 8. Right-aligned, its right edge 400 twips inside the window's.
    Place(lblClipboard, Width(this) - Width(lblClipboard) - 400, Top(lblClipboard),
          Width(lblClipboard), Height(lblClipboard));
    lblClipboard->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // 9. Asks nothing while start-up is running.
    cmdClearQuickKey_Click();
    // 10., 11.
    TS_common::SetControlsFontName(this, QStringLiteral("Arial"), true, true);
    {
        QFont keyFont = txbQuickKey->font();
        keyFont.setFamilies({QStringLiteral("Courier New")});
        txbQuickKey->setFont(keyFont);
    }
    // 12., 13.
    TS_common::SetControlsForeColor(this, Black);
    SetForeColor(optEncrypt, Yellow);
    SetForeColor(optDecrypt, Yellow);
    SetForeColor(lblTarrowSystems, Blue);
    // 14. Only German is kept; any other saved language opens in English.
    Language::intLanguage = Language::GetSavedLanguage();
    if (Language::intLanguage != 1)
        Language::intLanguage = 0;
    // 15.
    SetLanguageDependentProgramText();
    // 16.
    Language::intPreviousLanguage = Language::intLanguage;
    cboLanguage->setCurrentIndex(Language::intLanguage);
    Language::SaveLanguage();
    // 17.
    Frame1->setVisible(optEncrypt->isChecked());
    // 18.
    UpdateKeyControls();
    // 19.
    show();
    // 20.
    Clock->start();
    // 21.
    SetTheFocus();
    // 22.
    blnStartupCompleted = true;
    return true;
}

void frmMain::InitializeMainWindow()
{
    // 1. The randomness report lives hidden until it is asked for.
    if (!m_randomnessReport)
        m_randomnessReport = new frmRandomnessGraphic(this);
    m_randomnessReport->Form_load(this);
    // 2., 3.
    ClearRM();
    blnViewRandomnessEnabled = false;
    // 4. The label stands in place of the lower file button in decrypt mode.
    Place(lblAppendedFile, Left(cmdSpecifyFile[1]), Top(cmdSpecifyFile[1]) + 50,
          Width(lblAppendedFile), Height(lblAppendedFile));
    lblAppendedFile->setVisible(false);
    SetBackColor(lblAppendedFile, BackColour);
    // 5.
    EncDecMsg2::SetSizeLimits();
    // 6. No language chosen yet.
    Language::intLanguage = -1;
    // 7. Selecting the option runs the mode switch as a click would.
    optEncrypt->setChecked(true);
    // 8.
    lblTextbox->clear();
    lblClipboard->clear();
    txbText->clear();
    txbQuickKey->clear();
    strQuickKey.clear();
    // 9. Key dialog (created here, bounds 16 and 64) once the key entry dialog exists.
    // 10.
    Rnd::RandomizeFromClock();
    // 11. The no-key label stands to the right of the key field.
    const int left = Left(txbQuickKey) + Width(txbQuickKey) + 100;
    const int width = Left(Frame5) + Width(Frame5) - left - 200;
    Place(lblNoKeySpecified, left, Top(txbQuickKey) + 50, width, Height(lblNoKeySpecified));
    lblNoKeySpecified->setVisible(false);
}

void frmMain::SetLanguageDependentProgramText()
{
    // 1., 2.
    FillLanguageList();
    SetButtonFontSizes();
    // 3.
    lblLanguage->setText(PT(187));
    txbQuickKey->setToolTip(PT(90));
    optEncrypt->setText(PT(1));
    optDecrypt->setText(PT(2));
    cmdClearTextbox->setText(PT(6));
    cmdViewCiphertext->setText(PT(7));
    cmdLoadSaveTextbox[0]->setText(PT(8));
    cmdLoadSaveTextbox[1]->setText(PT(9));
    cmdEnlargeTextbox->setText(PT(10));
    // 4.
    UpdateTextboxLabel();
    UpdateClipboardLabel();
    // 5.
    strSpecifyFileCaption[0] = PT(14);
    strSpecifyFileCaption[1] = PT(16);
    strSpecifyFileCaption[2] = PT(15);
    strSpecifyFileCaption[3] = PT(17);
    lblAppendedFile->setText(PT(17));
    // 6.
    if (!blnStartupCompleted || optEncrypt->isChecked()) {
        cmdSpecifyFile[0]->setText(strSpecifyFileCaption[0]);
        cmdSpecifyFile[1]->setText(strSpecifyFileCaption[2]);
    } else {
        cmdSpecifyFile[0]->setText(strSpecifyFileCaption[1]);
        cmdSpecifyFile[1]->setText(strSpecifyFileCaption[3]);
    }
    // 7.
    cmdClearFile[0]->setText(PT(6));
    cmdClearFile[1]->setText(PT(6));
    cmdClearQuickKey->setText(PT(6));
    cmdQuickKey->setText(PT(110));
    // 8. The caption is the key's hidden or shown state; carry it over.
    const QString hideShow = cmdHideShowQuickKey->text();
    const bool hidden = hideShow == QLatin1String("Show") || hideShow == QLatin1String("Zeigen");
    cmdHideShowQuickKey->setText(PT(hidden ? 380 : 379));
    // 9.
    cmdEncryptMessage->setText(PT(24));
    cmdDecryptMessage->setText(PT(25));
    cmdHelp->setText(PT(28));
    cmdQuit->setText(PT(36));
    // 10.
    update();
    // 11. Captions of the key dialog (97, 98, 184) and of the large text box
    // (175, 95, 184) are set here once those windows exist. Message boxes
    // label their buttons in the same words.
    platform::setButtonCaptions({QStringLiteral("OK"), PT(184), PT(97), PT(98)});
    // 12.
    lblNoKeySpecified->setText(PT(382));
}

void frmMain::FillLanguageList()
{
    if (cboLanguage->count() != 2) {
        cboLanguage->clear();
        cboLanguage->addItem(PT(200), 0);
        cboLanguage->addItem(PT(201), 1);
    } else {
        cboLanguage->setItemText(0, PT(200));
        cboLanguage->setItemData(0, 0);
        cboLanguage->setItemText(1, PT(201));
        cboLanguage->setItemData(1, 1);
    }
    cboLanguage->setCurrentIndex(Language::intLanguage);
}

void frmMain::SetButtonFontSizes()
{
    for (QWidget *control : TS_common::Controls(this))
        if (TS_common::KindOf(control) == TS_common::ControlKind::Button)
            SetPointSize(control, 10);
    for (QWidget *button : {cmdEncryptMessage, cmdDecryptMessage, cmdQuickKey, cmdHelp, cmdQuit})
        SetPointSize(button, 10);
    SetPointSize(cmdHideShowQuickKey, 8);
    SetPointSize(cmdClearQuickKey, 8);
}

void frmMain::ClearRM()
{
    EncDecMsg2::dblRandomnessMeasure[0] = -1;
    EncDecMsg2::dblRandomnessMeasure[1] = -1;
}

void frmMain::cboLanguage_Click()
{
    // Start-up's own selections are ignored.
    if (!blnStartupCompleted)
        return;
    const int selected = cboLanguage->currentIndex();
    if (selected < 0)
        return;
    Language::intLanguage = cboLanguage->itemData(selected).toInt();
    if (Language::intLanguage != Language::intPreviousLanguage) {
        SetLanguageDependentProgramText();
        Language::intPreviousLanguage = Language::intLanguage;
        cboLanguage->setCurrentIndex(Language::intLanguage);
        Language::SaveLanguage();
    }
    SetTheFocus();
}

bool frmMain::RunInProgress() const
{
    return txbQuickKey->palette().color(QPalette::Active, QPalette::Text)
        == TS_common::ColorFromValue(Red);
}

void frmMain::optEncrypt_Click()
{
    if (RunInProgress())
        return;
    cmdLoadSaveTextbox[0]->setEnabled(true);
    SetBold(optEncrypt, true);
    SetBold(optDecrypt, false);
    blnEncrypt = true;
    txbText->setReadOnly(false);
    // Keep the decrypt-mode file texts; show the encrypt-mode ones.
    strFileBoxText[1] = txbFile[0]->text();
    strFileBoxText[3] = txbFile[1]->text();
    txbFile[0]->setText(strFileBoxText[0]);
    txbFile[1]->setText(strFileBoxText[2]);
    Frame1->setVisible(true);
    cmdSpecifyFile[0]->setText(strSpecifyFileCaption[0]);
    cmdSpecifyFile[0]->setEnabled(true);
    txbFile[0]->setEnabled(true);
    cmdViewCiphertext->setEnabled(blnViewRandomnessEnabled);
    cmdSpecifyFile[1]->setText(strSpecifyFileCaption[2]);
    cmdSpecifyFile[1]->setEnabled(true);
    cmdSpecifyFile[1]->setVisible(true);
    cmdSpecifyFile[1]->raise();
    txbFile[1]->setEnabled(true);
    cmdClearFile[1]->setVisible(!txbFile[1]->text().isEmpty());
    cmdEncryptMessage->setEnabled(true);
    cmdDecryptMessage->setEnabled(false);
    UpdateClipboardLabel();
    SetTheFocus();
}

void frmMain::optDecrypt_Click()
{
    cmdLoadSaveTextbox[0]->setEnabled(false);
    Place(optEncrypt, Left(optEncrypt), Top(optEncrypt), 3600, Height(optEncrypt));
    Place(optDecrypt, 3800, Top(optDecrypt), 4300, Height(optDecrypt));
    SetBold(optEncrypt, false);
    SetBold(optDecrypt, true);
    blnEncrypt = false;
    txbText->setReadOnly(true);
    // Keep the encrypt-mode file texts; show the decrypt-mode ones.
    strFileBoxText[0] = txbFile[0]->text();
    strFileBoxText[2] = txbFile[1]->text();
    txbFile[0]->setText(strFileBoxText[1]);
    txbFile[1]->setText(strFileBoxText[3]);
    Frame1->setVisible(false);
    cmdSpecifyFile[1]->setVisible(false);
    lblAppendedFile->setVisible(true);
    cmdSpecifyFile[0]->setText(strSpecifyFileCaption[1]);
    cmdSpecifyFile[0]->setEnabled(true);
    txbFile[0]->setEnabled(true);
    blnViewRandomnessEnabled = cmdViewCiphertext->isEnabled();
    cmdViewCiphertext->setEnabled(false);
    cmdClearFile[1]->setVisible(false);
    cmdEncryptMessage->setEnabled(false);
    cmdDecryptMessage->setEnabled(true);
    UpdateClipboardLabel();
    if (txbFile[1]->text().isEmpty())
        cmdSpecifyFile[1]->setEnabled(false);
    SetTheFocus();
}

void frmMain::cmdClearQuickKey_Click()
{
    if (blnStartupCompleted) {
        // Show the key while asking about it.
        txbQuickKey->setText(strQuickKey);
        cmdHideShowQuickKey->setText(PT(379));
        const platform::Button answer =
            platform::messageBox(this, cmdClearQuickKey->text(), PT(372), platform::Buttons::YesNo,
                                 platform::Icon::None, platform::Button::Yes);
        if (answer != platform::Button::Yes) {
            cmdQuickKey->setFocus();
            return;
        }
    }
    strQuickKey.clear();
    txbQuickKey->clear();
    cmdHideShowQuickKey->setVisible(false);
    cmdClearQuickKey->setVisible(false);
    lblNoKeySpecified->setVisible(true);
    // They showed the key's checksum.
    cmdEncryptMessage->setToolTip(QString());
    cmdDecryptMessage->setToolTip(QString());
    SetTheFocus();
}

void frmMain::cmdHideShowQuickKey_Click()
{
    if (cmdHideShowQuickKey->text() != PT(379)) {
        txbQuickKey->setText(strQuickKey);
        cmdHideShowQuickKey->setText(PT(379));
    } else {
        txbQuickKey->clear();
        cmdHideShowQuickKey->setText(PT(380));
    }
    SetTheFocus();
}

// Runs only while the key is shown or there is none: it copies the key field
// into the key.
void frmMain::UpdateKeyControls()
{
    const bool haveKey = !txbQuickKey->text().isEmpty();
    cmdHideShowQuickKey->setVisible(haveKey);
    cmdClearQuickKey->setVisible(haveKey);
    lblNoKeySpecified->setVisible(!haveKey);
    cmdHideShowQuickKey->setText(PT(haveKey ? 379 : 380));
    strQuickKey = txbQuickKey->text();
}

// Moves the focus to the button the user most likely needs next.
void frmMain::SetTheFocus()
{
    if (!isVisible() || !isEnabled())
        return;
    UpdateTextboxLabel();
    UpdateClipboardLabel();
    if (strQuickKey.isEmpty() && cmdQuickKey->isEnabled())
        cmdQuickKey->setFocus();
    else if (optDecrypt->isChecked() && cmdDecryptMessage->isEnabled())
        cmdDecryptMessage->setFocus();
    else if (cmdEncryptMessage->isEnabled())
        cmdEncryptMessage->setFocus();
}

void frmMain::cmdSpecifyFile_Click(int index)
{
    if (index == 1 && !blnEncrypt) {
        // The folder for a received appended file. A cancelled browse is
        // stored too (the caller asks what to do then), but the field keeps
        // showing the folder chosen before.
        strFolderForAppendedFile = folder::BrowseForFolder(this, PT(394), true);
        if (!strFolderForAppendedFile.isEmpty())
            txbFile[1]->setText(strFolderForAppendedFile);
        SetTheFocus();
        return;
    }
    // Choosing the file to append, the output file and the received message
    // file comes with the file commands; until then the choice is cancelled.
}

// The look goes first, so that the text never shows as an ordinary key.
void frmMain::ShowWorkingStatus(const QString &text)
{
    SetForeColor(txbQuickKey, Red, QPalette::Text);
    SetBold(txbQuickKey, true);
    txbQuickKey->setAlignment(Qt::AlignCenter);
    txbQuickKey->setText(text);
    txbQuickKey->repaint();
}

void frmMain::RestoreKeyField(const QString &keyText)
{
    SetForeColor(txbQuickKey, Black, QPalette::Text);
    SetBold(txbQuickKey, false);
    txbQuickKey->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txbQuickKey->setText(keyText);
}

// The message exactly as typed. QPlainTextEdit::toPlainText would also turn
// no-break spaces into plain spaces and so change the message; only the
// document's paragraph and line separators become "\n".
QString frmMain::messageText() const
{
    QString text = txbText->document()->toRawText();
    for (QChar &c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // beginning of a frame
        case 0xFDD1: // end of a frame
            c = QLatin1Char('\n');
            break;
        default:
            break;
        }
    }
    return text;
}

void frmMain::setMessageText(const QString &text)
{
    txbText->setPlainText(text);
}

QString frmMain::fileText(int index) const
{
    return (index == 0 || index == 1) ? txbFile[index]->text() : QString();
}

void frmMain::setFileText(int index, const QString &text)
{
    if (index == 0 || index == 1)
        txbFile[index]->setText(text);
}

void frmMain::setFileEnabled(int index, bool enabled)
{
    if (index == 0 || index == 1)
        txbFile[index]->setEnabled(enabled);
}

// The run is over as far as the engine is concerned: the field is emptied
// but stays red until the command that started the run restores it.
void frmMain::clearStatus()
{
    txbQuickKey->clear();
    txbQuickKey->repaint();
}

void frmMain::redraw()
{
    repaint();
}

QString frmMain::encryptButtonCaption() const
{
    return cmdEncryptMessage->text();
}

QString frmMain::decryptButtonCaption() const
{
    return cmdDecryptMessage->text();
}

QString frmMain::encryptOptionCaption() const
{
    return optEncrypt->text();
}

bool frmMain::encryptOptionSelected() const
{
    return optEncrypt->isChecked();
}

void frmMain::setRandomnessButtonEnabled(bool enabled)
{
    cmdViewCiphertext->setEnabled(enabled);
}

EncDecMsg2::RandomnessView *frmMain::randomnessView()
{
    return m_randomnessReport;
}

void frmMain::setLowerRowVisible(bool visible)
{
    Frame1->setVisible(visible);
}

void frmMain::setSecondFileButtonEnabled(bool enabled)
{
    cmdSpecifyFile[1]->setEnabled(enabled);
}

void frmMain::setSecondFileButtonVisible(bool visible)
{
    cmdSpecifyFile[1]->setVisible(visible);
}

void frmMain::setAppendedFileLabel(const QString &caption, bool visible)
{
    lblAppendedFile->setText(caption);
    lblAppendedFile->setVisible(visible);
    if (visible)
        lblAppendedFile->raise();
}

void frmMain::UpdateTextboxLabel()
{
    // The text box's length in lblTextbox: filled in with the status labels.
}

void frmMain::UpdateClipboardLabel()
{
    // The clipboard's length in lblClipboard: filled in with the status labels.
}

void frmMain::Clock_Timer()
{
    // The once-a-second refresh of labels, tooltips and clear buttons:
    // filled in with the status labels.
}

void frmMain::closeEvent(QCloseEvent *event)
{
    Form_Unload(event);
}

void frmMain::Form_Unload(QCloseEvent *event)
{
    // Closing from the frame will run the quit sequence; until then it simply closes.
    event->accept();
}
