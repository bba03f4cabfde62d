// The wall as an ANSI-BBS file in code page 437, a bulletin for the BBS to show at logon: a
// cleared screen, then every post as the door draws it, byte for byte the colour codes and
// text a session sends, without the key pauses (the BBS pauses its bulletins itself). Control
// bytes of a post are sent as "?", so no post can act on the terminal.
#pragma once

#include <string>

#include "sysop/export/exported_wall.h"

namespace wall {

std::string FormatWallAns(const ExportedWall& wall);

}  // namespace wall
