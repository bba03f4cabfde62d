// The wall as a JSON document for a web site or a script:
//   {"format": "wallnote-wall", "version": 2, "bbs": NAME, "exported": TIME,
//    "interbbs": BOOL, "posts": [{"author": TEXT, "lines": [TEXT, TEXT],
//    "origin": TEXT (InterBBS mode only), "reached_at": UTC TIME or null,
//    "origin_address": ADDRESS or null}, ...]}
// Posts oldest first; text is Unicode, each code page 437 byte as its glyph. "reached_at" is
// when the post reached this wall (YYYY-MM-DDTHH:MM:SSZ), "origin_address" the FidoNet
// address of the system it came from, both null where the wall's record does not know them.
#pragma once

#include <string>

#include "sysop/export/exported_wall.h"

namespace wall {

std::string FormatWallJson(const ExportedWall& wall);

}  // namespace wall
