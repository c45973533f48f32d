// The key row of the main window: entering a key through the key dialog,
// the three key states (none, shown, hidden) and every move between them,
// clearing with its question, and where the focus goes afterwards.

#include "MainWindowFixture.h"

#include "keys/CRC.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

using platform::Button;
using Answer = MainWindowFixture::Answer;

Q_DECLARE_METATYPE(MainWindowFixture::Answer)

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

// The key row as a person sees it.
struct KeyRow {
    QString field;
    QString key;
    QString hideShowCaption;
    bool smallButtonsVisible;
    bool noKeyLabelVisible;
    QString checksumTitle;

    bool operator==(const KeyRow &) const = default;
};

// The hide/show caption counts only while the button can be seen.
KeyRow RowOf(const frmMain &w)
{
    const bool buttons = w.cmdHideShowQuickKey->isVisible() && w.cmdClearQuickKey->isVisible();
    return {w.txbQuickKey->text(), w.strQuickKey,
            buttons ? w.cmdHideShowQuickKey->text() : QString(), buttons,
            w.lblNoKeySpecified->isVisible(), w.Frame5->title()};
}

// The row's title shows the key's checksum while there is a key.
QString ChecksumTitle(const QString &key)
{
    return PT(645).arg(CRC::KeyChecksum(key));
}

KeyRow NoKey() { return {QString(), QString(), QString(), false, true, QString()}; }
KeyRow Shown(const QString &key) { return {key, key, PT(379), true, false, ChecksumTitle(key)}; }
KeyRow Hidden(const QString &key) { return {QString(), key, PT(380), true, false, ChecksumTitle(key)}; }

char *toString(const KeyRow &row)
{
    return QTest::toString(QStringLiteral("field '%1' key '%2' caption '%3' buttons %4 label %5 title '%6'")
                               .arg(row.field, row.key, row.hideShowCaption)
                               .arg(row.smallButtonsVisible)
                               .arg(row.noKeyLabelVisible)
                               .arg(row.checksumTitle));
}

const QString kKey = QStringLiteral("Wir treffen uns am Fluss");
const QString kOtherKey = QStringLiteral("another key of enough length");

} // namespace

class TestFrmMainKeyRow : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

    // A started window whose key row is in the state named: "none", or the
    // key "shown" or "hidden".
    std::unique_ptr<frmMain> startWithKey(const QString &state, const QString &key)
    {
        auto w = f.start();
        if (w && state != QLatin1String("none"))
            MainWindowFixture::enterKey(*w, key);
        if (w && state == QLatin1String("hidden"))
            QTest::mouseClick(w->cmdHideShowQuickKey, Qt::LeftButton);
        return w;
    }

private slots:
    void initTestCase() { QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat"))); }
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { QVERIFY(f.tearDown()); }

    void startsWithoutAKey()
    {
        auto w = f.start();
        QVERIFY(w);
        QCOMPARE(RowOf(*w), NoKey());
        QCOMPARE(w->focusWidget(), w->cmdQuickKey);
    }

    // The dialog's text, trimmed of its outer spaces, becomes the key; it is
    // shown whatever the state before.
    void acceptedKeyIsShown_data()
    {
        QTest::addColumn<QString>("before"); // "none", "shown", "hidden"
        QTest::newRow("no key before") << "none";
        QTest::newRow("shown key before") << "shown";
        QTest::newRow("hidden key before") << "hidden";
    }

    void acceptedKeyIsShown()
    {
        QFETCH(QString, before);
        auto w = startWithKey(before, kOtherKey);
        QVERIFY(w);
        w->cmdViewCiphertext->setEnabled(true);

        MainWindowFixture::enterKey(*w, QStringLiteral("   ") + kKey + QStringLiteral("  "));

        QCOMPARE(RowOf(*w), Shown(kKey));
        // The randomness report belonged to the message made with the old key.
        QVERIFY(!w->cmdViewCiphertext->isEnabled());
        QCOMPARE(w->focusWidget(), w->cmdEncryptMessage);
        // The dialog keeps no copy of the key once it is closed.
        QVERIFY(w->KeyDialog()->txbKey->text().isEmpty());
    }

    // No, Cancel, the close box and Escape keep the old key in its old state;
    // while the dialog is open a hidden key stands in the field.
    void declinedDialogKeepsTheKey_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Answer>("answer");
        const std::pair<const char *, Answer> answers[] = {
            {"No", Answer::No}, {"Cancel", Answer::Cancel}, {"close box", Answer::CloseBox},
            {"Escape", Answer::Escape}};
        for (const auto &[name, answer] : answers) {
            QTest::addRow("no key, %s", name) << "none" << answer;
            QTest::addRow("shown key, %s", name) << "shown" << answer;
            QTest::addRow("hidden key, %s", name) << "hidden" << answer;
        }
    }

    void declinedDialogKeepsTheKey()
    {
        QFETCH(QString, before);
        QFETCH(Answer, answer);
        auto w = startWithKey(before, kKey);
        QVERIFY(w);
        const KeyRow expected = RowOf(*w);

        // An acceptable key is typed, then not taken. Cancel only shows
        // while the key is not acceptable.
        const QString typed = answer == Answer::Cancel ? QStringLiteral("short") : kOtherKey;
        QString fieldWhileOpen;
        QTimer::singleShot(0, w.get(), [&] { fieldWhileOpen = w->txbQuickKey->text(); });
        MainWindowFixture::enterKey(*w, typed, answer);

        QCOMPARE(fieldWhileOpen, before == QLatin1String("none") ? QString() : kKey);
        QVERIFY(!w->KeyDialog()->blnUseThisKey);
        QCOMPARE(RowOf(*w), expected);
    }

    // Clicking the key field opens the dialog only when the field is empty:
    // with no key, or with a hidden one.
    void clickOnTheKeyField_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no key") << "none" << true;
        QTest::newRow("shown key") << "shown" << false;
        QTest::newRow("hidden key") << "hidden" << true;
    }

    void clickOnTheKeyField()
    {
        QFETCH(QString, before);
        QFETCH(bool, opens);
        auto w = startWithKey(before, kKey);
        QVERIFY(w);

        bool opened = false;
        QTimer::singleShot(0, w->KeyDialog(), [&] {
            opened = w->KeyDialog()->isVisible();
            w->KeyDialog()->hide();
        });
        QTest::mouseClick(w->txbQuickKey, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(opened, opens);
    }

    void hideAndShow()
    {
        auto w = f.start();
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, kKey);
        QTest::mouseClick(w->cmdHideShowQuickKey, Qt::LeftButton);
        QCOMPARE(RowOf(*w), Hidden(kKey));
        QCOMPARE(w->focusWidget(), w->cmdEncryptMessage);
        QTest::mouseClick(w->cmdHideShowQuickKey, Qt::LeftButton);
        QCOMPARE(RowOf(*w), Shown(kKey));
    }

    // Clearing asks first, with the key shown while it asks; No keeps the
    // key shown and puts the focus on the key button.
    void clearAsksFirst_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<Button>("reply");
        QTest::newRow("shown, Yes") << false << Button::Yes;
        QTest::newRow("shown, No") << false << Button::No;
        QTest::newRow("hidden, Yes") << true << Button::Yes;
        QTest::newRow("hidden, No") << true << Button::No;
    }

    void clearAsksFirst()
    {
        QFETCH(bool, hidden);
        QFETCH(Button, reply);
        auto w = f.start();
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, kKey);
        if (hidden)
            QTest::mouseClick(w->cmdHideShowQuickKey, Qt::LeftButton);
        w->cmdEncryptMessage->setToolTip(QStringLiteral("checksum"));
        w->cmdDecryptMessage->setToolTip(QStringLiteral("checksum"));
        f.services->messageBox.answers.enqueue(reply);

        QTest::mouseClick(w->cmdClearQuickKey, Qt::LeftButton);

        QCOMPARE(f.services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = f.services->messageBox.shown.first();
        QCOMPARE(box.title, w->cmdClearQuickKey->text());
        QCOMPARE(box.text, PT(372));
        QCOMPARE(box.buttons, platform::Buttons::YesNo);
        if (reply == Button::Yes) {
            QCOMPARE(RowOf(*w), NoKey());
            QVERIFY(w->cmdEncryptMessage->toolTip().isEmpty());
            QVERIFY(w->cmdDecryptMessage->toolTip().isEmpty());
        } else {
            QCOMPARE(RowOf(*w), Shown(kKey));
        }
        QCOMPARE(w->focusWidget(), w->cmdQuickKey);
    }

    void checksumInPlainView_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }

    // Once a key is set the row shows its four-digit checksum, in the
    // language of the window, across a change of language, until the key is
    // cleared; the tooltips of the commands carry it with one space.
    void checksumInPlainView()
    {
        QFETCH(int, language);
        auto w = f.start(language);
        QVERIFY(w);
        QCOMPARE(w->Frame5->title(), QString());
        MainWindowFixture::enterKey(*w, kKey);
        const QString checksum = QString::number(CRC::KeyChecksum(kKey));
        QCOMPARE(checksum.size(), 4);
        QCOMPARE(w->Frame5->title(), PT(645).arg(checksum));
        QVERIFY(w->Frame5->title().endsWith(checksum));
        QVERIFY(w->Frame5->isVisible());
        w->Clock_Timer();
        QCOMPARE(w->cmdEncryptMessage->toolTip(), PT(136).trimmed() + QLatin1Char(' ') + checksum);
        QVERIFY(!w->cmdEncryptMessage->toolTip().contains(QLatin1String("  ")));

        w->cboLanguage->setCurrentIndex(1 - language);
        QCOMPARE(Language::intLanguage, 1 - language);
        QCOMPARE(w->Frame5->title(), PT(645).arg(checksum));

        f.services->messageBox.answers.enqueue(Button::Yes);
        QTest::mouseClick(w->cmdClearQuickKey, Qt::LeftButton);
        QCOMPARE(w->Frame5->title(), QString());
        w->Clock_Timer();
        QCOMPARE(w->Frame5->title(), QString());
        QCOMPARE(w->cmdEncryptMessage->toolTip(), QString());
    }

    // A key to encrypt with is typed twice, one to decrypt with once.
    void dialogAsksTwiceOnlyToEncrypt()
    {
        auto w = f.start();
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, kKey);
        QCOMPARE(w->KeyDialog()->blnConfirmKey, true);
        QCOMPARE(RowOf(*w), Shown(kKey));
        // Two keys that differ are not taken.
        frmKeyboardWithDisplay *dialog = w->KeyDialog();
        bool yesShown = true;
        QTimer::singleShot(0, dialog, [dialog, &yesShown] {
            MainWindowFixture::typeText(dialog->txbKey, kOtherKey);
            MainWindowFixture::typeText(dialog->txbKeyAgain, kOtherKey + QStringLiteral("x"));
            yesShown = dialog->cmdYes->isVisible();
            QTest::keyClick(dialog->txbKeyAgain, Qt::Key_Return);
            if (dialog->isVisible())
                QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        });
        QTest::mouseClick(w->cmdQuickKey, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!yesShown);
        QCOMPARE(RowOf(*w), Shown(kKey));

        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        MainWindowFixture::enterKey(*w, kOtherKey);
        QCOMPARE(dialog->blnConfirmKey, false);
        QCOMPARE(RowOf(*w), Shown(kOtherKey));
    }

    // The focus goes to the button needed next: the key button without a
    // key, else the command of the mode.
    void focusFollowsTheState_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QString>("focus");
        QTest::newRow("encrypt, no key") << false << false << "cmdQuickKey";
        QTest::newRow("decrypt, no key") << false << true << "cmdQuickKey";
        QTest::newRow("encrypt, key") << true << false << "cmdEncryptMessage";
        QTest::newRow("decrypt, key") << true << true << "cmdDecryptMessage";
    }

    void focusFollowsTheState()
    {
        QFETCH(bool, withKey);
        QFETCH(bool, decrypt);
        QFETCH(QString, focus);
        auto w = f.start();
        QVERIFY(w);
        if (decrypt)
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        if (withKey)
            MainWindowFixture::enterKey(*w, kKey);
        w->SetTheFocus();
        QVERIFY(w->focusWidget());
        QCOMPARE(w->focusWidget()->objectName(), focus);
    }

    // Letters beyond Latin, and case-changing ones, are kept as typed.
    void keyKeepsEveryLetter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("German sharp s") << QStringLiteral("straße straße straße");
        QTest::newRow("Turkish dotted I") << QStringLiteral("İstanbul İzmir Ankara");
        QTest::newRow("Cyrillic") << QStringLiteral("Встреча в полдень у реки");
    }

    void keyKeepsEveryLetter()
    {
        QFETCH(QString, typed);
        auto w = f.start();
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, typed);
        QCOMPARE(RowOf(*w), Shown(typed));
    }
};

QTEST_MAIN(TestFrmMainKeyRow)
#include "tst_frmMainKeyRow.moc"
