// The program's main sequence: door start-up, settings, InterBBS scan, title, wall, post.
#pragma once

#include "wall/wall.h"

namespace wall {

void MainSequence(Wall& wall);

}  // namespace wall
