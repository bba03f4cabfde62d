// The wall as a JSON document for a web site or a script:
//   {"format": "wallnote-wall", "version": 1, "bbs": NAME, "exported": TIME,
//    "interbbs": BOOL, "posts": [{"author": TEXT, "lines": [TEXT, TEXT],
//    "origin": TEXT (InterBBS mode only)}, ...]}
// Posts oldest first; text is Unicode, each code page 437 byte as its glyph.
#pragma once

#include <string>

#include "sysop/export/exported_wall.h"

namespace wall {

std::string FormatWallJson(const ExportedWall& wall);

}  // namespace wall
