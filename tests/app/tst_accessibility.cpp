// Every window as assistive technology and the keyboard meet it: each
// control a person can use has an accessible name in English and in German
// and in both modes, Tab walks the rows from top to bottom and left to
// right, and the working status of a run is announced.

#include "MainWindowFixture.h"

#include "keys/frmKeyboardWithDisplay.h"
#include "views/frmLargeTextbox.h"
#include "views/frmRandomnessGraphic.h"
#include "views/frmView.h"
#include "engine/EncDecMsg2.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

using platform::Button;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

bool Interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// The interactive controls of a window, shown ones only, that have no
// accessible name; each as "objectName (role)".
QStringList Unnamed(QWidget *window)
{
    QStringList out;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (!node)
            return;
        const QAccessible::State state = node->state();
        if (Interactive(node->role()) && !state.invisible
            && node->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject *object = node->object();
            out << (object ? object->objectName() : QStringLiteral("?"))
                    + QStringLiteral(" (%1)").arg(int(node->role()));
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return out;
}

// The band a control stands in: its frame's top for controls in a frame,
// else its own top, in the window's coordinates.
int Band(const QWidget *w, const QWidget *window)
{
    const QWidget *row = qobject_cast<const QGroupBox *>(w->parentWidget()) ? w->parentWidget() : w;
    return row->mapTo(window, QPoint(0, 0)).y();
}

// The controls Tab reaches from `first`, in the order it reaches them.
QList<QWidget *> TabWalk(QWidget *window, QWidget *first)
{
    QList<QWidget *> seen;
    first->activateWindow();
    first->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    for (int i = 0; i < 60; ++i) {
        QWidget *now = QApplication::focusWidget();
        if (!now || seen.contains(now))
            break;
        seen << now;
        QTest::keyClick(now, Qt::Key_Tab);
    }
    Q_UNUSED(window);
    return seen;
}

QStringList Names(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (const QWidget *w : widgets)
        out << w->objectName();
    return out;
}


// The relative luminance of a colour and the contrast ratio of two, as the
// Web Content Accessibility Guidelines (WCAG 2) define them.
double Luminance(const QColor &c)
{
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a label, an option or a frame's title is drawn on: the
// background of the nearest widget, itself included, that fills its
// background, else the window's.
QColor Backdrop(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(QPalette::Active, w->backgroundRole());
    }
    return {};
}

// Every text a shown, enabled control of the window draws, with the colours
// it is drawn in as the control's palette gives them (disabled controls keep
// the style's greyed text, which the guidelines leave out); those that
// measure under 4.5:1, as "name: ratio".
QStringList PoorContrast(QWidget *window)
{
    QStringList out;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window) || !w->isEnabled())
            continue;
        const QPalette &p = w->palette();
        const auto colour = [&p](QPalette::ColorRole role) { return p.color(QPalette::Active, role); };
        QColor text;
        QColor back;
        if (const auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty())
                continue;
            text = colour(QPalette::WindowText);
            back = Backdrop(w);
        } else if (qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w)) {
            text = colour(QPalette::WindowText);
            back = Backdrop(w);
        } else if (const auto *frame = qobject_cast<QGroupBox *>(w)) {
            if (frame->title().isEmpty())
                continue;
            text = colour(QPalette::WindowText);
            back = Backdrop(w);
        } else if (qobject_cast<QPushButton *>(w)
                   || (qobject_cast<QComboBox *>(w) && !static_cast<QComboBox *>(w)->isEditable())) {
            text = colour(QPalette::ButtonText);
            back = colour(QPalette::Button);
        } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)) {
            text = colour(QPalette::Text);
            back = colour(QPalette::Base);
        } else {
            continue;
        }
        const double ratio = Contrast(text, back);
        if (ratio < 4.5)
            out << w->objectName() + QStringLiteral(": %1 (%2 on %3)")
                                         .arg(ratio, 0, 'f', 2)
                                         .arg(text.name(), back.name());
    }
    return out;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

private slots:
    void initTestCase() { QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat"))); }
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { QVERIFY(f.tearDown()); }

    void everyControlIsNamed_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("decrypt");
        QTest::newRow("English, encrypt") << 0 << false;
        QTest::newRow("English, decrypt") << 0 << true;
        QTest::newRow("German, encrypt") << 1 << false;
        QTest::newRow("German, decrypt") << 1 << true;
    }

    void everyControlIsNamed()
    {
        QFETCH(int, language);
        QFETCH(bool, decrypt);
        auto w = f.start(language);
        QVERIFY(w);
        MainWindowFixture::enterKey(*w, QStringLiteral("a key of sixteen letters"));
        w->txbText->setPlainText(QStringLiteral("text"));
        w->txbFile[0]->setText(QStringLiteral("/a/b"));
        if (decrypt)
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        w->Clock_Timer();
        QCOMPARE(Unnamed(w.get()), QStringList());
        // The file fields are named after their rows in this mode.
        QCOMPARE(w->txbFile[0]->accessibleName(), PT(decrypt ? 16 : 14));
        QCOMPARE(w->txbText->accessibleName(), PT(419));

        // The key dialog, the large text box, the viewer and the report.
        w->KeyDialog()->show();
        QCOMPARE(Unnamed(w->KeyDialog()), QStringList());
        w->KeyDialog()->hide();
        w->LargeTextbox()->show();
        QCOMPARE(Unnamed(w->LargeTextbox()), QStringList());
        w->LargeTextbox()->hide();
        f.services->messageBox.answers.enqueue(Button::Cancel);
        w->cmdHelp_Click();
        QVERIFY(w->Viewer());
        QCOMPARE(Unnamed(w->Viewer()), QStringList());
        w->Viewer()->close();
        w->RandomnessReport()->cmdClose->setText(PT(101));
        w->RandomnessReport()->show();
        QCOMPARE(Unnamed(w->RandomnessReport()), QStringList());
        w->RandomnessReport()->hide();
    }

    // A hidden key leaves nothing of itself in any accessible text.
    void hiddenKeyIsNotExposed()
    {
        auto w = f.start();
        QVERIFY(w);
        const QString key = QStringLiteral("a key of sixteen letters");
        MainWindowFixture::enterKey(*w, key);
        QTest::mouseClick(w->cmdHideShowQuickKey, Qt::LeftButton);
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(w->txbQuickKey);
        QVERIFY(field);
        for (const QAccessible::Text which :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
            QVERIFY(!field->text(which).contains(QStringLiteral("sixteen")));
        if (QAccessibleTextInterface *text = field->textInterface())
            QVERIFY(!text->text(0, text->characterCount()).contains(QStringLiteral("sixteen")));
    }

    // Tab walks the main window's rows from top to bottom, each from left
    // to right, in both modes, and comes round again.
    void tabOrderFollowsTheRows_data()
    {
        QTest::addColumn<bool>("decrypt");
        QTest::newRow("encrypt") << false;
        QTest::newRow("decrypt") << true;
    }

    void tabOrderFollowsTheRows()
    {
        QFETCH(bool, decrypt);
        auto w = f.start();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The key as the key dialog would leave it, without opening it.
        w->txbQuickKey->setText(QStringLiteral("a key of sixteen letters"));
        w->UpdateKeyControls();
        w->txbText->setPlainText(QStringLiteral("text"));
        w->txbFile[0]->setText(QStringLiteral("/a/b"));
        if (decrypt)
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        w->Clock_Timer();

        const QList<QWidget *> walked = TabWalk(w.get(), decrypt ? w->optDecrypt : w->optEncrypt);
        QList<QWidget *> sorted = walked;
        std::stable_sort(sorted.begin(), sorted.end(), [&](QWidget *a, QWidget *b) {
            const int ba = Band(a, w.get()), bb = Band(b, w.get());
            if (ba != bb)
                return ba < bb;
            const QPoint pa = a->mapTo(w.get(), QPoint(0, 0)), pb = b->mapTo(w.get(), QPoint(0, 0));
            return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
        });
        QCOMPARE(Names(walked), Names(sorted));
        // Every row is reached: the message, the key, the files, the
        // commands; the maker's name is no link without a web site and is
        // passed over.
        for (QWidget *must : std::initializer_list<QWidget *>{
                 w->txbText, w->cmdQuickKey, w->txbQuickKey, w->cmdSpecifyFile[0], w->cmdHelp,
                 w->cmdQuit, decrypt ? w->cmdDecryptMessage : w->cmdEncryptMessage})
            QVERIFY2(walked.contains(must), qPrintable(must->objectName()));
        QVERIFY(!walked.contains(w->lblTarrowSystems));
    }

    // The other windows: Tab goes through their rows in order and round.
    void tabOrderOfTheOtherWindows()
    {
        auto w = f.start();
        QVERIFY(w);
        frmKeyboardWithDisplay *dialog = w->KeyDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(Names(TabWalk(dialog, dialog->txbKey)), (QStringList{"txbKey", "cmdCancel"}));
        dialog->txbKey->setText(QStringLiteral("a key of sixteen letters"));
        QCOMPARE(Names(TabWalk(dialog, dialog->txbKey)),
                 (QStringList{"txbKey", "cmdYes", "cmdNo"}));
        dialog->hide();
        // A key to encrypt with: the key, the same key again, the suggestion,
        // then the answer.
        frmKeyboardWithDisplay twice(w.get());
        twice.blnConfirmKey = true;
        twice.show();
        QVERIFY(QTest::qWaitForWindowActive(&twice));
        QCOMPARE(Names(TabWalk(&twice, twice.txbKey)),
                 (QStringList{"txbKey", "txbKeyAgain", "cmdSuggestKey", "cmdCancel"}));
        twice.txbKey->setText(QStringLiteral("a key of sixteen letters"));
        twice.txbKeyAgain->setText(QStringLiteral("a key of sixteen letters"));
        QCOMPARE(Names(TabWalk(&twice, twice.txbKey)),
                 (QStringList{"txbKey", "txbKeyAgain", "cmdSuggestKey", "cmdYes", "cmdNo"}));
        twice.hide();

        frmLargeTextbox *large = w->LargeTextbox();
        large->show();
        QVERIFY(QTest::qWaitForWindowActive(large));
        QCOMPARE(Names(TabWalk(large, large->txbText)),
                 (QStringList{"txbText", "cmdCopyToClipboard", "cmdSave", "cmdCancel"}));
        large->hide();

        w->cmdHelp_Click();
        frmView *viewer = w->Viewer();
        QVERIFY(viewer);
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        QCOMPARE(Names(TabWalk(viewer, viewer->txbText1)), (QStringList{"txbText1", "cmdClose"}));
        viewer->close();
    }

    // Buttons are pressed with Enter as with Space; the publisher's link
    // opens from the keyboard.
    void keysPressButtons()
    {
        auto w = f.start();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(f.useAddresses(QStringLiteral("https://help.test/"), QStringLiteral("https://site.test/")));
        w->SetLanguageDependentProgramText();
        f.services->messageBox.answers << Button::Ok << Button::Ok;
        w->cmdHelp->setFocus();
        QTest::keyClick(w->cmdHelp, Qt::Key_Return);
        QTest::keyClick(w->cmdHelp, Qt::Key_Space);
        QCOMPARE(f.services->shell.targets, (QStringList{PT(350), PT(350)}));
        w->lblTarrowSystems->setFocus();
        QTest::keyClick(w->lblTarrowSystems, Qt::Key_Return);
        QCOMPARE(f.services->shell.targets.last(), PT(351));
    }

    // The working status of a run reaches assistive technology as the key
    // field's name (a name change is announced to a running screen
    // reader), and the field's own name comes back afterwards.
    void workingStatusIsAnnounced()
    {
        auto w = f.start();
        QVERIFY(w);
        w->ShowWorkingStatus(EncDecMsg2::WorkingStatus(85));
        QCOMPARE(w->txbQuickKey->accessibleName(),
                 PT(426) + QStringLiteral(": ") + PT(85) + QStringLiteral(" ..."));
        // A language change during a run keeps announcing the run.
        w->cboLanguage->setCurrentIndex(1);
        QVERIFY(w->txbQuickKey->accessibleName().startsWith(PT(426) + QStringLiteral(": ")));
        w->RestoreKeyField(QString());
        QCOMPARE(w->txbQuickKey->accessibleName(), PT(420));
    }
    // Every text of every window reads at 4.5:1 or more (the guidelines'
    // level AA), measured from the colours in use: the mode options, the
    // working status in the key field, the maker's label as a link, the
    // dialogs.
    void everyTextHasEnoughContrast_data()
    {
        QTest::addColumn<QString>("scene");
        for (const char *scene : {"encrypt", "decrypt", "running", "maker link", "key dialog",
                                  "large text box", "randomness report", "viewer"})
            QTest::newRow(scene) << QString::fromLatin1(scene);
    }

    void everyTextHasEnoughContrast()
    {
        QFETCH(QString, scene);
        auto w = f.start();
        QVERIFY(w);
        w->txbText->setPlainText(QStringLiteral("text"));
        w->Clock_Timer();
        QWidget *window = w.get();
        if (scene == QLatin1String("decrypt")) {
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        } else if (scene == QLatin1String("running")) {
            w->ShowWorkingStatus(EncDecMsg2::WorkingStatus(84));
        } else if (scene == QLatin1String("maker link")) {
            QVERIFY(f.useAddresses(QStringLiteral("https://help.test/"), QStringLiteral("https://site.test/")));
            w->SetLanguageDependentProgramText();
            QCOMPARE(w->lblTarrowSystems->focusPolicy(), Qt::StrongFocus);
        } else if (scene == QLatin1String("key dialog")) {
            window = w->KeyDialog();
        } else if (scene == QLatin1String("large text box")) {
            window = w->LargeTextbox();
        } else if (scene == QLatin1String("randomness report")) {
            w->RandomnessReport()->cmdClose->setText(PT(101));
            window = w->RandomnessReport();
        } else if (scene == QLatin1String("viewer")) {
            f.services->messageBox.answers.enqueue(Button::Cancel);
            w->cmdHelp_Click();
            window = w->Viewer();
            QVERIFY(window);
        }
        window->show();
        QCOMPARE(PoorContrast(window), QStringList());
        if (window != w.get())
            window->hide();
    }

    // The measure itself: the guidelines' known figures.
    void contrastMeasure_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(0, 0, 0) << QColor(255, 255, 255) << 21.0;
        QTest::newRow("same colour") << QColor(128, 128, 255) << QColor(128, 128, 255) << 1.0;
        QTest::newRow("yellow on periwinkle") << QColor(255, 255, 0) << QColor(128, 128, 255) << 3.03;
        QTest::newRow("red on white") << QColor(255, 0, 0) << QColor(255, 255, 255) << 4.0;
    }

    void contrastMeasure()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(Contrast(a, b) - ratio) < 0.01, qPrintable(QString::number(Contrast(a, b))));
        QCOMPARE(Contrast(a, b), Contrast(b, a));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
