/*
 * Rebuilds the caller's screen by reading the local video cells into a copy and turning them into
 * one string of positions, colours and characters.
 */
#include "door/repaint.h"

#include <string>

#include "door/door.h"
#include "door/output.h"
#include "door/screen_save.h"
#include "machine/screen_layout.h"

namespace door {

void RepaintCallerScreen(Door& door) {
  if (!door.session.Remote() || !door.session.Graphics) return;
  ScreenCopy copy{};
  SaveScreenRect(door, ScreenRows(1, machine::kOutputBottomRow), copy);
  std::string out;
  // No attribute byte equals -1, so the first cell always sends its colour, whatever the terminal
  // had before.
  int last_attribute = -1;
  for (int row = 1; row <= machine::kOutputBottomRow; ++row) {
    const bool wraps_at_the_end = !door.late_wrap.active && row == machine::kOutputBottomRow;
    const int last_column = wraps_at_the_end ? machine::kScreenColumns - 1 : machine::kScreenColumns;
    out += CursorPositionSequence(1, row).view();
    for (int column = 1; column <= last_column; ++column) {
      // Row 2, column 3 is cell 82, so its character is at byte 164 and its attribute at 165.
      const std::size_t at = (static_cast<std::size_t>(row - 1) * machine::kScreenColumns +
                              static_cast<std::size_t>(column - 1)) * kBytesPerCell;
      const int attribute = copy[at + 1];
      if (attribute != last_attribute) {
        out += AnsiColorSequence(attribute).view();
        last_attribute = attribute;
      }
      out.push_back(static_cast<char>(ShowableCharacter(copy[at])));
    }
  }
  out += CursorPositionSequence(door.pc.console.WhereX(), door.pc.console.WhereY()).view();
  out += AnsiColorSequence(door.pc.console.TextAttr()).view();
  // Goes to the caller alone, since the local screen is the source and already shows these cells.
  RemoteWrite(door, out);
}

}  // namespace door
