#pragma once
// The look of one control: background and text colours given as the
// design's colour values (&H00BBGGRR), font family, size and weight. Each
// call changes the one control it is given; the form-wide helpers of
// TS_common change many at once.

#include <QPalette>
#include <QString>
#include <QtGlobal>

class QWidget;

namespace forms {

// Designed colours shared by several windows.
inline constexpr quint32 Black = 0x00000000;
inline constexpr quint32 White = 0x00FFFFFF;
inline constexpr quint32 Red = 0x000000FF;
inline constexpr quint32 Yellow = 0x0000FFFF;
inline constexpr quint32 Blue = 0x00FF0000;

// Fills the control's background with the colour.
void SetBackColor(QWidget *widget, quint32 colour);

// The background of a text field (its editing area).
void SetFieldColor(QWidget *widget, quint32 colour);

// Text colour of the control while it is enabled; a disabled control keeps
// the style's greyed text. Text fields take QPalette::Text as the role.
void SetForeColor(QWidget *widget, quint32 colour, QPalette::ColorRole role = QPalette::WindowText);

// The text colour the control shows while enabled, as a colour value.
quint32 ForeColor(const QWidget *widget, QPalette::ColorRole role = QPalette::WindowText);

void SetBold(QWidget *widget, bool bold);
void SetPointSize(QWidget *widget, double points);
void SetFontName(QWidget *widget, const QString &family);

} // namespace forms
