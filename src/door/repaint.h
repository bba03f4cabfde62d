// Drawing the caller's screen again from the local one, after the caller's window changed
// size or the caller asked with Ctrl-R. The local screen is the record of what the caller
// should see: in the late-wrap rewrite it holds the same cells, and on an ANSI-BBS terminal
// the door's own output keeps the two in step.
#pragma once

namespace door {

struct Door;

// Sends the caller (alone) rows 1-23 of the local screen, each row from its first column with
// its colours, then the cursor's place and the current colour. The last cell of row 23 is
// left out on an ANSI-BBS terminal, which would wrap and scroll there. Nothing without
// graphics (no way to place the rows) or for a local session.
void RepaintCallerScreen(Door& door);

}  // namespace door
