#pragma once
// Window positions and sizes are designed in twips (1,440 to the inch). At the
// 96 dots per inch that Qt's device-independent pixels stand for, one pixel is
// 15 twips; this is the one place where the two units meet.

#include <cmath>

namespace Twips {

constexpr int TwipsPerPixel = 15;

// Nearest whole pixel; a half pixel goes to the even neighbour.
inline int ToPixels(double twips)
{
    return static_cast<int>(std::nearbyint(twips / TwipsPerPixel));
}

inline int FromPixels(int pixels)
{
    return pixels * TwipsPerPixel;
}

} // namespace Twips
