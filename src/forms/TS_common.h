#pragma once
// Form-wide control helpers: each walks every control of a window (controls
// inside frames included) and changes one property on the controls of the
// chosen kinds, or places the window on the screen. They know nothing about
// the program and work on any top-level QWidget.

#include <QList>
#include <QString>

class QColor;
class QWidget;

namespace TS_common {

enum class ControlKind { Other, Button, CheckBox, OptionButton, ComboBox, Frame, TextField, Label };

// The kind of one widget: QPushButton button, QCheckBox check box,
// QRadioButton option button, QComboBox combo box, QGroupBox or a plain QFrame
// frame, QLineEdit/QTextEdit/QPlainTextEdit text field, QLabel label; anything
// else (scroll bars, spin boxes, sliders, picture areas, ...) is Other.
ControlKind KindOf(const QWidget *widget);

// The window's controls in a fixed order (depth first, in creation order).
// The walk goes into frames and into plain containers (plain widgets, scroll
// areas, tab and stacked pages, splitters, button boxes), but never into a
// control's own parts (the line edit inside a spin box, the viewport of a
// text field) and never into another window, such as a dialog owned by this one.
QList<QWidget *> Controls(QWidget *window);

// A colour value written &H00BBGGRR as a QColor.
QColor ColorFromValue(quint32 colour);

// Sets the enabled state of every check box, button, option button and combo
// box, and optionally of every frame, text field and label, then repaints.
void EnableControls(QWidget *window, bool enabled, bool framesToo, bool textFieldsToo,
                    bool labelsToo, bool checkBoxesToo);

// Sets the font family of every frame, button, check box, label, option
// button and combo box, and optionally of every text field; sizes and styles
// stay as they were.
void SetControlsFontName(QWidget *window, const QString &fontName, bool textFieldsToo,
                         bool buttonsToo);

// Sets the text colour (&H00BBGGRR) of every check box, label, frame and
// option button. Disabled controls keep the style's greyed text.
void SetControlsForeColor(QWidget *window, quint32 colour);

// Centres the window (its outer frame) on its screen; a window larger than
// the screen is placed at the screen's top or left edge, never beyond it.
void CenterForm(QWidget *window);

} // namespace TS_common
