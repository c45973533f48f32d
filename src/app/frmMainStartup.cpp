// Start-up and the window's state: the start-up sequence, the reset of the
// window, the language list and the re-labelling of every control.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "engine/EncDecMsg2.h"
#include "forms/Look.h"
#include "forms/Placement.h"
#include "forms/TS_common.h"
#include "forms/Twips.h"
#include "files/NumberedLock.h"
#include "keys/frmKeyboardWithDisplay.h"
#include "platform/Services.h"
#include "text/Language.h"
#include "util/Random.h"
#include "views/frmLargeTextbox.h"
#include "views/frmRandomnessGraphic.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

using namespace forms;
using namespace frmMainDesign;

namespace {

// The toolkit's own texts (file dialogs, standard buttons, the text fields'
// menus) and the numbers in the chosen language: German takes the toolkit's
// German translation and German number formats, any other language English.
void ApplyToolkitLanguage(int language)
{
    static QTranslator *toolkit = nullptr;
    const bool german = language == Language::intGerman;
    QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany)
                               : QLocale(QLocale::English, QLocale::UnitedStates));
    if (toolkit) {
        QCoreApplication::removeTranslator(toolkit);
        delete toolkit;
        toolkit = nullptr;
    }
    if (!german)
        return;
    auto *translator = new QTranslator;
    // Without the translations installed the toolkit keeps its English.
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator)) {
        toolkit = translator;
    } else {
        delete translator;
    }
}

} // namespace

bool frmMain::Form_Load()
{
    // 1.
    blnStartupCompleted = false;
    // 2. The first window at the top left, any further one a step lower and
    // further right.
    PlaceAmongOpenWindows();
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
    SetClientSize(this, FormWidth, FormHeight);
    // 8. Right-aligned, its right edge 400 twips inside the window's.
    Place(lblClipboard, Width(this) - Width(lblClipboard) - 400, Top(lblClipboard),
          Width(lblClipboard), Height(lblClipboard));
    lblClipboard->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // 9. Asks nothing while start-up is running.
    cmdClearQuickKey_Click();
    // 10., 11.
    TS_common::SetControlsFontName(this, QStringLiteral("Arial"), true, true);
    SetFontName(txbQuickKey, QStringLiteral("Courier New"));
    // 12., 13.
    TS_common::SetControlsForeColor(this, Black);
    for (QRadioButton *option : {optEncrypt, optDecrypt}) {
        SetForeColor(option, ModeColour);
        SetBackColor(option, ModeBandColour);
    }
    UpdateMakerLink();
    // 14. The saved language, else the one the environment asks for; only
    // German is kept, any other saved language opens in English.
    Language::intLanguage = Language::StartLanguage();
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

int frmMain::WindowNumber() const
{
    return m_windowNumber ? m_windowNumber->number() : -1;
}

void frmMain::PlaceAmongOpenWindows()
{
    // About the height of a title bar, so that each window's title shows
    // below the one before; the steps start again at the top left before a
    // window would reach past the bottom or the right of the screen.
    constexpr int StepTwips = 450;
    constexpr int MostWindows = 16;
    if (!m_windowNumber)
        m_windowNumber =
            std::make_unique<NumberedLock>(QStringLiteral("sealpost-window-"), MostWindows);
    int steps = qMax(WindowNumber(), 0);
    const int step = Twips::ToPixels(StepTwips);
    if (const QScreen *shown = screen()) {
        const QRect available = shown->availableGeometry();
        const QSize outer = frameGeometry().size();
        const int room =
            qMin(available.width() - outer.width(), available.height() - outer.height());
        steps %= qMax(room / step + 1, 1);
    }
    move(steps * step, steps * step);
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
    // 9. The key dialog lives hidden until a key is entered.
    if (!m_keyDialog)
        m_keyDialog = new frmKeyboardWithDisplay(this);
    m_keyDialog->intMinKeyLength = 16;
    m_keyDialog->intMaxKeyLength = 64;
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
    ApplyToolkitLanguage(Language::intLanguage);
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
    cmdGivePage->setText(PT(624));
    cmdHelp->setText(PT(28));
    cmdQuit->setText(PT(36));
    // 10.
    update();
    // 11. The buttons of the key dialog and of the large text box. Message
    // boxes label their buttons in the same words.
    if (!m_keyDialog)
        m_keyDialog = new frmKeyboardWithDisplay(this);
    m_keyDialog->cmdYes->setText(PT(97));
    m_keyDialog->cmdNo->setText(PT(98));
    m_keyDialog->cmdCancel->setText(PT(184));
    LargeTextbox()->setWindowTitle(PT(434));
    LargeTextbox()->cmdCopyToClipboard->setText(PT(175));
    LargeTextbox()->cmdSave->setText(PT(95));
    LargeTextbox()->cmdCancel->setText(PT(184));
    LargeTextbox()->txbText->setAccessibleName(PT(419));
    platform::setButtonCaptions({QStringLiteral("OK"), PT(184), PT(97), PT(98)});
    // 12.
    lblNoKeySpecified->setText(PT(382));
    ShowKeyChecksum();
    m_keyDialog->cmdSuggestKey->setText(PT(643));
    UpdateMakerLink();
    UpdateAccessibleNames();
}

frmLargeTextbox *frmMain::LargeTextbox()
{
    if (!m_largeTextbox)
        m_largeTextbox = new frmLargeTextbox(this);
    return m_largeTextbox;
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
