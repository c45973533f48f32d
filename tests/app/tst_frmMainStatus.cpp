// The status around the message box: the text and clipboard size labels,
// the key checksum in the commands' tooltips, the buttons and tooltips that
// follow the window's content every second, and the randomness button that
// any edit of the message turns off.

#include "MainWindowFixture.h"

#include "keys/CRC.h"
#include "views/frmLargeTextbox.h"
#include "views/frmRandomnessGraphic.h"

#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>

using platform::Button;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

QString WithCount(int number, qsizetype count)
{
    return PT(number).replace(QLatin1Char('2'), QLocale().toString(qlonglong(count)));
}

// A message box that, while it is open, lets the clock tick as the event
// loop of a real modal box would.
class TickingMessageBox final : public platform::MessageBoxService {
public:
    frmMain *window = nullptr;
    int shown = 0;

    platform::Button show(QWidget *, const QString &, const QString &, platform::Buttons,
                          platform::Icon, platform::Button) override
    {
        ++shown;
        if (window && shown < 5)
            window->Clock_Timer();
        return platform::Button::Ok;
    }
};

} // namespace

class TestFrmMainStatus : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

private slots:
    void initTestCase() { QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat"))); }
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { QVERIFY(f.tearDown()); }

    void textboxLabel_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("text");
        QTest::newRow("empty") << 0 << 12;
        QTest::newRow("one character") << 1 << 11;
        QTest::newRow("two characters") << 2 << 12;
        QTest::newRow("thousands") << 342000 << 12;
    }

    void textboxLabel()
    {
        QFETCH(int, length);
        QFETCH(int, text);
        auto w = f.start();
        QVERIFY(w);
        w->txbText->setPlainText(QString(length, QLatin1Char('x')));
        w->Clock_Timer();
        QCOMPARE(w->lblTextbox->text(), text == 11 ? PT(11) : WithCount(12, length));
    }

    void clipboardLabel_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << 0 << PT(213);
        QTest::newRow("one character") << 1 << PT(26);
        QTest::newRow("232,000 characters") << 232000 << WithCount(27, 232000);
    }

    void clipboardLabel()
    {
        QFETCH(int, length);
        QFETCH(QString, expected);
        auto w = f.start();
        QVERIFY(w);
        f.services->clipboard.content = QString(length, QLatin1Char('c'));
        w->Clock_Timer();
        QCOMPARE(w->lblClipboard->text(), expected);
        // A click on the label reads the clipboard at once.
        f.services->clipboard.content = QStringLiteral("z");
        QTest::mouseClick(w->lblClipboard, Qt::LeftButton);
        QCOMPARE(w->lblClipboard->text(), PT(26));
    }

    // A clipboard that cannot be read is told once, not once per tick while
    // the box is open; the label is emptied.
    void unreadableClipboard()
    {
        auto w = f.start();
        QVERIFY(w);
        f.services->clipboard.failRead = true;
        f.services->messageBox.answers.enqueue(Button::Ok);
        w->Clock_Timer();
        QCOMPARE(f.services->messageBox.shown.size(), 1);
        QCOMPARE(f.services->messageBox.shown[0].title, PT(13));
        QCOMPARE(f.services->messageBox.shown[0].text, f.services->clipboard.failure);
        QCOMPARE(f.services->messageBox.shown[0].icon, platform::Icon::Exclamation);
        QVERIFY(w->lblClipboard->text().isEmpty());

        TickingMessageBox ticking;
        ticking.window = w.get();
        platform::Services replacement;
        replacement.messageBox = &ticking;
        replacement.clipboard = &f.services->clipboard;
        const platform::Services previous = platform::install(replacement);
        w->Clock_Timer();
        platform::install(previous);
        QCOMPARE(ticking.shown, 1);
    }

    // Both commands carry the key's checksum once the clock has ticked, and
    // lose it when the key is cleared.
    void checksumInTheCommandsTooltips()
    {
        auto w = f.start();
        QVERIFY(w);
        const QString key = QStringLiteral("Straße nach İzmir, 9 Uhr");
        MainWindowFixture::enterKey(*w, key);
        w->Clock_Timer();
        // One space between the words and the digits.
        const QString expected =
            PT(136).trimmed() + QLatin1Char(' ') + QString::number(CRC::KeyChecksum(key));
        QVERIFY(!expected.contains(QLatin1String("  ")));
        QCOMPARE(w->cmdEncryptMessage->toolTip(), expected);
        QCOMPARE(w->cmdDecryptMessage->toolTip(), expected);
        f.services->messageBox.answers.enqueue(Button::Yes);
        QTest::mouseClick(w->cmdClearQuickKey, Qt::LeftButton);
        QVERIFY(w->cmdEncryptMessage->toolTip().isEmpty());
        w->Clock_Timer();
        QVERIFY(w->cmdDecryptMessage->toolTip().isEmpty());
    }

    // Clear buttons, text-box buttons and tooltips follow the content.
    void clockFollowsTheContent_data()
    {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<bool>("filled");
        QTest::newRow("encrypt, empty") << false << false;
        QTest::newRow("encrypt, filled") << false << true;
        QTest::newRow("decrypt, empty") << true << false;
        QTest::newRow("decrypt, filled") << true << true;
    }

    void clockFollowsTheContent()
    {
        QFETCH(bool, decrypt);
        QFETCH(bool, filled);
        auto w = f.start();
        QVERIFY(w);
        if (decrypt)
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        const QString value = filled ? QStringLiteral("/srv/x") : QString();
        w->txbFile[0]->setText(value);
        w->txbFile[1]->setText(value);
        w->txbText->setPlainText(filled ? QStringLiteral("text") : QString());
        w->Clock_Timer();

        QCOMPARE(w->cmdClearFile[0]->isVisible(), filled);
        // The lower row's Clear never shows in decrypt mode.
        QCOMPARE(w->cmdClearFile[1]->isVisible(), filled && !decrypt);
        for (QWidget *button : std::initializer_list<QWidget *>{
                 w->cmdClearTextbox, w->cmdLoadSaveTextbox[1], w->cmdEnlargeTextbox})
            QCOMPARE(button->isEnabled(), filled);
        QCOMPARE(w->txbText->toolTip(), filled || decrypt ? QString() : PT(18));
        QCOMPARE(w->txbFile[0]->toolTip(), filled ? QString() : PT(decrypt ? 82 : 80));
        if (!decrypt)
            QCOMPARE(w->txbFile[1]->toolTip(), filled ? QString() : PT(81));
    }

    // The randomness report describes one message: typing into the message
    // or clearing it turns the button off.
    void editsTurnTheRandomnessButtonOff()
    {
        auto w = f.start();
        QVERIFY(w);
        w->cmdViewCiphertext->setEnabled(true);
        w->txbText->setFocus();
        QTest::keyClicks(w->txbText, QStringLiteral("a"));
        QVERIFY(!w->cmdViewCiphertext->isEnabled());

        w->cmdViewCiphertext->setEnabled(true);
        QTest::mouseClick(w->cmdClearTextbox, Qt::LeftButton);
        QVERIFY(w->txbText->toPlainText().isEmpty());
        QCOMPARE(w->lblTextbox->text(), WithCount(12, 0));
        QVERIFY(!w->cmdViewCiphertext->isEnabled());
        // Cleared for good: a trip to decrypt mode and back keeps it off.
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        QTest::mouseClick(w->optEncrypt, Qt::LeftButton);
        QVERIFY(!w->cmdViewCiphertext->isEnabled());
    }

    // The large text box: refused for an empty message; Save brings the
    // edited copy back.
    void enlargeTextbox()
    {
        auto w = f.start();
        QVERIFY(w);
        f.services->messageBox.answers.enqueue(Button::Ok);
        w->cmdEnlargeTextbox_Click();
        QCOMPARE(f.services->messageBox.shown.last().text, PT(44));
        QVERIFY(f.services->messageBox.shown.last().title.isEmpty());

        w->txbText->setPlainText(QStringLiteral("short"));
        w->Clock_Timer();
        frmLargeTextbox *large = w->LargeTextbox();
        QCOMPARE(large->cmdSave->text(), PT(95));
        QTimer::singleShot(0, large, [large] {
            QCOMPARE(large->txbText->toPlainText(), QStringLiteral("short"));
            large->txbText->setPlainText(QStringLiteral("a longer message"));
            QTest::mouseClick(large->cmdSave, Qt::LeftButton);
        });
        QTest::mouseClick(w->cmdEnlargeTextbox, Qt::LeftButton);
        QCOMPARE(w->txbText->toPlainText(), QStringLiteral("a longer message"));
        QCOMPARE(w->txbText->textCursor().position(), 0);
    }

    void randomnessReportOpens()
    {
        auto w = f.start();
        QVERIFY(w);
        w->cmdViewCiphertext->setEnabled(true);
        bool shown = false;
        QTimer::singleShot(0, w->RandomnessReport(), [&] {
            shown = w->RandomnessReport()->isVisible();
            QCOMPARE(w->RandomnessReport()->cmdClose->text(), PT(101));
            QTest::mouseClick(w->RandomnessReport()->cmdClose, Qt::LeftButton);
        });
        QTest::mouseClick(w->cmdViewCiphertext, Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY(!w->RandomnessReport()->isVisible());
    }
};

QTEST_MAIN(TestFrmMainStatus)
#include "tst_frmMainStatus.moc"
