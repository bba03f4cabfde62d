// Door start-up: the command line, lines 1-5 of the configuration file, the local logon or
// the BBS's drop file, the serial port, the start time and the local screen.
#pragma once

#include "door/door.h"

namespace door {

// The environment setting that, when not empty, stands for line 2 of the configuration (the
// drop file's folder), so that every node can run from one configuration file.
inline constexpr const char* kDropDirSetting = "WALLNOTE_DROP_DIR";

void DoorStartup(Door& door);
void ReadDoorConfig(Door& door);
void LocalLogon(Door& door);

}  // namespace door
