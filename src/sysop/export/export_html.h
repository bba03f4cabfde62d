// The wall as one self-contained web page: inline CSS, no script and nothing fetched from
// elsewhere (a Content-Security-Policy says so to the browser too). It draws the wall as the
// door does: each post in its double-line frame with "From:", in the configured colours on
// black, on an 80-column monospace grid, code page 437 bytes as their glyphs. Every byte of a
// post is escaped, so a post is only ever text.
#pragma once

#include <string>

#include "sysop/export/exported_wall.h"

namespace wall {

std::string FormatWallHtml(const ExportedWall& wall);

}  // namespace wall
