// The wall on the web: one self-contained page, or the wall alone to put into a page of the
// sysop's own site. Inline CSS, no script and nothing fetched from elsewhere (the page's
// Content-Security-Policy says so to the browser too). A heading gives the BBS's name, the
// wall's name and when it was exported; then the wall as the door draws it: each post in its
// double-line frame with "From:", in the configured colours on black, on an 80-column
// monospace grid, code page 437 bytes as their glyphs, and under a post's lines the date it
// reached the wall when the record knows it. The grid's font follows the width it is given,
// so the 80 columns fit a phone without sideways scrolling. Every byte of a post is escaped,
// so a post is only ever text.
#pragma once

#include <string>

#include "sysop/export/exported_wall.h"

namespace wall {

// The whole page.
std::string FormatWallHtml(const ExportedWall& wall);
// The wall alone: one element, class "wallnote", whose styles name only it and what is in it.
std::string FormatWallHtmlFragment(const ExportedWall& wall);

}  // namespace wall
