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

// Window, frames, labels and options: RGB(128, 128, 255).
inline constexpr quint32 BackColour = 0x00FF8080;

inline QString PT(int number)
{
    return Language::ProgramText(number);
}

} // namespace frmMainDesign
