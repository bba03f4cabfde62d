// The wall as an Atom feed (RFC 4287) for a feed reader: one entry per post, newest first,
// each with the post's author as its author, its first line (the second when the first is
// empty) as its title, and its lines (and origin line on an InterBBS wall) as text content.
// An entry's id is a name-based UUID of the BBS's name, the mode, the post's text and the
// date the record knows for it (else none), and of the posts equal in all of that, its place
// among them counted from the oldest: the same post keeps its id across exports, and a post
// that repeats an older one gets an id of its own. A dated post is published and updated at
// that date; a post without one, and the feed itself, are updated at the wall's last change
// (wnote.dat's time stamp, or a later date of a post), so exports of an unchanged wall are
// equal byte for byte. Text is escaped: a post is only ever text.
#pragma once

#include <string>

#include "sysop/export/exported_wall.h"

namespace wall {

std::string FormatWallAtom(const ExportedWall& wall);

}  // namespace wall
