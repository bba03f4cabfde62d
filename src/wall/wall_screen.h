// The wall on the caller's screen: every post in its frame, a key pause after every fourth.
#pragma once

#include <string_view>

#include "wall/wall.h"

namespace wall {

// Reads the post file (under a shared lock, let go before anything is shown) into PostTable,
// shows every post in its frame with a key pause after every fourth, and sets PostCount. A
// file longer than the table shows its newest 100 posts; only those are kept while it is
// read. A file that cannot be opened shows nothing and leaves PostCount as it was.
void ShowWall(Wall& wall);
// The frame's header line for an author, from its first colour (BoxColor) on: rule, "From: ",
// the author, rule up to column 79 (at least one 0xCD).
void ShowPostHeader(Wall& wall, std::string_view author);
// The red "- Any Key -" line and one key, which is discarded.
void AnyKeyPause(Wall& wall);

}  // namespace wall
