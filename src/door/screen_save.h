// The screen save: rectangles of the local text screen copied straight between video memory
// and a buffer, and the replay of a whole-screen copy to both screens. The DOS shell and chat
// mode each keep a copy of the whole screen; chat mode also reads rows back through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/screen_layout.h"

namespace door {

struct Door;

// Two bytes a cell (character, then attribute), a screen row of cells, rows one after another.
inline constexpr std::size_t kBytesPerCell = 2;
inline constexpr std::size_t kBytesPerScreenRow = machine::kScreenColumns * kBytesPerCell;
inline constexpr std::size_t kScreenCopyBytes = machine::kScreenRows * kBytesPerScreenRow;  // the whole screen
inline constexpr std::size_t kScratchRowCount = 4;

using ScreenCopy = std::array<std::uint8_t, kScreenCopyBytes>;
using ScratchRows = std::array<std::uint8_t, kScratchRowCount * kBytesPerScreenRow>;

// The copies kept for the whole run: the shell's and the chat's are apart, because a shell
// can be started while a chat runs.
struct ScreenCopies {
  ScreenCopy shell{};
  ScreenCopy chat{};
  ScratchRows scratch{};  // a row read back by the chat's word wrap, four by its scroll
};

// A rectangle of cells in 1-based screen coordinates, its edges included: columns left to
// right, rows top to bottom.
struct ScreenRect {
  int left = 1;
  int top = 1;
  int right = machine::kScreenColumns;
  int bottom = machine::kScreenRows;
};
inline constexpr ScreenRect kWholeScreen{};
// Rows `top` to `bottom`, the screen's full width.
constexpr ScreenRect ScreenRows(int top, int bottom) { return ScreenRect{1, top, machine::kScreenColumns, bottom}; }

// Copies the cells of `rect` of the video memory at VideoSegment into `buffer`, row by row
// with nothing between rows. Cells outside the 80 x 25 screen, and cells past the end of the
// buffer, are left out.
void SaveScreenRect(Door& door, const ScreenRect& rect, std::span<std::uint8_t> buffer);
// Copies `buffer` back into the rectangle, as SaveScreenRect laid it out.
void RestoreScreenRect(Door& door, const ScreenRect& rect, std::span<const std::uint8_t> buffer);

// Re-sends rows 1-23 of a whole-screen copy through DoorWrite, row 23 without its last two
// columns (so that neither screen scrolls). With graphics, a cell whose attribute differs
// from the last one sent is preceded by its colour sequence; the last one sent starts as 0.
// A character that the local interpreter or the caller's terminal would act on instead of
// showing (NUL, BEL, BS, HT, LF, FF, CR, ESC, DEL) is sent as a blank, so that the replay
// cannot clear or move either screen.
void ReplayScreenCopy(Door& door, const ScreenCopy& copy);

// The character of a saved cell as it may be written again: the character, or a blank for
// one that would act as a control (the set ReplayScreenCopy names).
std::uint8_t ShowableCharacter(std::uint8_t character);

}  // namespace door
