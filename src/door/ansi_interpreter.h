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

// What cleared the screen: a form feed, or the sequence ESC[2J (ECMA-48 erase in display).
enum class AnsiClear { kFormFeed, kEraseDisplay };

struct AnsiState {
  pc::ShortString AnsiSequence;  // the bytes of the sequence so far; its length is the state
  std::int16_t SavedRow = 1;
  std::int16_t SavedColumn = 1;
};

// What the interpreter did, told as it happens to whoever renders the same stream for another
// terminal (as a terminal parser hands events up to its state layer). Each call comes after
// the console has acted; columns and rows are the window's.
class AnsiListener {
 public:
  virtual ~AnsiListener() = default;
  // Glyphs drawn along one row, the first in `column`: text, a lone control byte's glyph, a
  // blank of a tab, or an ESC shown because another ESC followed it.
  virtual void Glyphs(std::string_view glyphs, int column) = 0;
  // BEL, CR or LF, carried out by the console.
  virtual void LineControl(std::uint8_t c) = 0;
  // BS or DEL erased the cell left of the cursor.
  virtual void EraseLeft() = 0;
  // A form feed or ESC[2J cleared the window and homed the cursor.
  virtual void ClearScreen(AnsiClear by) = 0;
  // ESC[K blanked the row from the cursor to the window's edge.
  virtual void ClearToEndOfRow() = 0;
  // A cursor move (H, f, A, B, C, D or ESC[u) was taken; the cursor stands at column, row,
  // which is where it was when the target lay outside the window.
  virtual void CursorMoved(int column, int row) = 0;
  // ESC[s saved the cursor's column and row.
  virtual void PositionSaved(int column, int row) = 0;
  // ESC[...m left the text attribute at `attribute`.
  virtual void AttributeSet(std::uint8_t attribute) = 0;
  // ESC[<parameters>n, a device status query: the local screen neither changes nor answers.
  virtual void StatusQuery(std::string_view parameters) = 0;
  // ESC and the byte after it (not "[") went to the console as characters; the cursor now
  // stands at column, row.
  virtual void EscapeShown(int column, int row) = 0;
};

// Feeds one byte of door output to the interpreter. Recognised: ESC [ s, u, K, H, f, A, B,
// C, D alone; with decimal parameters H, f, A, B, C, D, 2J, m (colours 0, 1, 5, 30-37,
// 40-47) and n (a status query, shown as nothing). Cursor targets outside the window are
// ignored, not clamped. Parameter bytes beyond the buffer's 255 are dropped and the final
// byte acts on those kept; every sequence returns the interpreter to idle at its final byte.
// HT, FF, BS, DEL and NUL have their own meaning outside a sequence; every other byte goes to
// the console's character output. A listener, when given, is told what each byte did.
void AnsiPutChar(AnsiState& state, pc::Console& console, std::uint8_t c, AnsiListener* listener = nullptr);
// Feeds a string, as AnsiPutChar of each byte would; text outside a sequence goes to the
// console a run of printable bytes at a time, and to the listener a row's stretch at a time.
void AnsiWrite(AnsiState& state, pc::Console& console, std::string_view text, AnsiListener* listener = nullptr);

}  // namespace door
