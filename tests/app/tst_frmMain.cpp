// The main window's start-up: its controls and their first state, the saved
// language and switching it, and a start without program texts.

#include "forms/TS_common.h"
#include "forms/Twips.h"
#include "app/frmMain.h"
#include "app/StartRequest.h"
#include "engine/RandomnessReport.h"
#include "engine/WorkFolder.h"
#include "support/FakeServices.h"
#include "text/Language.h"
#include "text/Registry3.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Program text n in the given language, whatever language is current.
QString textIn(int language, int number)
{
    // ProgramText reads the global Language::intLanguage, so the language is switched only for the
    // one lookup and then put back; the test's current language is left as it was. For example,
    // textIn(1, 97) gives the German text 97 even while English is shown.
    const int current = Language::intLanguage;
    Language::intLanguage = language;
    const QString text = Language::ProgramText(number);
    Language::intLanguage = current;
    return text;
}

// The settings key is always built from the English texts 273 and 310, joined by backslashes and
// ended with "\SLP", so it stays the same whichever language is current. It needs the program
// texts loaded, which initTestCase and init do.
QString settingsKey()
{
    return textIn(0, 273) + QLatin1Char('\\') + textIn(0, 310) + QStringLiteral("\\SLP");
}

// Writes the "Language" value under the current user's settings key, where start-up looks for the
// saved choice.
void saveLanguageValue(const QString &value)
{
    Registry3::RegistrySetValue(Registry3::HKEY_CURRENT_USER, settingsKey(),
                                QStringLiteral("Language"), value);
}

QString savedLanguageValue()
{
    QString value;
    const QString status = Registry3::RegistryGetValue(
        Registry3::HKEY_CURRENT_USER, settingsKey(), QStringLiteral("Language"), value);
    return status.startsWith(QLatin1Char('0')) ? value : QStringLiteral("<none>");
}

// The active-group WindowText colour, which labels and option buttons draw their captions in.
QColor foreColor(const QWidget *w)
{
    return w->palette().color(QPalette::Active, QPalette::WindowText);
}

} // namespace

// Runs each test against fresh settings and runtime folders and the scripted platform services, so
// no saved language or message box carries over from one test to the next.
class TestFrmMain : public QObject {
    Q_OBJECT

private:
    // Per-test temporary folders; init points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at them.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_runtime;
    // The scripted services; message boxes are answered from their queue and recorded in their
    // list of shown boxes.
    std::unique_ptr<fakes::FakeServices> m_services;

    // A started main window; the saved language is written first unless null.
    std::unique_ptr<frmMain> start(const QString &savedLanguage = QString())
    {
        // A null string writes nothing, while an empty one writes an empty value; savedLanguage
        // tests these two cases as separate rows.
        if (!savedLanguage.isNull())
            saveLanguageValue(savedLanguage);
        auto window = std::make_unique<frmMain>();
        // A failed start gives null, so each caller must check the result with QVERIFY before
        // using it.
        if (!window->Form_Load())
            return nullptr;
        return window;
    }

    void selectLanguage(frmMain &w, int index)
    {
        // Changing the list's index is enough to switch the language, as languageSwitch shows by
        // checking the texts and the saved value afterwards.
        w.cboLanguage->setCurrentIndex(index);
    }

private slots:
    // The window program answers its help and version before the window
    // system starts; "--" ends the options, so what follows is a file.
    void helpOrVersionRequest_data()
    {
        // The arguments after the program name, and whether they count as a request for help or
        // the version.
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << QByteArrayList{} << false;
        QTest::newRow("a file") << QByteArrayList{"m.zip"} << false;
        QTest::newRow("--help") << QByteArrayList{"--help"} << true;
        QTest::newRow("-h after a file") << QByteArrayList{"m.zip", "-h"} << true;
        QTest::newRow("-?") << QByteArrayList{"-?"} << true;
        QTest::newRow("--help-all") << QByteArrayList{"--help-all"} << true;
        QTest::newRow("-v") << QByteArrayList{"-v"} << true;
        QTest::newRow("--version") << QByteArrayList{"--version"} << true;
        // Anything after "--" is a file name, even when it looks like an option; an option before
        // "--" still counts.
        QTest::newRow("--help after --") << QByteArrayList{"--", "--help"} << false;
        QTest::newRow("--version after a file and --")
            << QByteArrayList{"m.zip", "--", "--version"} << false;
        QTest::newRow("--version before --") << QByteArrayList{"--version", "--", "m.zip"} << true;
        // Only whole option words count; "--helpful" and "-vv" merely begin like them.
        QTest::newRow("a near miss") << QByteArrayList{"--helpful", "-vv"} << false;
    }
    void helpOrVersionRequest()
    {
        QFETCH(QByteArrayList, args);
        QFETCH(bool, asks);
        // The arguments are built as a C main receives them: the program name first and a null at
        // the end that argc does not count. For {"m.zip", "-h"}, argv holds four pointers and argc
        // is 3. The pointers point into args, which lives until the call returns.
        std::vector<const char *> argv{"sealpost"};
        for (const QByteArray &arg : args)
            argv.push_back(arg.constData());
        argv.push_back(nullptr);
        QCOMPARE(StartRequest::AsksForHelpOrVersion(int(argv.size()) - 1, argv.data()), asks);
    }

    // The fake services are installed only for this load.
    void initTestCase()
    {
        // The program texts are needed to build the settings key below.
        fakes::FakeServices services;
        QVERIFY(Language::LoadProgramText(QStringLiteral("slp.dat")));
        // If both languages gave the same text, the language tests below would pass without
        // proving anything.
        QVERIFY2(textIn(0, 1) != textIn(1, 1), "program texts in English and German");
    }

    void init()
    {
        // Fresh folders for each test, so every start finds no saved language and no leftover work
        // folders.
        m_config = std::make_unique<QTemporaryDir>();
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid() && m_runtime->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        // The fakes are created after the environment is set. The old ones were already released
        // in cleanup.
        m_services = std::make_unique<fakes::FakeServices>();
        // The settings key is built from program texts.
        QVERIFY(Language::LoadProgramText(QStringLiteral("slp.dat")));
    }

    // Releasing the fakes restores the services they found installed.
    void cleanup() { m_services.reset(); }

    // A window opened while another is open (a second received message,
    // opened from the file manager) stands a step lower and further right,
    // clear of the first one's title; the place of a window that closed is
    // free again for the next.
    void furtherWindowsStandClear()
    {
        // Window numbers go to the lowest free slot, and each number moves the window one step of
        // 450 twips down and to the right. After the first window is released, number 0 is free
        // again, so the third window takes it and stands at (0, 0).
        auto first = start();
        auto second = start();
        QVERIFY(first && second);
        const int step = Twips::ToPixels(450);
        QCOMPARE(first->WindowNumber(), 0);
        QCOMPARE(first->pos(), QPoint(0, 0));
        QCOMPARE(second->WindowNumber(), 1);
        QCOMPARE(second->pos(), QPoint(step, step));
        first.reset();
        auto third = start();
        QVERIFY(third);
        QCOMPARE(third->WindowNumber(), 0);
        QCOMPARE(third->pos(), QPoint(0, 0));
    }

    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("name");
        // Controls that come in pairs carry their index as a suffix: "_0" and "_1".
        for (const char *name :
             {"optEncrypt", "optDecrypt", "lblLanguage", "cboLanguage", "txbText", "Frame4",
              "cmdLoadSaveTextbox_0", "cmdEnlargeTextbox", "cmdLoadSaveTextbox_1",
              "cmdClearTextbox", "lblTextbox", "lblClipboard", "Frame5", "cmdQuickKey",
              "txbQuickKey", "cmdHideShowQuickKey", "cmdClearQuickKey", "lblNoKeySpecified",
              "Frame0", "cmdSpecifyFile_0", "txbFile_0", "cmdClearFile_0", "Frame1",
              "cmdSpecifyFile_1", "lblAppendedFile", "txbFile_1", "cmdClearFile_1", "Frame2",
              "cmdEncryptMessage", "cmdDecryptMessage", "cmdViewCiphertext", "cmdGivePage", "cmdHelp",
              "cmdQuit", "lblTarrowSystems", "Clock"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void everyControlIsNamed()
    {
        QFETCH(QString, name);
        // A window only constructed, without Form_Load, already has every named child.
        frmMain w;
        QVERIFY(w.findChild<QObject *>(name));
    }

    void startupState()
    {
        // These are set to values other than the ones start-up gives, so the checks below prove
        // that Form_Load resets them: -1 for both randomness measures and the fixed limits 61440,
        // 2027520 and 990.
        EncDecMsg2::dblRandomnessMeasure[0] = 0.5;
        EncDecMsg2::dblRandomnessMeasure[1] = 0.7;
        EncDecMsg2::lngMaxTextLength = 0;
        EncDecMsg2::lngMaxAppendedFileSize = 0;
        EncDecMsg2::lngMaxFileNameLength = 0;
        auto w = start();
        QVERIFY(w);

        QVERIFY(w->blnStartupCompleted);
        QCOMPARE(w->strProgramTextFile, QStringLiteral("slp.dat"));
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Sealpost"));
        // The window's size is given in twips, 10965 by 7500, and converted to pixels.
        QCOMPARE(w->size(), QSize(Twips::ToPixels(10965), Twips::ToPixels(7500)));
        QCOMPARE(EncDecMsg2::dblRandomnessMeasure[0], -1.0);
        QCOMPARE(EncDecMsg2::dblRandomnessMeasure[1], -1.0);
        QCOMPARE(EncDecMsg2::lngMaxTextLength, 61440);
        QCOMPARE(EncDecMsg2::lngMaxAppendedFileSize, 2027520);
        QCOMPARE(EncDecMsg2::lngMaxFileNameLength, 990);

        // Encrypt mode.
        QVERIFY(w->blnEncrypt);
        QVERIFY(w->optEncrypt->isChecked());
        // A bold caption marks the mode that is chosen.
        QVERIFY(w->optEncrypt->font().bold());
        QVERIFY(!w->txbText->isReadOnly());
        QVERIFY(w->cmdEncryptMessage->isEnabled());
        QVERIFY(!w->cmdDecryptMessage->isEnabled());

        // Rows visible; the lower one with the output-file button.
        for (QWidget *row : {static_cast<QWidget *>(w->Frame4), static_cast<QWidget *>(w->Frame5),
                             static_cast<QWidget *>(w->Frame0), static_cast<QWidget *>(w->Frame1),
                             static_cast<QWidget *>(w->Frame2)})
            QVERIFY2(row->isVisible(), qPrintable(row->objectName()));
        // In encrypt mode the lower file row shows its output-file button rather than the
        // appended-file label, and the file buttons carry texts 14 and 15.
        QVERIFY(w->cmdSpecifyFile[1]->isVisible());
        QVERIFY(!w->lblAppendedFile->isVisible());
        QCOMPARE(w->cmdSpecifyFile[0]->text(), textIn(0, 14));
        QCOMPARE(w->cmdSpecifyFile[1]->text(), textIn(0, 15));

        // Key row: no key.
        QVERIFY(w->strQuickKey.isEmpty());
        QVERIFY(w->txbQuickKey->text().isEmpty());
        // With no key, only the no-key label shows; the hide/show and clear buttons appear once
        // there is a key.
        QVERIFY(w->lblNoKeySpecified->isVisible());
        QVERIFY(!w->cmdHideShowQuickKey->isVisible());
        QVERIFY(!w->cmdClearQuickKey->isVisible());
        QCOMPARE(w->lblNoKeySpecified->text(), textIn(0, 382));
        QVERIFY(w->txbText->toPlainText().isEmpty());

        // The clock ticks every 1000 ms from start-up, and the focus starts on the key button.
        QVERIFY(w->Clock->isActive());
        QCOMPARE(w->Clock->interval(), 1000);
        QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->cmdQuickKey));
        // A normal start raises no message box.
        QVERIFY(m_services->messageBox.shown.isEmpty());
    }

    void startupLook()
    {
        auto w = start();
        QVERIFY(w);
        QCOMPARE(w->txbQuickKey->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(w->txbText->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w->cmdQuit->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w->lblLanguage->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w->cmdEncryptMessage->font().pointSize(), 10);
        QCOMPARE(w->cmdSpecifyFile[1]->font().pointSize(), 10);
        QCOMPARE(w->cmdHideShowQuickKey->font().pointSize(), 8);
        QCOMPARE(w->cmdClearQuickKey->font().pointSize(), 8);

        // The window is periwinkle and the mode options are yellow; the key field keeps a white
        // base.
        QCOMPARE(w->palette().color(QPalette::Window), QColor(128, 128, 255));
        QCOMPARE(w->txbQuickKey->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(foreColor(w->optEncrypt), QColor(255, 255, 0));
        QCOMPARE(foreColor(w->optDecrypt), QColor(255, 255, 0));
        // Plain text: the shipped web site is a placeholder, no link.
        QCOMPARE(foreColor(w->lblTarrowSystems), QColor(0, 0, 0));
        QCOMPARE(foreColor(w->lblLanguage), QColor(0, 0, 0));
        QCOMPARE(foreColor(w->lblNoKeySpecified), QColor(0, 0, 0));
    }

    // Rows from top to bottom, each starting below the middle of the one
    // above, all inside the window.
    void rowsStandInOrder()
    {
        // Each row's top must lie below the vertical middle of the row above, so rows may overlap
        // by less than half. For example, a row whose middle is at y = 100 must have the next row
        // start at 101 or lower.
        auto w = start();
        QVERIFY(w);
        const QList<QWidget *> rows = {w->optEncrypt, w->txbText, w->Frame4, w->lblTextbox,
                                       w->Frame5, w->Frame0, w->Frame1, w->Frame2,
                                       w->lblTarrowSystems};
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY2(rows[i - 1]->geometry().center().y() < rows[i]->geometry().top(),
                     qPrintable(rows[i]->objectName()));
        // The last row, the maker's label, must fit wholly inside the window.
        QVERIFY(w->rect().contains(rows.last()->geometry()));
        QVERIFY(w->cboLanguage->geometry().bottom() < w->txbText->y());
        // The no-key label stands right of the key field, inside the key row.
        QVERIFY(w->lblNoKeySpecified->x() > w->txbQuickKey->geometry().right());
        QVERIFY(w->lblNoKeySpecified->geometry().right() < w->Frame5->width());
    }

    void clipboardLabelRightAligned()
    {
        auto w = start();
        QVERIFY(w);
        // The gap is the window's width minus the label's right edge; it must come to 400 twips.
        const int rightGap = w->width() - (w->lblClipboard->x() + w->lblClipboard->width());
        QCOMPARE(rightGap, Twips::ToPixels(400));
        QCOMPARE(w->lblClipboard->width(), Twips::ToPixels(3780));
        QVERIFY(w->lblClipboard->alignment() & Qt::AlignRight);
    }

    void savedLanguage_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("written");
        // Only an exact "DE" chooses German. Lower case, other languages, an empty value and no
        // value all give English, and start-up then writes "EN" back.
        QTest::newRow("German") << "DE" << 1 << "DE";
        QTest::newRow("English") << "EN" << 0 << "EN";
        QTest::newRow("lower case") << "de" << 0 << "EN";
        QTest::newRow("Spanish") << "ES" << 0 << "EN";
        QTest::newRow("unknown") << "FR" << 0 << "EN";
        QTest::newRow("empty value") << "" << 0 << "EN";
        QTest::newRow("nothing saved") << QString() << 0 << "EN";
    }

    void savedLanguage()
    {
        QFETCH(QString, saved);
        QFETCH(int, language);
        QFETCH(QString, written);
        auto w = start(saved);
        QVERIFY(w);

        QCOMPARE(Language::intLanguage, language);
        // Start-up sets both the current and the previous language to the chosen one.
        QCOMPARE(Language::intPreviousLanguage, language);
        QCOMPARE(w->cboLanguage->count(), 2);
        QCOMPARE(w->cboLanguage->currentIndex(), language);
        QCOMPARE(w->cboLanguage->itemText(0), textIn(language, 200));
        QCOMPARE(w->cboLanguage->itemText(1), textIn(language, 201));
        QCOMPARE(w->optEncrypt->text(), textIn(language, 1));
        QCOMPARE(w->cmdQuickKey->text(), textIn(language, 110));
        QCOMPARE(w->cmdQuit->text(), textIn(language, 36));
        QCOMPARE(w->lblLanguage->text(), textIn(language, 187));
        QCOMPARE(w->txbQuickKey->toolTip(), textIn(language, 90));
        QCOMPARE(w->lblNoKeySpecified->text(), textIn(language, 382));
        QCOMPARE(savedLanguageValue(), written);
    }

    void languageSwitch()
    {
        auto w = start(QStringLiteral("EN"));
        QVERIFY(w);

        selectLanguage(*w, 1);
        QCOMPARE(Language::intLanguage, 1);
        QCOMPARE(Language::intPreviousLanguage, 1);
        QCOMPARE(w->optEncrypt->text(), textIn(1, 1));
        QCOMPARE(w->cmdEncryptMessage->text(), textIn(1, 24));
        QCOMPARE(w->cmdSpecifyFile[1]->text(), textIn(1, 15));
        QCOMPARE(w->cboLanguage->itemText(0), textIn(1, 200));
        // A switch saves the new language at once.
        QCOMPARE(savedLanguageValue(), QStringLiteral("DE"));
        // Message boxes answer in the same language.
        QCOMPARE(platform::buttonCaptions().yes, textIn(1, 97));
        QCOMPARE(platform::buttonCaptions().no, textIn(1, 98));
        QCOMPARE(platform::buttonCaptions().cancel, textIn(1, 184));
        // Texts only: the mode and the key row stay as they were.
        QVERIFY(w->blnEncrypt);
        QVERIFY(w->lblNoKeySpecified->isVisible());

        selectLanguage(*w, 0);
        QCOMPARE(Language::intLanguage, 0);
        QCOMPARE(w->optEncrypt->text(), textIn(0, 1));
        QCOMPARE(savedLanguageValue(), QStringLiteral("EN"));
        QCOMPARE(platform::buttonCaptions().yes, textIn(0, 97));
    }

    // Every caption stands on its own control, in both languages.
    void captionsStandOnTheirControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("text");
        const std::pair<const char *, int> captions[] = {
            {"optEncrypt", 1}, {"optDecrypt", 2}, {"lblLanguage", 187},
            {"cmdClearTextbox", 6}, {"cmdViewCiphertext", 7}, {"cmdLoadSaveTextbox_0", 8},
            {"cmdLoadSaveTextbox_1", 9}, {"cmdEnlargeTextbox", 10}, {"cmdQuickKey", 110},
            {"cmdClearQuickKey", 6}, {"cmdClearFile_0", 6}, {"cmdClearFile_1", 6},
            {"cmdSpecifyFile_0", 14}, {"cmdSpecifyFile_1", 15}, {"lblAppendedFile", 17},
            {"cmdEncryptMessage", 24}, {"cmdDecryptMessage", 25}, {"cmdGivePage", 624}, {"cmdHelp", 28},
            {"cmdQuit", 36}, {"lblNoKeySpecified", 382}};
        for (const auto &[control, text] : captions)
            QTest::newRow(control) << QString::fromLatin1(control) << text;
    }

    void captionsStandOnTheirControls()
    {
        QFETCH(QString, control);
        QFETCH(int, text);
        for (const int language : {0, 1}) {
            auto w = start(language ? QStringLiteral("DE") : QStringLiteral("EN"));
            QVERIFY(w);
            QWidget *widget = w->findChild<QWidget *>(control);
            QVERIFY(widget);
            const QString shown = qobject_cast<QAbstractButton *>(widget)
                ? qobject_cast<QAbstractButton *>(widget)->text()
                : qobject_cast<QLabel *>(widget)->text();
            QCOMPARE(shown, textIn(language, text));
        }
    }

    void reselectingTheLanguageWritesNothing()
    {
        auto w = start(QStringLiteral("DE"));
        QVERIFY(w);
        // Both markers would be overwritten if choosing the same language saved it again or reset
        // the captions; the checks below find them untouched.
        saveLanguageValue(QStringLiteral("XX")); // would be overwritten by a save
        w->optEncrypt->setText(QStringLiteral("marker")); // would be reset by relabelling

        w->cboLanguage_Click();

        QCOMPARE(savedLanguageValue(), QStringLiteral("XX"));
        QCOMPARE(w->optEncrypt->text(), QStringLiteral("marker"));
        QCOMPARE(Language::intLanguage, 1);
    }

    // Choosing the language already shown from the list moves the focus as
    // any choice does, though the list's index does not change.
    void reselectingTheLanguageMovesTheFocus()
    {
        auto w = start(QStringLiteral("DE"));
        QVERIFY(w);
        w->cboLanguage->setFocus();
        QCOMPARE(w->focusWidget(), w->cboLanguage);
        // Emitting activated directly stands for choosing the entry already shown. The index does
        // not change, so no index-change signal fires, yet the focus still moves to the key
        // button.
        emit w->cboLanguage->activated(1);
        QCOMPARE(w->focusWidget(), w->cmdQuickKey);
        QCOMPARE(Language::intLanguage, 1);
    }

    void hideShowStateKeptAcrossLanguageChange_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("key hidden") << true;
        QTest::newRow("key shown") << false;
    }

    void hideShowStateKeptAcrossLanguageChange()
    {
        QFETCH(bool, hidden);
        auto w = start(QStringLiteral("EN"));
        QVERIFY(w);
        const QString key = QStringLiteral("correct horse battery staple");
        // Setting the field and calling UpdateKeyControls takes the key as the key dialog would
        // leave it, without opening the dialog.
        w->txbQuickKey->setText(key);
        w->UpdateKeyControls();
        QCOMPARE(w->strQuickKey, key);
        QCOMPARE(w->cmdHideShowQuickKey->text(), textIn(0, 379));
        if (hidden) {
            w->cmdHideShowQuickKey_Click();
            // While the key is hidden, the button shows a fixed word ("Show", or "Zeigen" in
            // German) rather than text 379. The field is emptied, but strQuickKey keeps the key
            // across both switches.
            QCOMPARE(w->cmdHideShowQuickKey->text(), QStringLiteral("Show"));
        }

        selectLanguage(*w, 1);
        QCOMPARE(w->cmdHideShowQuickKey->text(),
                 hidden ? QStringLiteral("Zeigen") : textIn(1, 379));
        QCOMPARE(w->txbQuickKey->text(), hidden ? QString() : key);
        QCOMPARE(w->strQuickKey, key);

        selectLanguage(*w, 0);
        QCOMPARE(w->cmdHideShowQuickKey->text(), hidden ? QStringLiteral("Show") : textIn(0, 379));
    }

    void fileButtonCaptionsFollowTheMode()
    {
        auto w = start(QStringLiteral("EN"));
        QVERIFY(w);
        w->txbFile[0]->setText(QStringLiteral("/tmp/append.txt"));
        w->txbFile[1]->setText(QStringLiteral("/tmp/out.slp"));

        // Decrypt mode hides the appended-file row and empties the first file field on screen. The
        // file buttons then carry texts 16 and 17.
        w->optDecrypt->setChecked(true);
        QVERIFY(!w->blnEncrypt);
        QVERIFY(w->Frame1->isHidden());
        QVERIFY(w->txbFile[0]->text().isEmpty());
        selectLanguage(*w, 1);
        QCOMPARE(w->cmdSpecifyFile[0]->text(), textIn(1, 16));
        QCOMPARE(w->cmdSpecifyFile[1]->text(), textIn(1, 17));

        // Going back to encrypt mode brings back both paths and the captions 14 and 15, in the
        // language chosen meanwhile.
        w->optEncrypt->setChecked(true);
        QVERIFY(w->blnEncrypt);
        QVERIFY(w->Frame1->isVisible());
        QCOMPARE(w->txbFile[0]->text(), QStringLiteral("/tmp/append.txt"));
        QCOMPARE(w->txbFile[1]->text(), QStringLiteral("/tmp/out.slp"));
        QCOMPARE(w->cmdSpecifyFile[0]->text(), textIn(1, 14));
        QCOMPARE(w->cmdSpecifyFile[1]->text(), textIn(1, 15));
    }

    // Without its program texts the program tells the user in English and
    // shows no window.
    void missingProgramTexts()
    {
        // One Ok is queued for the single critical box this failed start is expected to raise.
        m_services->messageBox.answers.enqueue(platform::Button::Ok);
        frmMain w;
        // Tag names the program text file to load. The message ends with the name in lower case
        // plus ".dat", as the check below shows.
        w.Tag = QStringLiteral("NOSUCH");
        QVERIFY(!w.Form_Load());

        QCOMPARE(m_services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = m_services->messageBox.shown.first();
        QCOMPARE(box.icon, platform::Icon::Critical);
        QVERIFY(box.title.isEmpty());
        QVERIFY2(box.text.startsWith(QStringLiteral("Cannot open file containing program text.\r\n")),
                 qPrintable(box.text));
        QVERIFY(box.text.endsWith(QStringLiteral("/nosuch.dat")));
        // After the failure, neither the window nor the clock has started, and start-up is not
        // marked as completed.
        QVERIFY(!w.isVisible());
        QVERIFY(!w.Clock->isActive());
        QVERIFY(!w.blnStartupCompleted);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrmMain)
#include "tst_frmMain.moc"
