// The large text box: what it takes over from the main window when it opens,
// where it stands and how small it may get, the row of buttons under the
// text, copying to the clipboard, and Save against Close.

#include "views/frmLargeTextbox.h"

#include "forms/Placement.h"
#include "forms/Twips.h"
#include "support/FakeServices.h"
#include "text/Language.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <functional>
#include <memory>

using namespace forms;

namespace {

// Switches Language::intLanguage only for the one ProgramText lookup and then restores it, so a
// test can compute a caption in any language without changing the language the box is shown in.
QString textIn(int language, int number)
{
    const int current = Language::intLanguage;
    Language::intLanguage = language;
    const QString text = Language::ProgramText(number);
    Language::intLanguage = current;
    return text;
}

// A stand-in for the main window: a window of the given size in twips with
// its message box where the main window has it.
struct MainWindow {
    QWidget window;
    QPlainTextEdit *text = nullptr;

    // The defaults of 10965 by 7500 twips are the designed main window; the placement rows show
    // that this size yields a box of 10965 by 5900.
    MainWindow(int width = 10965, int height = 7500)
    {
        // The window sits away from the screen origin so that the box's position can be compared
        // against it rather than against zero.
        window.move(40, 30);
        window.resize(Twips::ToPixels(width), Twips::ToPixels(height));
        text = new QPlainTextEdit(&window);
        // The message box is placed in the same units that Left, Top, Width and Height read back,
        // which lets the opening test compare its left edge directly with the box's text.
        Place(text, 105, 460, 10725, 1800);
    }
};

// Selects characters [start, end) of the working copy.
void select(frmLargeTextbox &box, int start, int end)
{
    // The anchor goes to start and the caret to end, so end < start gives a backwards selection
    // and start == end clears the selection.
    QTextCursor cursor = box.txbText->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    box.txbText->setTextCursor(cursor);
}

int right(const QWidget *w)
{
    // The edge just past the widget, in twips; for example Left 105 and Width 10725 give 10830.
    return Left(w) + Width(w);
}

int bottom(const QWidget *w)
{
    return Top(w) + Height(w);
}

// The row of buttons as the window lays it out: copy under the text box's
// left edge, Close's right edge on the text box's right edge, Save centred
// in the gap between them, all on one line 100 twips under the text box.
// Positions are whole pixels, so one pixel (15 twips) of rounding is allowed
// where the design adds amounts that are not whole pixels.
void verifyButtonRow(const frmLargeTextbox &box)
{
    const QWidget *text = box.txbText;
    // 15 twips is one pixel, the smallest step a position can round by.
    QVERIFY(qAbs(Top(box.cmdCopyToClipboard) - (bottom(text) + 100)) <= 15);
    QCOMPARE(Left(box.cmdCopyToClipboard), Left(text));
    QCOMPARE(Top(box.cmdSave), Top(box.cmdCopyToClipboard));
    QCOMPARE(Top(box.cmdCancel), Top(box.cmdCopyToClipboard));
    QCOMPARE(right(box.cmdCancel), right(text));
    // Save and Close have a fixed width of 1700 twips whatever the copy button's caption.
    QVERIFY(qAbs(Width(box.cmdSave) - 1700) <= 15);
    QVERIFY(qAbs(Width(box.cmdCancel) - 1700) <= 15);

    const int gapBefore = Left(box.cmdSave) - right(box.cmdCopyToClipboard);
    const int gapAfter = Left(box.cmdCancel) - right(box.cmdSave);
    QVERIFY2(gapBefore >= 0 && gapAfter >= 0,
             qPrintable(QStringLiteral("Save overlaps: gaps %1 and %2").arg(gapBefore).arg(gapAfter)));
    // Each gap can be off by one pixel of rounding, so the two gaps together may differ by up to
    // two pixels (30 twips).
    QVERIFY2(qAbs(gapBefore - gapAfter) <= 30,
             qPrintable(QStringLiteral("Save not centred: gaps %1 and %2").arg(gapBefore).arg(gapAfter)));
    // Everything lies inside the window.
    for (const QWidget *w : {static_cast<const QWidget *>(box.txbText),
                             static_cast<const QWidget *>(box.cmdCopyToClipboard),
                             static_cast<const QWidget *>(box.cmdSave),
                             static_cast<const QWidget *>(box.cmdCancel)})
        QVERIFY2(box.rect().contains(w->geometry()), qPrintable(w->objectName()));
}

} // namespace

// Each test builds its own MainWindow and box, so no layout or text state carries over from one
// test to the next.
class tst_frmLargeTextbox : public QObject {
    Q_OBJECT

private:
    // Temporary folders that initTestCase points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at, so
    // settings written during the tests land there.
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    // The fake services hold the clipboard content and the message box record that the tests read
    // back.
    std::unique_ptr<fakes::FakeServices> m_services;

    // Opens the box for the main window as the enlarge command does; script
    // runs once it is shown. Returns false when the script left it open (it
    // is then hidden here so that the test goes on).
    static bool run(frmLargeTextbox &box, MainWindow &main, const std::function<void()> &script)
    {
        // Read only after ShowFor returns, so it reflects the script's outcome only if ShowFor
        // returns after the zero-time timer has fired inside the showing's event loop.
        bool leftOpen = false;
        QTimer::singleShot(0, &box, [&] {
            // A failing QCOMPARE or QVERIFY in the script returns from this lambda only; the box
            // then stays visible, is hidden below, and run returns false, so the caller's QVERIFY
            // fails too.
            script();
            if (box.isVisible()) {
                leftOpen = true;
                // Hiding is what ends the showing, so without this a failed script would leave
                // ShowFor waiting.
                box.hide();
            }
        });
        box.ShowFor(&main.window, main.text);
        return !leftOpen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_runtime.isValid());
        // The variables are set before the fake services are created, so everything they set up
        // sees the temporary folders.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_services = std::make_unique<fakes::FakeServices>();
        QVERIFY(Language::LoadProgramText(QStringLiteral("slp.dat")));
        // Texts 175 (nothing selected) and 176 (a selection) must exist and differ between
        // languages 0 and 1, or the caption checks could pass against the wrong text.
        for (int n : {175, 176})
            QVERIFY2(!textIn(0, n).isEmpty() && textIn(0, n) != textIn(1, n),
                     qPrintable(QStringLiteral("text %1 in English and German").arg(n)));
        // The two captions must differ from each other, or a caption that never changed would go
        // unnoticed.
        QVERIFY(textIn(0, 175) != textIn(0, 176));
    }

    void init()
    {
        // copyButtonFollowsSelectionAndLanguage changes the language, so each test starts again
        // from language 0.
        Language::intLanguage = 0;
        m_services->clipboard.content.clear();
    }

    // A message box that the fakes did not expect fails whichever test showed it.
    void cleanup() { QVERIFY(!m_services->messageBox.unexpected); }

    // Destroys the fake services while the test application is still running.
    void cleanupTestCase() { m_services.reset(); }

    // --- Opening --------------------------------------------------------

    void openingCopiesTextAndReadOnlyState_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readOnly");

        QTest::newRow("editable") << QStringLiteral("Dear Anna,\nsee you on Monday.\n\nBen") << false;
        QTest::newRow("read-only") << QStringLiteral("Decrypted message") << true;
        QTest::newRow("accents and a trailing break")
            << QStringLiteral(u"Grüße aus Köln – à bientôt\n") << false;
        // 5000 lines of eleven characters, 55000 characters in all, check that a long text is
        // copied in full.
        QTest::newRow("long, read-only") << QStringLiteral("0123456789\n").repeated(5000) << true;
    }

    void openingCopiesTextAndReadOnlyState()
    {
        QFETCH(QString, text);
        QFETCH(bool, readOnly);

        MainWindow main;
        main.text->setPlainText(text);
        main.text->setReadOnly(readOnly);
        // The caret at the end of the main text must not carry over.
        main.text->moveCursor(QTextCursor::End);
        frmLargeTextbox box(&main.window);
        // A text box left read-only by an earlier showing takes the new state.
        box.txbText->setReadOnly(!readOnly);

        QVERIFY(run(box, main, [&] {
            QCOMPARE(box.txbText->toPlainText(), text);
            QCOMPARE(box.txbText->isReadOnly(), readOnly);
            QCOMPARE(box.txbText->textCursor().position(), 0);
            QVERIFY(!box.txbText->textCursor().hasSelection());
            // With no selection the caption is text 175 in language 0, the language init sets.
            QCOMPARE(box.cmdCopyToClipboard->text(), textIn(0, 175));
            QCOMPARE(Left(box.txbText), Left(main.text));
            QVERIFY(box.isModal());
            box.cmdCancel->click();
        }));
    }

    // Each opening takes the main window's text afresh: an edit closed
    // without Save is gone, and a later change of the main text shows.
    void eachOpeningStartsFromTheMainText()
    {
        MainWindow main;
        main.text->setPlainText(QStringLiteral("first"));
        frmLargeTextbox box(&main.window);

        // The same box object is shown three times; the edit in the first showing must not survive
        // Close.
        QVERIFY(run(box, main, [&] {
            box.txbText->setPlainText(QStringLiteral("edited, then closed"));
            box.cmdCancel->click();
        }));
        QVERIFY(run(box, main, [&] {
            QCOMPARE(box.txbText->toPlainText(), QStringLiteral("first"));
            box.cmdCancel->click();
        }));
        main.text->setPlainText(QStringLiteral("second"));
        // The read-only state is also taken afresh; the first two showings were editable.
        main.text->setReadOnly(true);
        QVERIFY(run(box, main, [&] {
            QCOMPARE(box.txbText->toPlainText(), QStringLiteral("second"));
            QVERIFY(box.txbText->isReadOnly());
            box.cmdCancel->click();
        }));
    }

    // --- Place and size -------------------------------------------------

    void placedOverTheMainWindow_data()
    {
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<int>("mainHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");

        // Each row follows one rule: width is the main width but at least 9000, height is the main
        // height minus 1600 but at least 4000; for example 8000 by 3000 gives 9000 and max(1400,
        // 4000) = 4000.
        QTest::newRow("designed main window") << 10965 << 7500 << 10965 << 5900;
        QTest::newRow("large main window") << 15000 << 11000 << 15000 << 9400;
        QTest::newRow("small main window gets the minimum") << 8000 << 3000 << 9000 << 4000;
        QTest::newRow("narrow main window") << 8000 << 9000 << 9000 << 7400;
        QTest::newRow("low main window") << 12000 << 5000 << 12000 << 4000;
    }

    void placedOverTheMainWindow()
    {
        QFETCH(int, mainWidth);
        QFETCH(int, mainHeight);
        QFETCH(int, width);
        QFETCH(int, height);

        MainWindow main(mainWidth, mainHeight);
        main.text->setPlainText(QStringLiteral("text"));
        frmLargeTextbox box(&main.window);

        QVERIFY(run(box, main, [&] {
            // The left edges match exactly in pixels; the top lies 1400 twips below the main
            // window's, within one pixel.
            QCOMPARE(box.pos().x(), main.window.pos().x());
            QVERIFY(qAbs(Twips::FromPixels(box.pos().y() - main.window.pos().y()) - 1400) <= 15);
            QVERIFY2(qAbs(Width(&box) - width) <= 15, qPrintable(QString::number(Width(&box))));
            QVERIFY2(qAbs(Height(&box) - height) <= 15, qPrintable(QString::number(Height(&box))));
            QVERIFY(Width(&box) >= 9000 && Height(&box) >= 4000);
            // The text box keeps a fixed margin: 500 twips narrower than the window and
            // FrameHeight minus 1250 twips off its height, leaving room for the button row.
            QVERIFY(qAbs(Width(box.txbText) - (Width(&box) - 500)) <= 15);
            QVERIFY(qAbs(Height(box.txbText) - (Height(&box) + forms::FrameHeight - 1250)) <= 15);
            verifyButtonRow(box);
            box.cmdCancel->click();
        }));
    }

    void resizingKeepsTheMinimumAndTheLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<int>("expectedHeight");

        // 8985 and 3985 are one pixel (15 twips) short of the minimum and must still be raised to
        // 9000 and 4000.
        QTest::newRow("the minimum itself") << 9000 << 4000 << 9000 << 4000;
        QTest::newRow("too narrow and too low") << 4500 << 1500 << 9000 << 4000;
        QTest::newRow("too narrow only") << 8985 << 6000 << 9000 << 6000;
        QTest::newRow("too low only") << 12000 << 3985 << 12000 << 4000;
        QTest::newRow("large") << 21000 << 14000 << 21000 << 14000;
        QTest::newRow("odd size") << 9731 << 5117 << 9731 << 5117;
    }

    void resizingKeepsTheMinimumAndTheLayout()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, expectedWidth);
        QFETCH(int, expectedHeight);

        MainWindow main;
        main.text->setPlainText(QStringLiteral("text"));
        frmLargeTextbox box(&main.window);
        QVERIFY(run(box, main, [&] {
            // resize takes pixels, so the twip sizes are converted; odd twip sizes round to whole
            // pixels, hence the 15 twip tolerance below.
            box.resize(Twips::ToPixels(width), Twips::ToPixels(height));
            QVERIFY2(qAbs(Width(&box) - expectedWidth) <= 15, qPrintable(QString::number(Width(&box))));
            QVERIFY2(qAbs(Height(&box) - expectedHeight) <= 15,
                     qPrintable(QString::number(Height(&box))));
            QVERIFY(Width(&box) >= 9000 && Height(&box) >= 4000);
            QVERIFY(qAbs(Width(box.txbText) - (Width(&box) - 500)) <= 15);
            QVERIFY(qAbs(Height(box.txbText) - (Height(&box) + forms::FrameHeight - 1250)) <= 15);
            verifyButtonRow(box);
            box.cmdCancel->click();
        }));
    }

    // --- The copy button ------------------------------------------------

    void copyButtonFollowsSelectionAndLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("caption");
        // The copy button's width in twips for each caption; the German captions are wider than
        // the English and Spanish ones.
        QTest::addColumn<int>("width");

        QTest::newRow("English, nothing selected") << 0 << false << 175 << 2500;
        QTest::newRow("English, selection") << 0 << true << 176 << 3750;
        QTest::newRow("German, nothing selected") << 1 << false << 175 << 3500;
        QTest::newRow("German, selection") << 1 << true << 176 << 5000;
        QTest::newRow("Spanish, nothing selected") << 2 << false << 175 << 2500;
        QTest::newRow("Spanish, selection") << 2 << true << 176 << 3750;
    }

    // At the smallest window the widest button still leaves Save standing
    // clear and centred between it and Close.
    void copyButtonFollowsSelectionAndLanguage()
    {
        QFETCH(int, language);
        QFETCH(bool, selected);
        QFETCH(int, caption);
        QFETCH(int, width);

        Language::intLanguage = language;
        // An 8000 by 3000 main window gives the minimum box of 9000 by 4000, the tightest room for
        // the widest caption (German with a selection, 5000 twips).
        MainWindow main(8000, 3000);
        main.text->setPlainText(QStringLiteral("one two three"));
        frmLargeTextbox box(&main.window);
        QVERIFY(run(box, main, [&] {
            if (selected)
                select(box, 4, 7);
            QCOMPARE(box.cmdCopyToClipboard->text(), textIn(language, caption));
            QVERIFY2(qAbs(Width(box.cmdCopyToClipboard) - width) <= 15,
                     qPrintable(QString::number(Width(box.cmdCopyToClipboard))));
            verifyButtonRow(box);
            // Back to nothing selected.
            select(box, 2, 2);
            QCOMPARE(box.cmdCopyToClipboard->text(), textIn(language, 175));
            verifyButtonRow(box);
            box.cmdCancel->click();
        }));
    }

    // Selecting with the mouse changes the caption once the button is
    // released; a click that clears the selection changes it back.
    void mouseSelectionUpdatesTheCopyButton()
    {
        MainWindow main;
        main.text->setPlainText(QStringLiteral("alpha beta gamma"));
        frmLargeTextbox box(&main.window);
        QVERIFY(run(box, main, [&] {
            QWidget *viewport = box.txbText->viewport();
            QTextCursor at = box.txbText->textCursor();
            at.setPosition(8); // inside "beta"
            // The centre of the caret rectangle at position 8 lies inside "beta", so the double
            // click selects that word.
            const QPoint inBeta = box.txbText->cursorRect(at).center();
            at.setPosition(1); // inside "alpha"
            const QPoint inAlpha = box.txbText->cursorRect(at).center();

            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, inBeta);
            // QTRY waits because the caption may change only after the mouse button has been
            // released.
            QTRY_COMPARE(box.cmdCopyToClipboard->text(), textIn(0, 176));
            QCOMPARE(box.txbText->textCursor().selectedText(), QStringLiteral("beta"));

            // A single click inside "alpha" drops the selection and puts the caret there.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, inAlpha);
            QTRY_COMPARE(box.cmdCopyToClipboard->text(), textIn(0, 175));
            QVERIFY(!box.txbText->textCursor().hasSelection());
            box.cmdCancel->click();
        }));
    }

    // --- Copying --------------------------------------------------------

    void copy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("copied");
        // Where the caret must be after copying: the start of the selection whichever way it ran,
        // or the caret itself when nothing was selected.
        QTest::addColumn<int>("caret");

        // Positions in this text: "line one" is 0 to 7, the breaks are at 8, 17 and 18, and "line
        // two" is 9 to 16.
        const QString text = QStringLiteral("line one\nline two\n\nlast");
        QTest::newRow("nothing selected copies all") << text << false << 3 << 3 << text << 3;
        QTest::newRow("part of a line") << text << false << 5 << 8 << QStringLiteral("one") << 5;
        // Anchor 8 and caret 5 select "one" backwards, and the caret still ends at 5, the lower
        // end.
        QTest::newRow("selected backwards") << text << false << 8 << 5 << QStringLiteral("one") << 5;
        // Characters 5 to 17 are "one", the break, "line two" and the break after it.
        QTest::newRow("across line breaks")
            << text << false << 5 << 18 << QStringLiteral("one\nline two\n") << 5;
        QTest::newRow("everything selected") << text << false << 0 << int(text.size()) << text << 0;
        QTest::newRow("read-only, nothing selected") << text << true << 0 << 0 << text << 0;
        QTest::newRow("read-only, selection") << text << true << 14 << 17 << QStringLiteral("two") << 14;
    }

    void copy()
    {
        QFETCH(QString, text);
        QFETCH(bool, readOnly);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, copied);
        QFETCH(int, caret);

        // Filled beforehand so that a copy that wrote nothing would leave this text and fail the
        // comparison.
        m_services->clipboard.content = QStringLiteral("held before");
        MainWindow main;
        main.text->setPlainText(text);
        main.text->setReadOnly(readOnly);
        frmLargeTextbox box(&main.window);
        QVERIFY(run(box, main, [&] {
            select(box, start, end);
            QTest::mouseClick(box.cmdCopyToClipboard, Qt::LeftButton);
            QCOMPARE(m_services->clipboard.content, copied);
            // After copying, the selection is gone, the caption is back to text 175 at 2500 twips,
            // and the focus has moved to Save.
            QVERIFY(!box.txbText->textCursor().hasSelection());
            QCOMPARE(box.txbText->textCursor().position(), caret);
            QCOMPARE(box.cmdCopyToClipboard->text(), textIn(0, 175));
            QVERIFY(qAbs(Width(box.cmdCopyToClipboard) - 2500) <= 15);
            QCOMPARE(box.focusWidget(), box.cmdSave);
            // Copying changes nothing in the text.
            QCOMPARE(box.txbText->toPlainText(), text);
            box.cmdCancel->click();
        }));
        // The box was closed with Close, so the main text must be unchanged.
        QCOMPARE(main.text->toPlainText(), text);
    }

    // --- Save and Close -------------------------------------------------

    void saveWritesBackCloseDoesNot_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("written");

        QTest::newRow("Save") << "save" << true;
        QTest::newRow("Close") << "close" << false;
        QTest::newRow("window frame") << "frame" << false;
        QTest::newRow("Escape") << "escape" << false;
    }

    void saveWritesBackCloseDoesNot()
    {
        QFETCH(QString, how);
        QFETCH(bool, written);

        const QString original = QStringLiteral("original\ntext");
        MainWindow main;
        main.text->setPlainText(original);
        // Counts textChanged on the main text, which tells whether closing wrote anything back.
        QSignalSpy changes(main.text, &QPlainTextEdit::textChanged);
        // Allocated with the main window as parent so that QPointer can show whether any way of
        // closing deleted the box.
        auto *box = new frmLargeTextbox(&main.window);
        QPointer<frmLargeTextbox> alive(box);

        QVERIFY(run(*box, main, [&] {
            box->txbText->moveCursor(QTextCursor::End);
            QTest::keyClicks(box->txbText, QStringLiteral(" and more"));
            QCOMPARE(box->txbText->toPlainText(), original + QStringLiteral(" and more"));
            if (how == QLatin1String("save"))
                QTest::mouseClick(box->cmdSave, Qt::LeftButton);
            else if (how == QLatin1String("close"))
                QTest::mouseClick(box->cmdCancel, Qt::LeftButton);
            else if (how == QLatin1String("frame"))
                box->close();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        }));

        // Each way of closing only hides the box; the object stays alive for the next opening.
        QVERIFY(alive);
        QVERIFY(box->isHidden());
        QCOMPARE(main.text->toPlainText(),
                 written ? original + QStringLiteral(" and more") : original);
        // Saving is a change of the main text like any other; closing is none.
        QCOMPARE(changes.isEmpty(), !written);
    }

    // Save on a read-only copy writes the unchanged text back; the main text
    // box keeps its own read-only state.
    void saveOfAReadOnlyCopyKeepsTheText()
    {
        const QString original = QStringLiteral(u"Entschlüsselte Nachricht");
        MainWindow main;
        main.text->setPlainText(original);
        main.text->setReadOnly(true);
        frmLargeTextbox box(&main.window);
        QVERIFY(run(box, main, [&] {
            // Typing into the read-only copy must leave its text unchanged.
            QTest::keyClicks(box.txbText, QStringLiteral("typed"));
            QCOMPARE(box.txbText->toPlainText(), original);
            box.cmdSave->click();
        }));
        QCOMPARE(main.text->toPlainText(), original);
        QVERIFY(main.text->isReadOnly());
    }
};

// Runs the test class inside a full application, which the windows and the clipboard need.
QTEST_MAIN(tst_frmLargeTextbox)
#include "tst_frmLargeTextbox.moc"
