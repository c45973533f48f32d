#pragma once
// Placing controls where a window's design puts them. Positions and sizes
// are given in twips, relative to the control's parent, and read back in
// twips, so that a window's procedures can do the design's arithmetic
// ("left of the key field + its width + 100") in the design's own unit.

class QWidget;

namespace forms {

// The height of a window's title bar and borders in the designs, which give
// a window's outer height: a design's "window height" is the client height
// plus this much.
inline constexpr int FrameHeight = 570;

// Places a control. Edges are converted rather than sizes, so that controls
// that meet in the design still meet on screen.
void Place(QWidget *widget, int left, int top, int width, int height);

// The control's position and size in twips.
int Left(const QWidget *widget);
int Top(const QWidget *widget);
int Width(const QWidget *widget);
int Height(const QWidget *widget);

// Changes one coordinate and keeps the other three.
void SetLeft(QWidget *widget, int left);
void SetTop(QWidget *widget, int top);
void SetWidth(QWidget *widget, int width);
void SetHeight(QWidget *widget, int height);

// A window's client area in twips.
void SetClientSize(QWidget *window, int width, int height);

// Enlarges a sizable window to at least the given size in twips. The
// window's minimum size holds the window system to this already; a size set
// before that took effect is corrected here.
void KeepMinimumSize(QWidget *window, int minWidth, int minHeight);

} // namespace forms
