#pragma once
// Making the controls of a window: each gets its designed name as its object
// name (so tests and the accessibility tree find it), its parent and its
// designed caption. Numbered controls of one kind are named "name_index".

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace forms {

// "cmdSpecifyFile", 1 -> "cmdSpecifyFile_1".
QString Indexed(const char *name, int index);

// A push button that Enter presses, as Space does, while it has the focus.
QPushButton *MakeButton(QWidget *parent, const QString &name, const QString &caption);
// A label, its text left-aligned and centred vertically.
QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &caption);
// A single-line field that the user cannot type into.
QLineEdit *MakeReadOnlyField(QWidget *parent, const QString &name);
// A frame without a title, grouping a row of controls.
QGroupBox *MakeFrame(QWidget *parent, const QString &name);
QRadioButton *MakeOption(QWidget *parent, const QString &name, const QString &caption);

// Any other widget, named.
template <typename T>
T *Make(QWidget *parent, const QString &name)
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace forms
