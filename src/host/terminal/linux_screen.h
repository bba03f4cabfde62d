// Drawing the door's 80 x 25 screen on the sysop's terminal with ncurses: the cells that
// changed since the last drawing and the cursor, or a notice while the terminal is smaller
// than the screen. It draws on ncurses' current screen, which its owner selects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/terminal/cell_style.h"
#include "host/host.h"

namespace host {

class ScreenDrawing {
 public:
  // Starts the terminal's colours, if it has any, and defines the pairs the cells use.
  // Call once, after newterm.
  void SetUp();
  const Palette& palette() const { return palette_; }

  // The screen to show from now on; drawn by the next DrawChanges or RedrawAll.
  void Take(const ScreenImage& screen);
  // Draws the cells that differ from what the terminal shows, and the cursor; nothing while
  // the size notice stands.
  void DrawChanges();
  // Draws everything afresh (or the size notice): the terminal may show anything now, after
  // a resize or a program that ran on it.
  void RedrawAll();

 private:
  using Cells = std::array<std::uint8_t, kScreenBytes>;

  bool TerminalLargeEnough() const;
  void DrawCells(bool everything);
  void DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  void DrawSizeNotice();

  // The curses attributes and pair of each PC attribute, worked out once for the palette.
  struct CursesLook {
    AttributeLook look;
    std::uint32_t attributes = 0;  // attr_t
  };
  static constexpr std::size_t kAttributes = 256;

  Palette palette_;
  std::array<CursesLook, kAttributes> looks_{};
  Cells wanted_cells_{};  // the screen to show
  int wanted_cursor_column_ = 0;
  int wanted_cursor_row_ = 0;
  bool wanted_cursor_visible_ = true;

  Cells shown_cells_{};       // what the terminal shows now
  bool shown_valid_ = false;  // false: the terminal shows something else; draw everything
  int shown_cursor_visibility_ = -1;
};

}  // namespace host
