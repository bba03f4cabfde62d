// The title screen: the banner and its key pause.
#pragma once

#include "wall/wall.h"

namespace wall {

void ShowTitle(Wall& wall);

}  // namespace wall
