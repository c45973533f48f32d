// The chosen language reaches everything the window shows: the toolkit's own
// texts (dialogs, standard buttons, the text fields' menus), the numbers in
// labels, warnings and the randomness report, and the texts of the large
// text box and the help viewer; switched at run time with the language list.

#include "MainWindowFixture.h"

#include "app/weblink.h"
#include "engine/RandomnessReport.h"
#include "support/Environment.h"
#include "support/TestFiles.h"
#include "views/frmLargeTextbox.h"
#include "views/frmView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <optional>

using platform::Button;

class TestFrmMainLanguage : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

private slots:
    void initTestCase() { QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat"))); }
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { QVERIFY(f.tearDown()); }

    // The toolkit speaks German once German is chosen, and English again
    // after switching back, without a restart.
    void toolkitTextsFollowTheList()
    {
        auto w = f.start();
        QVERIFY(w);
        // The text box's own menu, as a right click shows it.
        const auto menuText = [&w] {
            std::unique_ptr<QMenu> menu(w->txbText->createStandardContextMenu());
            QStringList texts;
            for (const QAction *action : menu->actions())
                texts << action->text();
            return texts.join(QLatin1Char('|'));
        };
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        const QString english = menuText();
        QVERIFY2(english.contains(QStringLiteral("&Copy")), qPrintable(english));

        w->cboLanguage->setCurrentIndex(1);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Datei&name:"));
        QVERIFY2(menuText().contains(QStringLiteral("&Kopieren")), qPrintable(menuText()));

        w->cboLanguage->setCurrentIndex(0);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QCOMPARE(menuText(), english);
    }

    // Counts, sizes and figures in the decimal separator and grouping of
    // the chosen language, a German start included.
    void numbersFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("figure");
        QTest::newRow("English") << 0 << false << "1,234" << "61,440 bytes (60 KB)" << "0.997";
        QTest::newRow("German, switched") << 1 << false << "1.234" << "61.440 Byte (60 KB)" << "0,997";
        QTest::newRow("German, saved") << 1 << true << "1.234" << "61.440 Byte (60 KB)" << "0,997";
    }

    void numbersFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(bool, atStart);
        QFETCH(QString, count);
        QFETCH(QString, limit);
        QFETCH(QString, figure);
        if (atStart) {
            f.start(language).reset(); // saves the language for the next start
            f.services->messageBox.shown.clear();
        }
        auto w = f.start(language);
        QVERIFY(w);
        QCOMPARE(Language::intLanguage, language);
        w->txbText->setPlainText(QString(1234, QLatin1Char('x')));
        w->UpdateTextboxLabel();
        QVERIFY2(w->lblTextbox->text().contains(count), qPrintable(w->lblTextbox->text()));

        const QString big = f.filePath(QStringLiteral("big.txt"));
        QVERIFY(testfiles::writeFile(big, QByteArray(61441, 'a')));
        f.services->messageBox.answers.enqueue(Button::Ok);
        w->LoadTextFile(big);
        QVERIFY2(f.services->messageBox.shown.last().text.endsWith(limit),
                 qPrintable(f.services->messageBox.shown.last().text));

        QCOMPARE(EncDecMsg2::FormatRandomnessFigure(0.9971), figure);
    }

    // The first start opens in the language of the environment (German
    // for LANG=de_DE.UTF-8, installed as a locale or not); once a language
    // is chosen in the list, that choice opens the next start whatever the
    // environment says.
    void startFollowsTheEnvironment_data()
    {
        QTest::addColumn<int>("chosen"); // -1: never started before
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("label");
        const QString unset;
        QTest::newRow("fresh, German") << -1 << "de_DE.UTF-8" << unset << 1 << "Sprache:";
        QTest::newRow("fresh, English") << -1 << "en_US.UTF-8" << unset << 0 << "Language:";
        QTest::newRow("fresh, German messages") << -1 << "en_US.UTF-8" << "de_DE.UTF-8" << 1 << "Sprache:";
        QTest::newRow("fresh, nothing set") << -1 << unset << unset << 0 << "Language:";
        QTest::newRow("English chosen, German locale") << 0 << "de_DE.UTF-8" << unset << 0 << "Language:";
        QTest::newRow("German chosen, English locale") << 1 << "en_US.UTF-8" << unset << 1 << "Sprache:";
    }
    void startFollowsTheEnvironment()
    {
        QFETCH(int, chosen);
        QFETCH(QString, lang);
        QFETCH(QString, lcMessages);
        QFETCH(int, language);
        QFETCH(QString, label);
        if (chosen >= 0) {
            // A start in the other language, where the user picks this one.
            const testfiles::ScopedEnv other("LC_ALL", chosen == 1 ? QStringLiteral("C.UTF-8")
                                                                  : QStringLiteral("de_DE.UTF-8"));
            auto first = f.start(-1);
            QVERIFY(first);
            QCOMPARE(Language::intLanguage, 1 - chosen);
            first->cboLanguage->setCurrentIndex(chosen);
        }
        const auto variable = [](const QString &value) {
            return value.isNull() ? std::nullopt : std::optional<QString>(value);
        };
        const testfiles::ScopedEnv allSet("LC_ALL", std::nullopt);
        const testfiles::ScopedEnv messagesSet("LC_MESSAGES", variable(lcMessages));
        const testfiles::ScopedEnv langSet("LANG", variable(lang));
        auto w = f.start(-1);
        QVERIFY(w);
        QCOMPARE(Language::intLanguage, language);
        QCOMPARE(w->cboLanguage->currentIndex(), language);
        QCOMPARE(w->lblLanguage->text(), label);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 language == 1 ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
    }

    // No English left in a German window: the large text box's title and
    // the help viewer's button.
    void germanWindowTexts()
    {
        auto w = f.start(1);
        QVERIFY(w);
        QCOMPARE(w->LargeTextbox()->windowTitle(), QStringLiteral("Nachrichtentext"));
        if (!weblink::UsableAddress(Language::ProgramText(350)).isEmpty())
            f.services->messageBox.answers.enqueue(Button::Cancel); // the help file, not online
        QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
        QVERIFY(w->Viewer() && w->Viewer()->isVisible());
        QCOMPARE(w->Viewer()->cmdClose->text(), QStringLiteral("Schließen"));
        w->Viewer()->close();
        w->cboLanguage->setCurrentIndex(0);
        QCOMPARE(w->LargeTextbox()->windowTitle(), QStringLiteral("Message text"));
    }
};

QTEST_MAIN(TestFrmMainLanguage)
#include "tst_frmMainLanguage.moc"
