// The program's main sequence: door start-up, settings, InterBBS scan, title, wall, post.
#pragma once

#include "wall/wall.h"

namespace wall {

void MainSequence(Wall& wall);
// The red "- Any Key -" line and one key, which is discarded.
void AnyKeyPause(Wall& wall);

}  // namespace wall
