// The screens a sysop's setting adds to the main sequence (screen_settings.h): the line for
// a caller below the posting level, and the wall shown again after a save.
#pragma once

#include "wall/wall.h"

namespace wall {

// WALLNOTE_LOW_LEVEL_TEXT, when given, as one line in the wall's message colour; nothing
// without it.
void ShowLowLevelText(Wall& wall);
// With WALLNOTE_SHOW_AFTER_SAVE=yes and a post saved in this run: the wall again from the new
// post, then a key pause, so that the caller sees it before the door ends. Nothing otherwise.
void ShowWallAfterSave(Wall& wall);

}  // namespace wall
