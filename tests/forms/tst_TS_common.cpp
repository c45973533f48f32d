// The form-wide control helpers on a small window with one control of each
// kind, a control inside a frame, and kinds the helpers must leave alone.

#include "forms/TS_common.h"
#include "forms/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include <memory>

using TS_common::ControlKind;

Q_DECLARE_METATYPE(TS_common::ControlKind)

namespace {

// One control of every kind, a frame holding a label and a text field, and
// other kinds: a spin box (whose own line edit is not a control of the
// window), a slider, and a dialog owned by the window.
struct SampleWindow {
    // Every widget built below is parented, directly or through the frame or the dialog, to this
    // window. Deleting it through the unique_ptr deletes them all.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QDialog *dialog = nullptr;
    QPushButton *dialogButton = nullptr;
    QSpinBox *spinBox = nullptr;

    SampleWindow()
    {
        // add reparents to the given parent, or else the window. It sets the object name that
        // child() searches for, and returns the widget so the group box can serve as a parent.
        auto add = [this](QWidget *w, const char *name, QWidget *parent = nullptr) {
            w->setParent(parent ? parent : window.get());
            w->setObjectName(QString::fromLatin1(name));
            return w;
        };
        add(new QPushButton(QStringLiteral("Go")), "button");
        add(new QCheckBox(QStringLiteral("Tick")), "checkBox");
        add(new QRadioButton(QStringLiteral("Pick")), "optionButton");
        add(new QComboBox, "comboBox");
        auto *group = add(new QGroupBox(QStringLiteral("Group")), "groupBox");
        add(new QLabel(QStringLiteral("Inner")), "innerLabel", group);
        add(new QLineEdit, "innerLineEdit", group);
        add(new QFrame, "plainFrame");
        add(new QLineEdit, "lineEdit");
        add(new QPlainTextEdit, "plainTextEdit");
        add(new QTextEdit, "textEdit");
        add(new QLabel(QStringLiteral("Label")), "label");
        // add returns the very widget it was given, so the cast recovers the QSpinBox pointer kept
        // for untouched().
        spinBox = static_cast<QSpinBox *>(add(new QSpinBox, "spinBox"));
        add(new QSlider, "slider");
        // The dialog is a child widget of the window, but it is a window of its own. Its button is
        // one of the widgets that untouched() expects the helpers to skip.
        dialog = new QDialog(window.get());
        dialogButton = new QPushButton(QStringLiteral("Owned"), dialog);
    }

    // findChild searches recursively, so the controls inside the group box are found by name. A
    // name that matches nothing gives null, which controlsAreClassified checks before using it.
    QWidget *child(const QString &name) const
    {
        return window->findChild<QWidget *>(name);
    }
};

// Widgets that no helper may change.
QList<QWidget *> untouched(const SampleWindow &s)
{
    // The spin box's own line edit has no object name, so it is reached through findChild on the
    // spin box.
    return {s.spinBox, s.spinBox->findChild<QLineEdit *>(), s.child(QStringLiteral("slider")),
            s.dialogButton};
}

} // namespace

class TestTsCommon : public QObject {
    Q_OBJECT

private slots:
    void controlsAreClassified_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ControlKind>("kind");
        QTest::newRow("button") << "button" << ControlKind::Button;
        QTest::newRow("check box") << "checkBox" << ControlKind::CheckBox;
        QTest::newRow("option button") << "optionButton" << ControlKind::OptionButton;
        QTest::newRow("combo box") << "comboBox" << ControlKind::ComboBox;
        // Both a QGroupBox and a bare QFrame are expected to classify as Frame.
        QTest::newRow("group box") << "groupBox" << ControlKind::Frame;
        QTest::newRow("plain frame") << "plainFrame" << ControlKind::Frame;
        QTest::newRow("line edit") << "lineEdit" << ControlKind::TextField;
        QTest::newRow("plain text edit") << "plainTextEdit" << ControlKind::TextField;
        QTest::newRow("rich text edit") << "textEdit" << ControlKind::TextField;
        QTest::newRow("label") << "label" << ControlKind::Label;
        QTest::newRow("label in frame") << "innerLabel" << ControlKind::Label;
        QTest::newRow("field in frame") << "innerLineEdit" << ControlKind::TextField;
    }

    void controlsAreClassified()
    {
        QFETCH(QString, name);
        QFETCH(ControlKind, kind);
        SampleWindow s;
        QWidget *w = s.child(name);
        QVERIFY(w);
        QCOMPARE(TS_common::KindOf(w), kind);
        // Being classified is not enough: each of the twelve named controls must also appear in
        // the Controls list.
        QVERIFY(TS_common::Controls(s.window.get()).contains(w));
    }

    void controlsLeaveOutOtherKindsAndOwnedWindows()
    {
        SampleWindow s;
        const QList<QWidget *> controls = TS_common::Controls(s.window.get());
        for (QWidget *w : untouched(s))
            QVERIFY2(!controls.contains(w), qPrintable(w->metaObject()->className()));
        // Exactly the twelve controls of the sample, each once.
        QCOMPARE(controls.size(), 12);
    }

    // The four flags switch optional kinds on. Buttons, option buttons and combo boxes are
    // expected off in every row, and so is the check box, whatever checkBoxes says.
    void enableControls_data()
    {
        QTest::addColumn<bool>("frames");
        QTest::addColumn<bool>("textFields");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<bool>("checkBoxes");
        QTest::newRow("buttons, options, lists only") << false << false << false << false;
        QTest::newRow("labels too, as around a run") << false << false << true << false;
        QTest::newRow("frames too") << true << false << false << false;
        QTest::newRow("text fields too") << false << true << false << false;
        QTest::newRow("every optional kind") << true << true << true << true;
    }

    void enableControls()
    {
        QFETCH(bool, frames);
        QFETCH(bool, textFields);
        QFETCH(bool, labels);
        QFETCH(bool, checkBoxes);
        SampleWindow s;
        // The second argument false asks for the controls to be switched off.
        TS_common::EnableControls(s.window.get(), false, frames, textFields, labels, checkBoxes);

        // A control that was switched off itself carries WA_ForceDisabled; one
        // that is merely inside a disabled frame does not.
        auto off = [&s](const char *name) {
            // Qt sets WA_ForceDisabled only on a widget given setEnabled(false) itself.
            // isEnabled() would also be false for anything inside a disabled frame, so it could
            // not tell the two apart.
            return s.child(QString::fromLatin1(name))->testAttribute(Qt::WA_ForceDisabled);
        };
        QVERIFY(off("button"));
        QVERIFY(off("checkBox"));
        QVERIFY(off("optionButton"));
        QVERIFY(off("comboBox"));
        QCOMPARE(off("groupBox"), frames);
        QCOMPARE(off("plainFrame"), frames);
        QCOMPARE(off("lineEdit"), textFields);
        QCOMPARE(off("plainTextEdit"), textFields);
        QCOMPARE(off("textEdit"), textFields);
        QCOMPARE(off("innerLineEdit"), textFields);
        QCOMPARE(off("label"), labels);
        QCOMPARE(off("innerLabel"), labels);
        // isEnabledTo checks the widget and its parents up to its own window. For the dialog's
        // button that stops at the dialog.
        for (QWidget *w : untouched(s))
            QVERIFY2(w->isEnabledTo(w->window()), qPrintable(w->metaObject()->className()));

        // Switching everything back on must leave every control enabled. isEnabled() also looks at
        // parents, so the frames must be re-enabled as well.
        TS_common::EnableControls(s.window.get(), true, true, true, true, true);
        for (QWidget *w : TS_common::Controls(s.window.get()))
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }

    void setControlsFontName_data()
    {
        QTest::addColumn<bool>("textFields");
        QTest::newRow("text fields too") << true;
        QTest::newRow("text fields left") << false;
    }

    void setControlsFontName()
    {
        QFETCH(bool, textFields);
        SampleWindow s;
        // The spin box's starting family is the reference the untouched widgets must still have
        // afterwards.
        const QString before = s.spinBox->font().family();
        QLabel *label = s.window->findChild<QLabel *>(QStringLiteral("label"));
        QFont big = label->font();
        // A size and weight no default font has, so the test can see that only the family was
        // replaced.
        big.setPointSize(17);
        big.setBold(true);
        label->setFont(big);

        TS_common::SetControlsFontName(s.window.get(), QStringLiteral("Courier New"), textFields,
                                       true);

        for (QWidget *w : TS_common::Controls(s.window.get())) {
            const bool field = TS_common::KindOf(w) == ControlKind::TextField;
            const bool renamed = w->font().family() == QLatin1String("Courier New");
            // Renamed exactly when the widget is not a text field or textFields is set. With
            // textFields false, the line edits keep their old family.
            QVERIFY2(renamed == (!field || textFields), qPrintable(w->objectName()));
        }
        // Size and style stay.
        QCOMPARE(label->font().pointSize(), 17);
        QVERIFY(label->font().bold());
        for (QWidget *w : untouched(s))
            QCOMPARE(w->font().family(), before);
    }

    void setControlsForeColor()
    {
        SampleWindow s;
        const QColor red(255, 0, 0);
        // In the &H00BBGGRR layout tested by colorFromValue, 0x000000FF has red FF and green and
        // blue 00.
        TS_common::SetControlsForeColor(s.window.get(), 0x000000FF); // &H000000FF is red

        for (QWidget *w : TS_common::Controls(s.window.get())) {
            const ControlKind kind = TS_common::KindOf(w);
            // Only check boxes, labels, frames and option buttons take the colour. Buttons, combo
            // boxes and text fields must keep their own.
            const bool coloured = kind == ControlKind::CheckBox || kind == ControlKind::Label
                || kind == ControlKind::Frame || kind == ControlKind::OptionButton;
            QCOMPARE(w->palette().color(QPalette::Active, QPalette::WindowText) == red, coloured);
        }
        // A disabled label keeps the greyed look rather than the colour.
        QLabel *label = s.window->findChild<QLabel *>(QStringLiteral("label"));
        // Only the Disabled colour group is checked here, and it must not have turned red.
        QVERIFY(label->palette().color(QPalette::Disabled, QPalette::WindowText) != red);
        for (QWidget *w : untouched(s))
            QVERIFY(w->palette().color(QPalette::Active, QPalette::WindowText) != red);
    }

    // 0x00FF8080 splits into BB=FF, GG=80, RR=80, which gives red 128, green 128, blue 255.
    void colorFromValue()
    {
        // &H00BBGGRR
        QCOMPARE(TS_common::ColorFromValue(0x00FF8080), QColor(128, 128, 255));
        // 0x0000FFFF has BB=00, GG=FF and RR=FF, which is yellow.
        QCOMPARE(TS_common::ColorFromValue(0x0000FFFF), QColor(255, 255, 0));
        QCOMPARE(TS_common::ColorFromValue(0x00FF0000), QColor(0, 0, 255));
    }

    // Sizes are given as the difference to the screen's, in pixels.
    void centerForm_data()
    {
        // The window is sized to the screen minus these amounts, so a negative shortfall makes the
        // window larger than the screen.
        QTest::addColumn<int>("widthShortfall");
        QTest::addColumn<int>("heightShortfall");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        // 200 px of room: 1500 twips each side, 100 px.
        QTest::newRow("fits") << 200 << 200 << 100 << 100;
        // 499 px of room: 3742.5 twips goes to the even 3742, 249 px (not 250).
        QTest::newRow("half twip to even") << 499 << 499 << 249 << 249;
        // 497 px: 3727.5 twips goes to the even 3728, 249 px.
        QTest::newRow("half twip up to even") << 497 << 497 << 249 << 249;
        // A window larger than the screen on an axis is expected at the screen's edge there,
        // offset 0, not at a negative offset.
        QTest::newRow("larger than the screen") << -300 << -200 << 0 << 0;
        // Each axis is handled on its own: only the width is too large, so the vertical offset
        // stays 100.
        QTest::newRow("wider only") << -10 << 200 << 0 << 100;
        QTest::newRow("taller only") << 200 << -10 << 100 << 0;
    }

    void centerForm()
    {
        QFETCH(int, widthShortfall);
        QFETCH(int, heightShortfall);
        QFETCH(int, left);
        QFETCH(int, top);
        QWidget window;
        const QRect screen = window.screen()->geometry();
        window.resize(screen.width() - widthShortfall, screen.height() - heightShortfall);
        // An arbitrary starting spot, so the comparison shows that CenterForm really moved the
        // window.
        window.move(37, 41);
        TS_common::CenterForm(&window);
        // The expected place is relative to the screen's top-left, so a screen whose geometry does
        // not start at 0,0 is covered too.
        QCOMPARE(window.frameGeometry().topLeft(), screen.topLeft() + QPoint(left, top));
    }
};

QTEST_MAIN(TestTsCommon)
#include "tst_TS_common.moc"
