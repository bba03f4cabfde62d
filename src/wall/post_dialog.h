// The post entry dialog: the question, the author, the two lines and the save.
#pragma once

#include "wall/wall.h"

namespace wall {

void AskToPost(Wall& wall);
void PostEntryDialog(Wall& wall);
void AskHandle(Wall& wall);
void SavePost(Wall& wall);

}  // namespace wall
