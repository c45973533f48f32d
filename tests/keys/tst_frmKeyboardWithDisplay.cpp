// The key entry dialog: what it shows for each key typed, the bounds on the
// key's length, what Yes leaves in the key field, the other ways out, Enter,
// and where KeyboardWithDisplay puts the dialog.

#include "keys/CRC.h"
#include "keys/KeyStrength.h"
#include "keys/SuggestedKey.h"
#include "keys/frmKeyboardWithDisplay.h"
#include "forms/Placement.h"
#include "forms/Twips.h"
#include "support/FakeServices.h"
#include "text/Language.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

// Reads one text in a given language without disturbing the current one: it swaps
// Language::intLanguage, reads, then restores it, so a test's language setting survives the call.
QString textIn(int language, int number)
{
    const int current = Language::intLanguage;
    Language::intLanguage = language;
    const QString text = Language::ProgramText(number);
    Language::intLanguage = current;
    return text;
}

// n letters a, b, c, ... (wrapping after z).
QString letters(int n)
{
    // For example letters(28) is a through z followed by ab; i % 26 keeps every character a
    // lowercase Latin letter.
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}

// n letters, each followed by a space but the last.
QString spacedLetters(int n)
{
    // spacedLetters(3) is "a b c", 2n-1 characters long, so 16 letters take 31 characters and
    // still fit the field's 64.
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            s += QLatin1Char(' ');
        s += QChar(u'a' + i % 26);
    }
    return s;
}

// Types text one key at a time. QTest::keyClicks only carries Latin-1
// characters, so others go as key events that carry the character itself.
void type(QWidget *widget, const QString &text)
{
    // Each character goes in separately so the dialog's handling of a changed text runs once per
    // character, as for a user; characters from U+0100 up, such as İ (U+0130), take the
    // sendKeyEvent branch.
    for (QChar c : text) {
        if (c.unicode() < 0x100)
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What the dialog shows on its key row, in one line: the buttons and the
// question that are visible, then the count or checksum label.
QString shownState(const frmKeyboardWithDisplay &d)
{
    // The parts always come in the same order, so the string can be compared directly with
    // expectedState; an 8-letter key, for example, gives "Cancel | 8 " followed by text 103.
    QStringList parts;
    if (d.cmdYes->isVisible())
        parts << QStringLiteral("Yes");
    if (d.cmdNo->isVisible())
        parts << QStringLiteral("No");
    if (d.lblUseThisKey->isVisible())
        parts << QStringLiteral("question");
    if (d.cmdCancel->isVisible())
        parts << QStringLiteral("Cancel");
    // A hidden label is reported as "<no label>", so leftover text in a hidden label cannot match
    // an expected count or checksum.
    parts << (d.lblChecksumIs->isVisible() ? d.lblChecksumIs->text() : QStringLiteral("<no label>"));
    return parts.join(QStringLiteral(" | "));
}

// What the dialog should show for a key of `count` significant characters
// (the default bounds 16..64).
QString expectedState(const QString &key, int count)
{
    // Inside the bounds the row offers Yes and No with the question, and the label is text 136
    // followed by the checksum; outside them only Cancel shows, with the count.
    if (count >= 16 && count <= 64) {
        // The checksum is worked out by the same expression the tests compare intKeyChecksum
        // against, on the whole key with its spaces.
        const qint16 checksum = CRC::KeyChecksum(CRC::NormalizeKey(key));
        return QStringLiteral("Yes | No | question | ") + PT(136) + QString::number(checksum);
    }
    // Count 1 uses text 102 and every other count, 0 and counts above 64 included, uses text 103;
    // count 8 gives "8 " plus text 103, and count 0 gives "0 " plus text 103.
    const QString label = count == 1 ? QStringLiteral("1 ") + PT(102)
                                     : QString::number(count) + QLatin1Char(' ') + PT(103);
    return QStringLiteral("Cancel | ") + label;
}

} // namespace

// Each test builds its own dialog; the members only hold the temporary directories and the fake
// services that last for the whole run.
class TestKeyDialog : public QObject {
    Q_OBJECT

private:
    // Exported as XDG_CONFIG_HOME and XDG_RUNTIME_DIR in initTestCase, so settings and runtime
    // files go to directories that QTemporaryDir removes when the test object is destroyed.
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    std::unique_ptr<fakes::FakeServices> m_services;

    // Runs the dialog as the program does; `script` runs once it is shown.
    // Returns false when the script left the dialog open (it is then hidden
    // here so that the test goes on).
    bool run(frmKeyboardWithDisplay &d, QWidget *mainWindow, QWidget *randomnessButton,
             const std::function<void()> &script)
    {
        // The script is queued on a zero-delay timer so it runs from the event loop after
        // KeyboardWithDisplay has shown the dialog; leftOpen is captured by reference and read
        // once that call has returned.
        bool leftOpen = false;
        QTimer::singleShot(0, &d, [&] {
            script();
            if (d.isVisible()) {
                leftOpen = true;
                d.hide();
            }
        });
        d.KeyboardWithDisplay(mainWindow, randomnessButton);
        return !leftOpen;
    }

private slots:
    void initTestCase()
    {
        // The environment is set before FakeServices is constructed, so anything it opens goes to
        // the temporary directories.
        QVERIFY(m_config.isValid() && m_runtime.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_services = std::make_unique<fakes::FakeServices>();
        // Program texts come from slp.dat, and every test compares against texts read from it
        // rather than against literal strings.
        QVERIFY(Language::LoadProgramText(QStringLiteral("slp.dat")));
        // Each text used must exist and differ between languages 0 and 1; otherwise an English row
        // and a German row could both pass while the dialog showed the wrong language.
        for (int n : {57, 102, 103, 124, 127, 136})
            QVERIFY2(!textIn(0, n).isEmpty() && textIn(0, n) != textIn(1, n),
                     qPrintable(QStringLiteral("text %1 in English and German").arg(n)));
    }

    // Runs before each test function, so a test that switches to language 1 does not carry German
    // into the next one.
    void init() { Language::intLanguage = 0; }

    // The services are dropped here, before the temporary directories go away with the test
    // object.
    void cleanupTestCase() { m_services.reset(); }

    // --- What is shown for a key --------------------------------------

    void stateForKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");

        // The rows show how characters count: 16 pairs of e and U+0301 count 16, so the combining
        // mark is not counted, and 8 ß plus 8 letters count 16, so each ß counts as one.
        const QString sz = QStringLiteral(u"\u00DF");          // ß
        const QString dotI = QStringLiteral(u"\u0130");        // İ
        const QString eAcute = QStringLiteral(u"e\u0301");     // e + combining acute

        // Spaces never count: "  x  " counts 1, and spacedLetters(16), 31 characters long, counts
        // 16.
        QTest::newRow("nothing") << QString() << 0;
        QTest::newRow("spaces only") << QStringLiteral("     ") << 0;
        QTest::newRow("one letter") << QStringLiteral("x") << 1;
        QTest::newRow("one letter among spaces") << QStringLiteral("  x  ") << 1;
        QTest::newRow("two letters") << QStringLiteral("x y") << 2;
        QTest::newRow("15 letters separated by spaces") << spacedLetters(15) << 15;
        QTest::newRow("16 letters separated by spaces") << spacedLetters(16) << 16;
        // Digits and punctuation both count: the 17 characters less their 2 spaces give 15.
        QTest::newRow("15 letters, digits and marks") << QStringLiteral("A1,b2.C3 d4!e5? f") << 15;
        QTest::newRow("63 letters") << letters(63) << 63;
        QTest::newRow("64 letters") << letters(64) << 64;
        QTest::newRow("8 sharp s and 7 letters") << sz.repeated(8) + letters(7) << 15;
        QTest::newRow("8 sharp s and 8 letters") << sz.repeated(8) + letters(8) << 16;
        QTest::newRow("16 sharp s") << sz.repeated(16) << 16;
        QTest::newRow("64 sharp s") << sz.repeated(64) << 64;
        QTest::newRow("15 dotted capital I") << dotI.repeated(15) << 15;
        QTest::newRow("16 dotted capital I, spaced") << (dotI + QLatin1Char(' ')).repeated(16) << 16;
        // İstanbul (8), İzmir (5) and xyz (3) give 16, with İ counting one each time.
        QTest::newRow("dotted capital I among letters") << dotI + QStringLiteral("stanbul ") + dotI + QStringLiteral("zmir xyz") << 16;
        QTest::newRow("15 e with a separate accent") << eAcute.repeated(15) << 15;
        QTest::newRow("16 e with a separate accent") << eAcute.repeated(16) << 16;
    }

    // The count and the checksum follow the key as it is typed.
    void stateForKey()
    {
        QFETCH(QString, key);
        QFETCH(int, count);

        frmKeyboardWithDisplay d;
        d.show();
        type(d.txbKey, key);
        // The field must hold exactly what was typed; showing the count does not alter the text.
        QCOMPARE(d.txbKey->text(), key);
        QCOMPARE(shownState(d), expectedState(key, count));
        // intKeyChecksum is compared only from 16 characters up, so its value for a key below the
        // minimum is not tested.
        if (count >= 16)
            QCOMPARE(d.intKeyChecksum, CRC::KeyChecksum(CRC::NormalizeKey(key)));
    }

    // Every keystroke updates the row, in both directions across 15/16 and
    // up to the field's limit; the field refuses the 65th letter.
    void stateFollowsEachKeystroke()
    {
        frmKeyboardWithDisplay d;
        d.show();
        QCOMPARE(shownState(d), expectedState(QString(), 0));

        // 66 keystrokes: the last two go past the field's maxLength of 64, so qMin keeps the
        // expected length at 64 and the row must stay unchanged.
        int typed = 0;
        for (int i = 0; i < 66; ++i) {
            type(d.txbKey, QString(QChar(u'a' + i % 26)));
            typed = qMin(i + 1, 64);
            QCOMPARE(d.txbKey->text().size(), typed);
            QCOMPARE(shownState(d), expectedState(d.txbKey->text(), typed));
        }
        // Back down to nothing.
        for (int left = 63; left >= 0; --left) {
            QTest::keyClick(d.txbKey, Qt::Key_Backspace);
            QCOMPARE(d.txbKey->text().size(), left);
            QCOMPARE(shownState(d), expectedState(d.txbKey->text(), left));
        }
    }

    void fieldTakesAtMostMaxLength_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("count");

        const QString l65 = letters(65);
        QTest::newRow("65 letters typed") << "type" << QString() << l65 << letters(64) << 64;
        QTest::newRow("65 letters set") << "set" << QString() << l65 << letters(64) << 64;
        QTest::newRow("65 letters inserted") << "insert" << QString() << l65 << letters(64) << 64;
        QTest::newRow("65 letters pasted") << "paste" << QString() << l65 << letters(64) << 64;
        // The 60 letters are pasted first; of the six characters pasted after them, only WXYZ fit
        // in the four places left.
        QTest::newRow("pasted after 60 typed") << "paste" << letters(60) << QStringLiteral("WXYZ!?")
                                               << letters(60) + QStringLiteral("WXYZ") << 64;
        QTest::newRow("65th letter typed after 64 pasted")
            << "type" << letters(64) << QStringLiteral("q") << letters(64) << 64;
        // With spaces between, the field is full long before 64 letters.
        const QString spaced = QStringLiteral("ab ").repeated(30);
        QTest::newRow("letters and spaces typed") << "type" << QString() << spaced << spaced.left(64) << 43;
        QTest::newRow("letters and spaces pasted") << "paste" << QString() << spaced << spaced.left(64) << 43;
    }

    void fieldTakesAtMostMaxLength()
    {
        QFETCH(QString, how);
        QFETCH(QString, before);
        QFETCH(QString, entered);
        QFETCH(QString, kept);
        QFETCH(int, count);

        frmKeyboardWithDisplay d;
        d.show();
        // The limit is checked first, so the rows below test the default of 64.
        QCOMPARE(d.txbKey->maxLength(), 64);
        // before goes in through a Ctrl+V paste, which leaves the cursor at its end, so entered is
        // added after it.
        if (!before.isEmpty()) {
            QApplication::clipboard()->setText(before);
            QTest::keyClick(d.txbKey, Qt::Key_V, Qt::ControlModifier);
        }
        // how selects the way of entry; any value other than type, set or insert pastes through
        // the clipboard.
        if (how == QLatin1String("type")) {
            type(d.txbKey, entered);
        } else if (how == QLatin1String("set")) {
            d.txbKey->setText(entered);
        } else if (how == QLatin1String("insert")) {
            d.txbKey->insert(entered);
        } else {
            QApplication::clipboard()->setText(entered);
            QTest::keyClick(d.txbKey, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(d.txbKey->text(), kept);
        QCOMPARE(shownState(d), expectedState(kept, count));
    }

    void checksumIgnoresCaseAndSpacing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sameKey");

        // Each pair normalises to the same key, and every key has at least 16 non-space characters
        // (straße nach İstanbul has 18), so Yes shows for both.
        QTest::newRow("letter case") << QStringLiteral("correcthorsebatterystaple")
                                     << QStringLiteral("CORRECTHORSEBATTERYSTAPLE");
        QTest::newRow("spaces") << QStringLiteral("correct horse battery staple")
                                << QStringLiteral("correcthorsebatterystaple");
        QTest::newRow("case and spaces") << QStringLiteral("  Correct   Horse battery STAPLE ")
                                         << QStringLiteral("cOrReCtHoRsEbAtTeRySTaPlE");
        QTest::newRow("sharp s and dotted capital I")
            << QStringLiteral(u"stra\u00DFe nach \u0130stanbul")
            << QStringLiteral(u"STRA\u00DFENACH\u0130STANBUL");
    }

    void checksumIgnoresCaseAndSpacing()
    {
        QFETCH(QString, key);
        QFETCH(QString, sameKey);

        frmKeyboardWithDisplay d;
        d.show();
        type(d.txbKey, key);
        const QString first = d.lblChecksumIs->text();
        // Both the label text and intKeyChecksum are kept from the first key and compared after
        // the second is typed.
        const qint16 firstChecksum = d.intKeyChecksum;
        QCOMPARE(first, PT(136) + QString::number(CRC::KeyChecksum(CRC::NormalizeKey(key))));

        // clear() must bring the row back to the empty state, so the label seen after the second
        // key is produced afresh rather than left over.
        d.txbKey->clear();
        QCOMPARE(shownState(d), expectedState(QString(), 0));
        type(d.txbKey, sameKey);
        QCOMPARE(d.lblChecksumIs->text(), first);
        QCOMPARE(d.intKeyChecksum, firstChecksum);
        QVERIFY(d.cmdYes->isVisible());
    }

    // --- Each time the dialog is shown -------------------------------

    void layoutOnShow_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }

    void layoutOnShow()
    {
        QFETCH(int, language);
        Language::intLanguage = language;

        frmKeyboardWithDisplay d;
        // Text, cursor at 0 and blnUseThisKey true are set before show, so the checks below catch
        // what showing resets: the cursor goes to 8, the length of "some key", and the flag to
        // false.
        d.txbKey->setText(QStringLiteral("some key"));
        d.txbKey->setCursorPosition(0);
        d.blnUseThisKey = true;
        d.show();

        QCOMPARE(d.windowTitle(), textIn(language, 57));
        QCOMPARE(d.lblEntertheKey->text(), textIn(language, 124));
        QCOMPARE(d.lblUseThisKey->text(), textIn(language, 127));
        // "some key" has 7 non-space characters, below 16, so the label gives the count with text
        // 103 rather than a checksum.
        QCOMPARE(d.lblChecksumIs->text(), QStringLiteral("7 ") + textIn(language, 103));

        // The question stands left of Yes; the buttons on the checksum's row.
        QCOMPARE(d.lblUseThisKey->x(), Twips::ToPixels(forms::Left(d.cmdYes) - 3260));
        const int buttonRow = Twips::ToPixels(forms::Top(d.lblChecksumIs) + 100);
        QCOMPARE(d.cmdCancel->y(), buttonRow);
        QCOMPARE(d.cmdYes->y(), buttonRow);
        QCOMPARE(d.cmdNo->y(), buttonRow);

        QCOMPARE(d.txbKey->cursorPosition(), 8);
        QCOMPARE(d.blnUseThisKey, false);
        QCOMPARE(d.txbKey->maxLength(), 64);
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.txbKey));
    }

    // Texts, bounds and the key row are taken afresh at each show, even when
    // nothing was typed in between.
    void eachShowStartsAfresh()
    {
        frmKeyboardWithDisplay d;
        d.show();
        type(d.txbKey, QStringLiteral("abcdefgh"));
        QCOMPARE(shownState(d), expectedState(QStringLiteral("abcdefgh"), 8));
        // Focus is moved off the field before hiding, so the check after the next show proves that
        // showing gives focus back to txbKey.
        d.cmdCancel->setFocus();
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.cmdCancel));
        d.hide();

        // Language, bounds and the use flag change while hidden and nothing is typed, so every
        // change seen after show comes from showing.
        Language::intLanguage = 1;
        d.intMinKeyLength = 4;
        d.intMaxKeyLength = 6;
        d.blnUseThisKey = true;
        d.show();

        QCOMPARE(d.windowTitle(), textIn(1, 57));
        QCOMPARE(d.lblEntertheKey->text(), textIn(1, 124));
        QCOMPARE(d.lblUseThisKey->text(), textIn(1, 127));
        // The smaller limit cuts the key, which is then acceptable.
        QCOMPARE(d.txbKey->maxLength(), 6);
        QCOMPARE(d.txbKey->text(), QStringLiteral("abcdef"));
        QVERIFY(d.cmdYes->isVisible() && d.cmdNo->isVisible() && !d.cmdCancel->isVisible());
        QCOMPARE(d.lblChecksumIs->text(),
                 textIn(1, 136) + QString::number(CRC::KeyChecksum(CRC::NormalizeKey(QStringLiteral("abcdef")))));
        QCOMPARE(d.blnUseThisKey, false);
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.txbKey));

        // The field is full at 6, so typing g at the end leaves abcdef unchanged.
        QTest::keyClick(d.txbKey, Qt::Key_End);
        type(d.txbKey, QStringLiteral("g"));
        QCOMPARE(d.txbKey->text(), QStringLiteral("abcdef"));
        // setText also updates the row: 3 characters is below 4, so Cancel shows with a count, and
        // a count of 1 takes the singular text 102.
        d.txbKey->setText(QStringLiteral("abc"));
        QVERIFY(d.cmdCancel->isVisible() && !d.cmdYes->isVisible());
        QCOMPARE(d.lblChecksumIs->text(), QStringLiteral("3 ") + textIn(1, 103));
        d.txbKey->setText(QStringLiteral("a"));
        QCOMPARE(d.lblChecksumIs->text(), QStringLiteral("1 ") + textIn(1, 102));
    }

    // --- Leaving the dialog --------------------------------------------

    void yesTidiesSpaces_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tidied");

        QTest::newRow("leading, trailing and runs of spaces")
            << QStringLiteral("  two  leading,  runs   of spaces  ")
            << QStringLiteral("two leading, runs of spaces");
        QTest::newRow("long runs") << QStringLiteral("abcd     efgh        ijkl mnop")
                                   << QStringLiteral("abcd efgh ijkl mnop");
        QTest::newRow("nothing to tidy") << QStringLiteral("a key with single spaces")
                                         << QStringLiteral("a key with single spaces");
        // Runs of spaces shrink to one and leading and trailing spaces go, but tabs stay: the
        // leading tab keeps its space and the trailing " \t " loses only its last space.
        QTest::newRow("tabs stay, spaces beside them go")
            << QStringLiteral("\t key  with\t\ttabs   inside \t ")
            << QStringLiteral("\t key with\t\ttabs inside \t");
    }

    void yesTidiesSpaces()
    {
        QFETCH(QString, key);
        QFETCH(QString, tidied);

        // A parent window and a randomness button are passed because KeyboardWithDisplay takes
        // both; the button starts enabled so that Yes disabling it can be seen.
        QWidget mainWindow;
        mainWindow.resize(760, 500);
        QPushButton randomness(&mainWindow);
        QVERIFY(randomness.isEnabled());
        frmKeyboardWithDisplay d(&mainWindow);

        const bool closed = run(d, &mainWindow, &randomness, [&] {
            d.txbKey->setText(key); // tabs cannot be typed into the field
            QVERIFY(d.cmdYes->isVisible());
            QTest::mouseClick(d.cmdYes, Qt::LeftButton);
        });
        // closed being true means the Yes click closed the dialog itself, not the fallback hide in
        // run.
        QVERIFY(closed);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.txbKey->text(), tidied);
        QCOMPARE(d.blnUseThisKey, true);
        // Yes disables the randomness button; the other ways out, tested below, leave it enabled.
        QCOMPARE(randomness.isEnabled(), false);
        // Spaces never count, so the checksum is the one shown for the key.
        QCOMPARE(d.intKeyChecksum, CRC::KeyChecksum(CRC::NormalizeKey(key)));
    }

    void otherWaysOutLeaveKeyUnused_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("key");

        // acceptable has 19 non-space characters and tooShort 8, so No is offered only for the
        // first and Cancel only for the second.
        const QString acceptable = QStringLiteral("  an  acceptable key  here ");
        const QString tooShort = QStringLiteral("too  short ");
        QTest::newRow("No") << "no" << acceptable;
        QTest::newRow("Cancel") << "cancel" << tooShort;
        QTest::newRow("close box, key acceptable") << "close" << acceptable;
        QTest::newRow("close box, key too short") << "close" << tooShort;
        QTest::newRow("Escape, key acceptable") << "escape" << acceptable;
        QTest::newRow("Escape, key too short") << "escape" << tooShort;
    }

    void otherWaysOutLeaveKeyUnused()
    {
        QFETCH(QString, way);
        QFETCH(QString, key);

        QWidget mainWindow;
        mainWindow.resize(760, 500);
        QPushButton randomness(&mainWindow);
        frmKeyboardWithDisplay d(&mainWindow);

        const bool closed = run(d, &mainWindow, &randomness, [&] {
            type(d.txbKey, key);
            // The close box and Escape are tried with both keys, since they must lead to the same
            // outcome whichever buttons are showing.
            if (way == QLatin1String("no"))
                QTest::mouseClick(d.cmdNo, Qt::LeftButton);
            else if (way == QLatin1String("cancel"))
                QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
            else if (way == QLatin1String("close"))
                d.close();
            else
                QTest::keyClick(d.txbKey, Qt::Key_Escape);
        });
        QVERIFY(closed);
        QCOMPARE(d.blnUseThisKey, false);
        QCOMPARE(d.txbKey->text(), key); // only Yes tidies the key
        // Leaving without Yes leaves the randomness button enabled.
        QCOMPARE(randomness.isEnabled(), true);
    }

    void enterAcceptsOnlyAcceptableKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("enterKey");
        QTest::addColumn<bool>("accepted");

        // Return and keypad Enter are each tried at 15 and 16 characters; the row with nothing
        // typed shows that Enter also leaves the dialog open when only Cancel is offered.
        QTest::newRow("15 letters, Return") << spacedLetters(15) << int(Qt::Key_Return) << false;
        QTest::newRow("16 letters, Return") << spacedLetters(16) << int(Qt::Key_Return) << true;
        QTest::newRow("15 letters, keypad Enter") << letters(15) << int(Qt::Key_Enter) << false;
        QTest::newRow("16 letters, keypad Enter") << letters(16) << int(Qt::Key_Enter) << true;
        QTest::newRow("nothing typed, Return") << QString() << int(Qt::Key_Return) << false;
    }

    void enterAcceptsOnlyAcceptableKey()
    {
        QFETCH(QString, key);
        QFETCH(int, enterKey);
        QFETCH(bool, accepted);

        QWidget mainWindow;
        mainWindow.resize(760, 500);
        QPushButton randomness(&mainWindow);
        frmKeyboardWithDisplay d(&mainWindow);
        // The state right after Enter is taken inside the script, before the Cancel click that
        // closes a dialog Enter left open.
        bool openAfterEnter = false;
        bool useAfterEnter = false;

        run(d, &mainWindow, &randomness, [&] {
            type(d.txbKey, key);
            QTest::keyClick(d.txbKey, Qt::Key(enterKey));
            openAfterEnter = d.isVisible();
            useAfterEnter = d.blnUseThisKey;
            if (d.isVisible())
                QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
        });
        QCOMPARE(openAfterEnter, !accepted);
        QCOMPARE(useAfterEnter, accepted);
        QCOMPARE(d.blnUseThisKey, accepted);
        QCOMPARE(randomness.isEnabled(), !accepted);
    }

    // A key used once does not count as chosen the next time the dialog is
    // opened and left without Yes.
    void reopeningAfterYesStartsUnused()
    {
        QWidget mainWindow;
        mainWindow.resize(760, 500);
        QPushButton randomness(&mainWindow);
        frmKeyboardWithDisplay d(&mainWindow);

        QVERIFY(run(d, &mainWindow, &randomness, [&] {
            type(d.txbKey, letters(20));
            QTest::mouseClick(d.cmdYes, Qt::LeftButton);
        }));
        QCOMPARE(d.blnUseThisKey, true);

        // Starts true, so a false afterwards proves the reopened dialog cleared the flag rather
        // than the script never running.
        bool useWhenShown = true;
        QString stateWhenShown;
        QVERIFY(run(d, &mainWindow, &randomness, [&] {
            useWhenShown = d.blnUseThisKey;
            stateWhenShown = shownState(d);
            QTest::mouseClick(d.cmdNo, Qt::LeftButton);
        }));
        QCOMPARE(useWhenShown, false);
        // The 20 letters typed before are still in the field, so the reopened dialog shows Yes and
        // No with their checksum.
        QCOMPARE(stateWhenShown, expectedState(letters(20), 20));
        QCOMPARE(d.blnUseThisKey, false);
    }

    // --- A new key, typed twice ------------------------------------------

    void typedTwice_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<QString>("advice");

        // advice is the lblKeyAdvice text expected after the second field is typed: 642, 641 or
        // 654 by case, empty when the first key is too short, and for the weak key several texts
        // joined by single spaces.
        const QString key = QStringLiteral("correct horse battery staple");
        QTest::newRow("the same") << key << key << true << PT(642);
        // Case and spacing are ignored when comparing, so this pair counts as the same key.
        QTest::newRow("the same after normalisation")
            << key << QStringLiteral("  CorrectHorse  BATTERY staple") << true << PT(642);
        QTest::newRow("one letter differs")
            << key << QStringLiteral("correct horse battery stable") << false << PT(641);
        QTest::newRow("second shorter") << key << QStringLiteral("correct horse") << false << PT(641);
        QTest::newRow("second empty") << key << QString() << false << PT(654);
        QTest::newRow("second only spaces") << key << QStringLiteral("   ") << false << PT(654);
        // abc is below the minimum of 16, so even two matching fields give no Yes and no advice.
        QTest::newRow("first too short, both the same")
            << QStringLiteral("abc") << QStringLiteral("abc") << false << QString();
        QTest::newRow("weak, the same") << QStringLiteral("passwordpassword")
                                        << QStringLiteral("password password") << true
                                        << PT(642) + QLatin1Char(' ') + PT(646) + QLatin1Char(' ')
                                               + PT(647) + QLatin1Char(' ') + PT(652);
    }

    // Yes only for two fields with the same key, and the advice line says
    // why while the user types; two keys that differ are never taken.
    void typedTwice()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, acceptable);
        QFETCH(QString, advice);

        QWidget mainWindow;
        mainWindow.resize(760, 500);
        QPushButton randomness(&mainWindow);
        frmKeyboardWithDisplay d(&mainWindow);
        // blnConfirmKey is set before showing, so the dialog shows the second field, the
        // suggestion button and the advice line.
        d.blnConfirmKey = true;
        bool yesShown = false;
        bool cancelShown = false;
        QString adviceShown;
        bool openAfterEnter = false;
        run(d, &mainWindow, &randomness, [&] {
            QVERIFY(d.txbKeyAgain->isVisible() && d.lblKeyAgain->isVisible());
            type(d.txbKey, first);
            // Tab must move focus straight from the first field to the second.
            QTest::keyClick(d.txbKey, Qt::Key_Tab);
            QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.txbKeyAgain));
            type(d.txbKeyAgain, second);
            yesShown = d.cmdYes->isVisible();
            cancelShown = d.cmdCancel->isVisible();
            adviceShown = d.lblKeyAdvice->text();
            // Neither Enter nor a click behind the dialog's back takes two
            // keys that differ.
            QTest::keyClick(d.txbKeyAgain, Qt::Key_Return);
            // When Enter left the dialog open, the Yes handler is called directly, which checks
            // that the handler itself refuses keys that differ, not only that its button is
            // hidden.
            if (d.isVisible())
                d.cmdYes_Click();
            openAfterEnter = d.isVisible();
            if (d.isVisible())
                QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
        });
        QCOMPARE(yesShown, acceptable);
        QCOMPARE(cancelShown, !acceptable);
        QCOMPARE(adviceShown, advice);
        QCOMPARE(openAfterEnter, !acceptable);
        QCOMPARE(d.blnUseThisKey, acceptable);
        if (acceptable)
            QCOMPARE(d.txbKey->text(), first.simplified());
        // The second field keeps nothing once the dialog is closed.
        QCOMPARE(d.txbKeyAgain->text(), QString());
    }

    // A key to decrypt with is typed once: one field, no suggestion, no
    // advice, and the dialog keeps its height.
    void decryptModeHasOneField()
    {
        // one keeps the single-field default and two has blnConfirmKey set, so the two can be
        // compared for visibility and height.
        frmKeyboardWithDisplay one;
        one.show();
        frmKeyboardWithDisplay two;
        two.blnConfirmKey = true;
        two.show();
        for (QWidget *w : std::initializer_list<QWidget *>{one.txbKeyAgain, one.lblKeyAgain,
                                                          one.cmdSuggestKey, one.lblKeyAdvice})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        for (QWidget *w : std::initializer_list<QWidget *>{two.txbKeyAgain, two.lblKeyAgain,
                                                          two.cmdSuggestKey, two.lblKeyAdvice})
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(two.height() > one.height());
        // A 16-character key still gets the plain Yes and No row with one field.
        type(one.txbKey, QStringLiteral("passwordpassword"));
        QCOMPARE(shownState(one), expectedState(QStringLiteral("passwordpassword"), 16));
        // The rows of the two-field dialog do not overlap.
        QVERIFY(two.txbKeyAgain->geometry().top() > two.txbKey->geometry().bottom());
        QVERIFY(two.lblChecksumIs->geometry().top() > two.txbKeyAgain->geometry().bottom());
        QVERIFY(two.lblKeyAdvice->geometry().top() > two.cmdYes->geometry().bottom());
        QVERIFY(two.lblKeyAdvice->geometry().bottom() < two.height());
    }

    void fieldsLabelledForAssistiveTechnology_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }

    void fieldsLabelledForAssistiveTechnology()
    {
        QFETCH(int, language);
        Language::intLanguage = language;
        frmKeyboardWithDisplay d;
        d.blnConfirmKey = true;
        d.show();
        // Each label is the buddy of its field, and the second field has its own accessible name,
        // unlike the first, and the same limit of 64.
        QCOMPARE(d.lblKeyAgain->text(), textIn(language, 640));
        QCOMPARE(d.lblKeyAgain->buddy(), static_cast<QWidget *>(d.txbKeyAgain));
        QCOMPARE(d.lblEntertheKey->buddy(), static_cast<QWidget *>(d.txbKey));
        QCOMPARE(d.txbKeyAgain->accessibleName(), textIn(language, 653));
        QCOMPARE(d.cmdSuggestKey->text(), textIn(language, 643));
        QVERIFY(d.txbKeyAgain->accessibleName() != d.txbKey->accessibleName());
        QCOMPARE(d.txbKeyAgain->maxLength(), 64);
    }

    void suggestFillsBothFields_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }

    // Six words of the current language in both fields, in clear; a key the
    // rules accept and the strength warning leaves alone; a new one each
    // time.
    void suggestFillsBothFields()
    {
        QFETCH(int, language);
        Language::intLanguage = language;
        // The word list for the current language; the test requires it to hold exactly 7776 words.
        const QStringList &list = SuggestedKey::Words(language == 1 ? SuggestedKey::WordList::German
                                                                    : SuggestedKey::WordList::English);
        QCOMPARE(list.size(), 7776);

        frmKeyboardWithDisplay d;
        d.blnConfirmKey = true;
        d.show();
        QStringList suggested;
        // Two presses: each must put six listed words, separated by single spaces, in both fields,
        // and the two keys must differ.
        for (int press = 0; press < 2; ++press) {
            QTest::mouseClick(d.cmdSuggestKey, Qt::LeftButton);
            const QString key = d.txbKey->text();
            QCOMPARE(d.txbKeyAgain->text(), key);
            QCOMPARE(d.txbKey->echoMode(), QLineEdit::Normal);
            QCOMPARE(d.txbKeyAgain->echoMode(), QLineEdit::Normal);
            const QStringList words = key.split(QLatin1Char(' '));
            QCOMPARE(words.size(), 6);
            for (const QString &word : words)
                QVERIFY2(list.contains(word), qPrintable(word));
            // KeyLengthIsValid, a visible Yes and KeyStrength::IsWeak must all agree that the
            // suggestion is acceptable and not weak.
            QVERIFY(d.KeyLengthIsValid());
            QVERIFY(d.cmdYes->isVisible());
            QVERIFY(!KeyStrength::IsWeak(key));
            QCOMPARE(d.lblKeyAdvice->text(), textIn(language, 642) + QLatin1Char(' ') + textIn(language, 644));
            suggested << key;
        }
        QVERIFY(suggested.at(0) != suggested.at(1));
        // Changed by hand, it is no longer the suggestion.
        type(d.txbKey, QStringLiteral("x"));
        QCOMPARE(d.lblKeyAdvice->text(), textIn(language, 641));
    }

    void placedUnderMainWindow_data()
    {
        QTest::addColumn<QRect>("mainGeometry");
        QTest::newRow("760 wide at 130, 90") << QRect(130, 90, 760, 500);
        QTest::newRow("900 wide at 10, 300") << QRect(10, 300, 900, 520);
    }

    void placedUnderMainWindow()
    {
        QFETCH(QRect, mainGeometry);

        // The main window is shown and exposed first, so its frameGeometry includes the window
        // frame when the dialog is placed against it.
        QWidget mainWindow;
        mainWindow.setGeometry(mainGeometry);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QPushButton randomness(&mainWindow);
        frmKeyboardWithDisplay d(&mainWindow);

        QPoint shownAt;
        int shownWidth = 0;
        QVERIFY(run(d, &mainWindow, &randomness, [&] {
            // Position and width are read while the dialog is open, as KeyboardWithDisplay left
            // them when showing it.
            shownAt = d.frameGeometry().topLeft();
            shownWidth = d.width();
            QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
        }));
        const QRect frame = mainWindow.frameGeometry();
        QCOMPARE(shownWidth, mainWindow.width());
        // The dialog's frame must start at the left edge of the main window's frame, a fixed
        // number of twips below its top, turned into pixels with Twips::ToPixels.
        QCOMPARE(shownAt, QPoint(frame.left(), frame.top() + Twips::ToPixels(4340)));
    }
};

// QTEST_MAIN creates a QApplication, which the dialogs, key events and clipboard need.
QTEST_MAIN(TestKeyDialog)
#include "tst_frmKeyboardWithDisplay.moc"
