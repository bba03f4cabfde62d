// The local ANSI interpreter: draws the door's output on the local console as the caller's
// ANSI terminal would, recognising a small set of escape sequences (cursor moves, save and
// restore, clears, colours) and writing every other byte as text. Its state persists between
// calls, so a sequence may be split over several strings.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/console.h"
#include "pc/short_string.h"

namespace door {

struct AnsiState {
  pc::ShortString AnsiSequence;  // the bytes of the sequence so far; its length is the state
  std::int16_t SavedRow = 1;
  std::int16_t SavedColumn = 1;
};

// Feeds one byte of door output to the interpreter. Recognised: ESC [ s, u, K, H, f, A, B,
// C, D alone; with decimal parameters H, f, A, B, C, D, 2J and m (colours 0, 1, 5, 30-37,
// 40-47). Cursor targets outside the window are ignored, not clamped. Parameter bytes beyond
// the buffer's 255 are dropped and the final byte acts on those kept; every sequence returns
// the interpreter to idle at its final byte. HT, FF, BS, DEL and NUL have their own meaning
// outside a sequence; every other byte goes to the console's character output.
void AnsiPutChar(AnsiState& state, pc::Console& console, std::uint8_t c);
// Feeds a string, as AnsiPutChar of each byte would; text outside a sequence goes to the
// console a run of printable bytes at a time.
void AnsiWrite(AnsiState& state, pc::Console& console, std::string_view text);

}  // namespace door
