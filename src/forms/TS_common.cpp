/*
 * Sorts widgets into design control kinds and applies changes across a whole window. Controls
 * gathers the window's controls through Collect, descending only into frames and plain containers.
 * Each helper then filters that list by kind with ForEach and changes one property. Before a
 * frame's font or text colour changes, its direct children get their current value fixed, since Qt
 * would otherwise pass the frame's new value on.
 */
#include "forms/TS_common.h"

#include "forms/Twips.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBox>

#include <algorithm>
#include <cmath>

namespace TS_common {

ControlKind KindOf(const QWidget *widget)
{
    if (!widget)
        return ControlKind::Other;
    // Order matters: QLabel derives from QFrame, so it is tested before the plain-frame test; the
    // button classes do not derive from one another.
    if (qobject_cast<const QPushButton *>(widget))
        return ControlKind::Button;
    if (qobject_cast<const QCheckBox *>(widget))
        return ControlKind::CheckBox;
    if (qobject_cast<const QRadioButton *>(widget))
        return ControlKind::OptionButton;
    if (qobject_cast<const QComboBox *>(widget))
        return ControlKind::ComboBox;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget))
        return ControlKind::TextField;
    if (qobject_cast<const QLabel *>(widget))
        return ControlKind::Label;
    // Labels, text fields and many other widgets derive from QFrame; only a
    // plain QFrame is a frame of its own.
    if (qobject_cast<const QGroupBox *>(widget)
        || widget->metaObject() == &QFrame::staticMetaObject)
        return ControlKind::Frame;
    return ControlKind::Other;
}

namespace {

// Widgets whose children are controls of the window rather than parts of
// the widget itself.
bool IsContainer(const QWidget *widget)
{
    // Only an exact QWidget counts as a plain grouping widget; any subclass not listed is treated
    // as one control whose children are its own parts.
    return widget->metaObject() == &QWidget::staticMetaObject
        || qobject_cast<const QScrollArea *>(widget) || qobject_cast<const QStackedWidget *>(widget)
        || qobject_cast<const QTabWidget *>(widget) || qobject_cast<const QSplitter *>(widget)
        || qobject_cast<const QToolBox *>(widget)
        || qobject_cast<const QDialogButtonBox *>(widget);
}

void Collect(QWidget *parent, QList<QWidget *> &out)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Top-level children, such as dialogs owned by the window, are other windows and are not
        // walked.
        if (!widget || widget->isWindow())
            continue;
        const ControlKind kind = KindOf(widget);
        if (kind != ControlKind::Other)
            out.append(widget);
        // A frame is both collected and entered; a container is entered but not collected, being
        // of kind Other.
        if (kind == ControlKind::Frame || (kind == ControlKind::Other && IsContainer(widget)))
            Collect(widget, out);
    }
}

// Qt passes a widget's font and palette on to its children, a frame's
// included. A helper changes one control only, so before it changes a frame
// the frame's children keep what they show now: their font family and
// text colour are made their own.
void KeepChildrenFontFamily(QWidget *frame)
{
    for (QObject *object : frame->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        QFont font = child->font();
        // Marking the family resolved makes it the child's own, so the frame's coming font change
        // no longer reaches it; only direct children are fixed.
        font.setResolveMask(font.resolveMask() | QFont::FamilyResolved | QFont::FamiliesResolved);
        child->setFont(font);
    }
}

void KeepChildrenForeColor(QWidget *frame)
{
    for (QObject *object : frame->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        QPalette palette = child->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, palette.color(group, QPalette::WindowText));
        child->setPalette(palette);
    }
}

template <typename Pred, typename Action>
void ForEach(const QList<QWidget *> &controls, Pred pred, Action action)
{
    for (QWidget *widget : controls)
        if (pred(KindOf(widget)))
            action(widget);
}

// Half of the free room, in whole twips with halves to even, as the 16-bit
// coordinate a window position is; a negative room places the window at 0.
int CentredOffset(int screenPixels, int windowPixels)
{
    // Example: 28800 twips of screen and 12001 of window leave 8399.5, which nearbyint under the
    // default rounding mode makes the even 8400.
    const double twips = (Twips::FromPixels(screenPixels) - Twips::FromPixels(windowPixels)) / 2.0;
    const double rounded = std::nearbyint(twips);
    // A window larger than the screen gives negative room and lands at 0; the upper bound is the
    // largest 16-bit coordinate.
    return static_cast<int>(std::clamp(rounded, 0.0, 32767.0));
}

} // namespace

QList<QWidget *> Controls(QWidget *window)
{
    QList<QWidget *> out;
    if (window)
        Collect(window, out);
    return out;
}

QColor ColorFromValue(quint32 colour)
{
    // Low byte red, then green, then blue; the top byte is ignored, e.g. 0x0000FFFF gives (255,
    // 255, 0).
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

void EnableControls(QWidget *window, bool enabled, bool framesToo, bool textFieldsToo,
                    bool labelsToo, bool checkBoxesToo)
{
    if (!window)
        return;
    const QList<QWidget *> controls = Controls(window);
    auto enable = [enabled](QWidget *w) { w->setEnabled(enabled); };
    // The four kinds that are always affected; each optional flag adds one more pass over the same
    // list.
    ForEach(controls, [](ControlKind k) {
        return k == ControlKind::CheckBox || k == ControlKind::Button
            || k == ControlKind::OptionButton || k == ControlKind::ComboBox;
    }, enable);
    if (framesToo)
        ForEach(controls, [](ControlKind k) { return k == ControlKind::Frame; }, enable);
    if (textFieldsToo)
        ForEach(controls, [](ControlKind k) { return k == ControlKind::TextField; }, enable);
    if (labelsToo)
        ForEach(controls, [](ControlKind k) { return k == ControlKind::Label; }, enable);
    if (checkBoxesToo)
        ForEach(controls, [](ControlKind k) { return k == ControlKind::CheckBox; }, enable);
    window->repaint();
}

void SetControlsFontName(QWidget *window, const QString &fontName, bool textFieldsToo,
                         bool buttonsToo)
{
    if (!window)
        return;
    const QList<QWidget *> controls = Controls(window);
    auto rename = [&fontName](QWidget *w) {
        // The children are fixed while they still show the frame's current family.
        if (KindOf(w) == ControlKind::Frame)
            KeepChildrenFontFamily(w);
        QFont font = w->font();
        font.setFamilies({fontName});
        w->setFont(font);
    };
    ForEach(controls, [](ControlKind k) {
        return k == ControlKind::Frame || k == ControlKind::Button || k == ControlKind::CheckBox
            || k == ControlKind::Label || k == ControlKind::OptionButton
            || k == ControlKind::ComboBox;
    }, rename);
    if (textFieldsToo)
        ForEach(controls, [](ControlKind k) { return k == ControlKind::TextField; }, rename);
    if (buttonsToo)
        ForEach(controls, [](ControlKind k) { return k == ControlKind::Button; }, rename);
}

void SetControlsForeColor(QWidget *window, quint32 colour)
{
    if (!window)
        return;
    const QColor color = ColorFromValue(colour);
    // Text fields, buttons and combo boxes keep their text colour.
    ForEach(Controls(window), [](ControlKind k) {
        return k == ControlKind::CheckBox || k == ControlKind::Label || k == ControlKind::Frame
            || k == ControlKind::OptionButton;
    }, [&color](QWidget *w) {
        if (KindOf(w) == ControlKind::Frame)
            KeepChildrenForeColor(w);
        // The disabled group is left to the style so that a disabled
        // control still looks greyed.
        QPalette palette = w->palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, color);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
        w->setPalette(palette);
    });
}

void CenterForm(QWidget *window)
{
    if (!window)
        return;
    // The window's own screen, else the primary one; without any screen the window is not moved.
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect frame = window->frameGeometry();
    const int top = CentredOffset(area.height(), frame.height());
    const int left = CentredOffset(area.width(), frame.width());
    // The offsets are relative to the screen, so its origin is added for a second screen;
    // frameGeometry includes the title bar, so the outer frame is centred.
    window->move(area.x() + Twips::ToPixels(left), area.y() + Twips::ToPixels(top));
}

} // namespace TS_common
