// The application's settings from lines 6-15 of the configuration file.
#pragma once

#include "wall/wall.h"

namespace wall {

// Fills WallConfig, then sets LevelTooLow. Ends the program with exit code 1 when the file
// cannot be opened, and with a run-time error for a setting that is not a 16-bit integer.
void ReadWallConfig(Wall& wall);

}  // namespace wall
