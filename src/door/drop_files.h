// Readers of the BBS drop files. Each reads DropFileDir, fills the caller's fields of
// DoorSession, and returns or ends the program with its message.
#pragma once

#include <string_view>

#include "door/door.h"

namespace door {

// True when the path is not empty and the file opens for reading and writing (a read-only
// file counts as missing). Leaves nothing open.
bool FileExists(Door& door, std::string_view path);
ShortString UpperCaseCopy(std::string_view text);
// Removes blanks from the start, then from the end.
void TrimBlanks(ShortString& text);

void ReadDoorSys(Door& door);
void ReadDorinfo(Door& door);
void ReadCallinfo(Door& door);
void ReadSfdoors(Door& door);
void ReadPcboard(Door& door);
void ReadChainTxt(Door& door);
void ReadTribbs(Door& door);
void ReadDoor32Sys(Door& door);

}  // namespace door
