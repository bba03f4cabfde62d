// Door start-up: the command line, lines 1-5 of the configuration file, the local logon or
// the BBS's drop file, the serial port, the start time and the local screen.
#pragma once

#include "door/door.h"

namespace door {

void DoorStartup(Door& door);
void ReadDoorConfig(Door& door);
void LocalLogon(Door& door);

}  // namespace door
