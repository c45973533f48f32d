/*
 * Converts a design's twip geometry to pixels through Twips and back. Place is the single writer;
 * each Set function reads the other three values back in twips and calls Place again.
 * KeepMinimumSize compares in twips before resizing.
 */
#include "forms/Placement.h"

#include "forms/Twips.h"

#include <QWidget>

namespace forms {

void Place(QWidget *widget, int left, int top, int width, int height)
{
    const int x = Twips::ToPixels(left);
    const int y = Twips::ToPixels(top);
    // Width and height are differences of converted edges, so a control whose left plus width
    // equals a neighbour's left ends exactly where the neighbour begins, with no gap or overlap
    // from separate rounding.
    widget->setGeometry(x, y, Twips::ToPixels(left + width) - x, Twips::ToPixels(top + height) - y);
}

int Left(const QWidget *widget) { return Twips::FromPixels(widget->x()); }
int Top(const QWidget *widget) { return Twips::FromPixels(widget->y()); }
int Width(const QWidget *widget) { return Twips::FromPixels(widget->width()); }
int Height(const QWidget *widget) { return Twips::FromPixels(widget->height()); }

void SetLeft(QWidget *widget, int left)
{
    Place(widget, left, Top(widget), Width(widget), Height(widget));
}

void SetTop(QWidget *widget, int top)
{
    Place(widget, Left(widget), top, Width(widget), Height(widget));
}

void SetWidth(QWidget *widget, int width)
{
    Place(widget, Left(widget), Top(widget), width, Height(widget));
}

void SetHeight(QWidget *widget, int height)
{
    Place(widget, Left(widget), Top(widget), Width(widget), height);
}

void SetClientSize(QWidget *window, int width, int height)
{
    // setFixedSize sets both minimum and maximum, so the user cannot resize the window.
    window->setFixedSize(Twips::ToPixels(width), Twips::ToPixels(height));
}

void KeepMinimumSize(QWidget *window, int minWidth, int minHeight)
{
    const int width = qMax(Width(window), minWidth);
    const int height = qMax(Height(window), minHeight);
    // Resizes only when a dimension is below its minimum, leaving a window that is already large
    // enough untouched.
    if (width != Width(window) || height != Height(window))
        window->resize(Twips::ToPixels(width), Twips::ToPixels(height));
}

} // namespace forms
