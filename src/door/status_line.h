// The sysop's status line on rows 24-25 of the local console (never sent to the caller) and
// the sysop's function keys.
#pragma once

#include <cstdint>

#include "door/door.h"

namespace door {

// Draws the current page; with `clear` the two rows are blanked first.
void DrawStatusLine(Door& door, bool clear);
void HideCursor(Door& door);
void ShowCursor(Door& door);
// Reads one local key. An ordinary key is returned; an extended key is acted on (F6, F7, F9,
// F10, HOME, Alt+D) or ignored, and 0 is returned.
std::uint8_t ReadLocalKey(Door& door);

}  // namespace door
