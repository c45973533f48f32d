/*
 * Factories that create a Qt control under its parent, which then owns and deletes it. Each gives
 * the control its object name and sets the one or two properties its kind needs, all through the
 * Make template.
 */
#include "forms/Factories.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace forms {

QString Indexed(const char *name, int index)
{
    // Latin-1 name, an underscore and the decimal index, e.g. ("opt", 12) gives "opt_12".
    return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
}

QPushButton *MakeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = Make<QPushButton>(parent, name);
    button->setText(caption);
    // Enter presses the button that has the focus, as Space does.
    button->setAutoDefault(true);
    return button;
}

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &caption)
{
    auto *label = Make<QLabel>(parent, name);
    label->setText(caption);
    // Left-aligned and vertically centred, whatever the style's default alignment.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit *MakeReadOnlyField(QWidget *parent, const QString &name)
{
    auto *field = Make<QLineEdit>(parent, name);
    field->setReadOnly(true);
    return field;
}

QGroupBox *MakeFrame(QWidget *parent, const QString &name)
{
    auto *frame = Make<QGroupBox>(parent, name);
    frame->setTitle(QString());
    // An empty title and a non-flat box give a titleless group with its full frame drawn.
    frame->setFlat(false);
    return frame;
}

QRadioButton *MakeOption(QWidget *parent, const QString &name, const QString &caption)
{
    auto *option = Make<QRadioButton>(parent, name);
    option->setText(caption);
    return option;
}

} // namespace forms
