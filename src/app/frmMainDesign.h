#pragma once
// What the main window's source files share: the designed client size and
// colours, and the short form of a program-text lookup.

#include "text/Language.h"

#include <QString>
#include <QtGlobal>

namespace frmMainDesign {

// Designed client area, in twips.
inline constexpr int FormWidth = 10965;
inline constexpr int FormHeight = 7500;

// Window, frames and labels: RGB(128, 128, 255).
inline constexpr quint32 BackColour = 0x00FF8080;

// Every text of the window reads at 4.5:1 or more against what it stands on.
// On the window's periwinkle the mode options' yellow measures only 3.0:1,
// so the options stand on a deeper band of the same blue, RGB(64, 64, 192),
// where it measures 7.2:1 (black on the periwinkle: 6.5:1).
inline constexpr quint32 ModeBandColour = 0x00C04040;
inline constexpr quint32 ModeColour = 0x0000FFFF; // yellow
// The working status in the white key field: a red that measures 5.9:1
// there, RGB(204, 0, 0); pure red measures 4.0:1.
inline constexpr quint32 WorkingColour = 0x000000CC;
// The maker's label as a link on the periwinkle: navy, RGB(0, 0, 128),
// 4.9:1; pure blue measures 2.6:1.
inline constexpr quint32 LinkColour = 0x00800000;

inline QString PT(int number)
{
    return Language::ProgramText(number);
}

} // namespace frmMainDesign
