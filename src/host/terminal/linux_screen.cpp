/*
 * Keeps two copies of the door's screen, the cells wanted and the cells last drawn, and writes the
 * difference to ncurses' stdscr. SetUp must run first, as drawing looks up attributes and pairs in
 * the table it fills. Take only stores an image; DrawChanges or RedrawAll puts it on the terminal.
 * While a size notice stands, the drawn copy counts as invalid, so the next drawing of cells
 * covers the whole screen.
 */
#include "host/terminal/linux_screen.h"

#include <curses.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace host {

namespace {

constexpr int kMinimumColumns = kScreenColumns;
constexpr int kMinimumRows = kScreenRows;

attr_t CursesAttributes(const TextStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.dim) attributes |= A_DIM;
  if (style.reverse) attributes |= A_REVERSE;
  if (style.blink) attributes |= A_BLINK;
  return attributes;
}

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

void ScreenDrawing::SetUp() {
  TerminalColours terminal;
  // start_color comes before COLORS and COLOR_PAIRS are read, because ncurses sets them there.
  terminal.has_colours = has_colors() != FALSE && start_color() != ERR;
  if (terminal.has_colours) {
    terminal.colours = COLORS;
    terminal.colour_pairs = COLOR_PAIRS;
  }
  palette_ = ChoosePalette(terminal);
  for (const ColourPair& pair : PairsOf(palette_)) init_pair(pair.number, pair.foreground, pair.background);
  // One entry for each value of the attribute byte, so DrawCell can index the table without a
  // range check.
  for (std::size_t attribute = 0; attribute < kAttributes; ++attribute) {
    CursesLook& entry = looks_[attribute];
    entry.look = LookOfAttribute(palette_, static_cast<std::uint8_t>(attribute));
    entry.attributes = static_cast<std::uint32_t>(CursesAttributes(entry.look.style));
  }
}

void ScreenDrawing::Take(const ScreenImage& screen) {
  if (screen.cells == nullptr) return;
  std::memcpy(wanted_cells_.data(), screen.cells, kScreenBytes);
  wanted_cursor_column_ = screen.cursor_column;
  wanted_cursor_row_ = screen.cursor_row;
  wanted_cursor_visible_ = screen.cursor_visible;
}

void ScreenDrawing::DrawChanges() {
  if (!TerminalLargeEnough()) return;  // the size notice stays until the terminal grows
  DrawCells(!shown_valid_);
}

void ScreenDrawing::RedrawAll() {
  werase(stdscr);
  clearok(curscr, TRUE);  // the terminal may show anything now: repaint all of it
  shown_valid_ = false;
  if (!TerminalLargeEnough()) {
    DrawSizeNotice();
    return;
  }
  DrawCells(true);
}

bool ScreenDrawing::TerminalLargeEnough() const {
  return getmaxy(stdscr) >= kMinimumRows && getmaxx(stdscr) >= kMinimumColumns;
}

void ScreenDrawing::DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  const CursesLook& entry = looks_[attribute];
  const wchar_t text[2] = {static_cast<wchar_t>(GlyphOf(entry.look, character)), L'\0'};
  cchar_t cell{};
  setcchar(&cell, text, static_cast<attr_t>(entry.attributes), static_cast<short>(entry.look.pair), nullptr);
  mvwadd_wch(stdscr, row, column, &cell);  // the bottom-right cell reports ERR yet is drawn
}

void ScreenDrawing::DrawCells(bool everything) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      // Two bytes a cell, character then attribute: row 1, column 2 is at (80 + 2) * 2 = 164, its
      // attribute at 165.
      const std::size_t at = static_cast<std::size_t>(row * kScreenColumns + column) * 2;
      if (!everything && shown_cells_[at] == wanted_cells_[at] && shown_cells_[at + 1] == wanted_cells_[at + 1]) {
        continue;
      }
      DrawCell(row, column, wanted_cells_[at], wanted_cells_[at + 1]);
    }
  }
  shown_cells_ = wanted_cells_;
  shown_valid_ = true;
  const int visibility = wanted_cursor_visible_ ? 1 : 0;
  // The shown value starts at -1, which is neither 0 nor 1, so the first drawing sets the cursor
  // whatever is wanted.
  if (visibility != shown_cursor_visibility_) {
    curs_set(visibility);
    shown_cursor_visibility_ = visibility;
  }
  // Follows the cells, since drawing them moves the cursor. The position is clamped because wmove
  // refuses one outside the window and would leave the cursor where it was.
  wmove(stdscr, Clamp(wanted_cursor_row_, 0, kScreenRows - 1), Clamp(wanted_cursor_column_, 0, kScreenColumns - 1));
  wnoutrefresh(stdscr);
  doupdate();
}

void ScreenDrawing::DrawSizeNotice() {
  char text[160];
  std::snprintf(text, sizeof text,
                "Wallnote needs a terminal of at least %d x %d; this one is %d x %d. "
                "Make it larger to see the door.",
                kMinimumColumns, kMinimumRows, getmaxx(stdscr), getmaxy(stdscr));
  wattrset(stdscr, A_NORMAL);
  // wrapped at blanks, so that the numbers stay whole on a narrow terminal
  const int width = getmaxx(stdscr);
  const std::string notice(text);
  std::size_t start = 0;
  for (int row = 0; row < getmaxy(stdscr) && start < notice.size(); ++row) {
    std::size_t end = notice.size();
    if (end - start > static_cast<std::size_t>(width)) {
      // The search takes in the blank just past the last column, so words that fill the row
      // exactly stay on it: at 40 columns the first row ends with "at least 80". Without a blank
      // after start, the text is cut at the width.
      end = notice.rfind(' ', start + static_cast<std::size_t>(width));
      if (end == std::string::npos || end <= start) end = start + static_cast<std::size_t>(width);
    }
    mvwaddnstr(stdscr, row, 0, notice.c_str() + start, static_cast<int>(end - start));
    start = end;
    while (start < notice.size() && notice[start] == ' ') ++start;
  }
  curs_set(0);
  // Recorded so that the next DrawCells turns the cursor on again if the screen wants it.
  shown_cursor_visibility_ = 0;
  shown_valid_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace host
