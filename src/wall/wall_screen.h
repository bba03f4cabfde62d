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
// The wall read again and shown from `post` on, after a clear: the last post of the wall
// equal to it and those after it (posts that other nodes saved meanwhile), a key pause after
// every fourth. False, with nothing shown, when the wall cannot be read or no longer holds it.
bool ShowWallFromPost(Wall& wall, const PostRecord& post);
// The frame's header line for an author, from its first colour (BoxColor) on: rule, "From: ",
// the author, rule up to column 79 (at least one 0xCD).
void ShowPostHeader(Wall& wall, std::string_view author);
// The red "- Any Key -" line and one key, which is discarded.
void AnyKeyPause(Wall& wall);

}  // namespace wall
