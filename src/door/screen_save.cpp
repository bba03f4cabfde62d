/*
 * Copies rectangles of character and attribute cells between video memory and a buffer, and
 * replays a whole-screen copy as door output. Saving and restoring share one cell walk, so both
 * use the same buffer layout, and neither sends the caller anything. The replay goes through
 * DoorWrite instead and so reaches both screens.
 */
#include "door/screen_save.h"

#include <string>

#include "door/door.h"
#include "door/output.h"
#include "host/ascii.h"
#include "machine/screen_layout.h"

namespace door {

namespace {

constexpr int kReplayLastRow = machine::kOutputBottomRow;
constexpr int kReplayLastColumnOfLastRow = machine::kScreenColumns - 2;
constexpr std::uint8_t kBlank = ' ';

using namespace host::ascii;

bool OnScreen(int column, int row) {
  return column >= 1 && column <= machine::kScreenColumns && row >= 1 && row <= machine::kScreenRows;
}

// Calls `cell(video_cell, buffer_index)` for each cell of the rectangle that lies on the
// screen and in the buffer; a cell off the screen still takes its place in the buffer.
template <typename CellCopy>
void ForEachCell(Door& door, const ScreenRect& rect, std::size_t buffer_bytes, CellCopy cell) {
  std::size_t at = 0;
  for (int row = rect.top; row <= rect.bottom; ++row) {
    // The buffer index advances in the loop header, so a skipped cell still uses up its two bytes.
    // With left = 0, column 0 is skipped and column 1 lands at index 2.
    for (int column = rect.left; column <= rect.right; ++column, at += kBytesPerCell) {
      // Later cells lie further on in the buffer, so the whole walk can stop here.
      if (at + kBytesPerCell > buffer_bytes) return;
      if (!OnScreen(column, row)) continue;
      const auto offset = static_cast<std::uint16_t>(pc::VideoMemory::Offset(column, row));
      std::uint8_t* video = door.pc.VideoBytes(door.session.VideoSegment, offset);
      if (video != nullptr) cell(video, at);
    }
  }
}

}  // namespace

void SaveScreenRect(Door& door, const ScreenRect& rect, std::span<std::uint8_t> buffer) {
  ForEachCell(door, rect, buffer.size(), [&](std::uint8_t* video, std::size_t at) {
    buffer[at] = video[0];
    buffer[at + 1] = video[1];
  });
}

void RestoreScreenRect(Door& door, const ScreenRect& rect, std::span<const std::uint8_t> buffer) {
  ForEachCell(door, rect, buffer.size(), [&](std::uint8_t* video, std::size_t at) {
    video[0] = buffer[at];
    video[1] = buffer[at + 1];
  });
}

// One character always yields one character, so the cells after a replaced control stay in their
// columns. Other low codes, such as 0x01, pass through unchanged.
std::uint8_t ShowableCharacter(std::uint8_t character) {
  switch (character) {
    case kNul:
    case kBel:
    case kBackspace:
    case kTab:
    case kLineFeed:
    case kFormFeed:
    case kCarriageReturn:
    case kEscape:
    case kDelete: return kBlank;
    default: return character;
  }
}

// Sends no cursor positions or line ends: the cursor must start in column 1 of row 1, and each
// full row of 80 characters wraps into the next.
void ReplayScreenCopy(Door& door, const ScreenCopy& copy) {
  int last_attribute = 0;
  std::string run;  // characters of one attribute, written together
  for (int row = 1; row <= kReplayLastRow; ++row) {
    const int last_column = row == kReplayLastRow ? kReplayLastColumnOfLastRow : machine::kScreenColumns;
    for (int column = 1; column <= last_column; ++column) {
      // A whole-screen copy has no gaps, so the video offset of a cell is also its index in the
      // copy.
      const std::size_t at = pc::VideoMemory::Offset(column, row);
      const int attribute = copy[at + 1];
      if (door.session.Graphics && attribute != last_attribute) {
        // The pending run belongs to the previous attribute and must go out before the new colour
        // sequence, or it would appear in the wrong colour.
        DoorWrite(door, run);
        run.clear();
        DoorWrite(door, AnsiColorSequence(attribute).view());
        last_attribute = attribute;
      }
      run.push_back(static_cast<char>(ShowableCharacter(copy[at])));
    }
  }
  // Writes the run still pending after the last cell; without graphics this is the whole text in
  // one write.
  DoorWrite(door, run);
}

}  // namespace door
