/*
 * Per-control look setters: each copies the widget's palette or font, changes one role or
 * attribute and sets it back, which makes that setting the widget's own instead of one inherited
 * from its parent. Colours arrive as 0x00BBGGRR values and go through TS_common::ColorFromValue.
 */
#include "forms/Look.h"

#include "forms/TS_common.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace forms {

void SetBackColor(QWidget *widget, quint32 colour)
{
    QPalette palette = widget->palette();
    const QColor color = TS_common::ColorFromValue(colour);
    palette.setColor(QPalette::Window, color);
    // A button fills its background from another role than a window or a
    // label does (an option button from Button).
    palette.setColor(widget->backgroundRole(), color);
    widget->setPalette(palette);
    // Without auto-fill the widget does not paint its palette background, so the colour would not
    // show.
    widget->setAutoFillBackground(true);
}

void SetFieldColor(QWidget *widget, quint32 colour)
{
    QPalette palette = widget->palette();
    // setColor without a group sets every group, the disabled one included.
    palette.setColor(QPalette::Base, TS_common::ColorFromValue(colour));
    widget->setPalette(palette);
}

void SetForeColor(QWidget *widget, quint32 colour, QPalette::ColorRole role)
{
    QPalette palette = widget->palette();
    const QColor color = TS_common::ColorFromValue(colour);
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
    widget->setPalette(palette);
}

quint32 ForeColor(const QWidget *widget, QPalette::ColorRole role)
{
    const QColor color = widget->palette().color(QPalette::Active, role);
    // Packs back into 0x00BBGGRR: red (255, 0, 0) gives 0x000000FF; alpha is dropped.
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

void SetBold(QWidget *widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

void SetPointSize(QWidget *widget, double points)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    widget->setFont(font);
}

void SetFontName(QWidget *widget, const QString &family)
{
    QFont font = widget->font();
    font.setFamilies({family});
    widget->setFont(font);
}

} // namespace forms
