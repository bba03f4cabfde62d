// The program's main sequence: door start-up, settings, InterBBS scan, title, wall, post.
#pragma once

#include "wall/wall.h"

namespace wall {

void MainSequence(Wall& wall);
// The import command: the settings and NODE.DAT as a session reads them, then the inbound
// packets into the wall, without a caller, a drop file or a screen; exit code 0. A wall that
// does not fit InterBBS mode is refused before anything changes (the reason in the notice,
// exit code kImportRefusedExitCode).
void ImportSequence(Wall& wall);
inline constexpr int kImportRefusedExitCode = 1;

}  // namespace wall
