/*
 * Turns a flat array of two-byte screen cells into text or single cell values, with CellOffset
 * doing the addressing for all the readers.
 */
#include "harness/screen_rows.h"

#include <cstddef>

#include "host/host.h"

namespace testing_support {

namespace {
constexpr int kBytesPerCell = 2;
constexpr int kBytesPerRow = host::kScreenColumns * kBytesPerCell;

// Column and row are 1-based and not checked. Column 1 of row 24 is at 23 * 160 = 3680.
std::size_t CellOffset(int column, int row) {
  return static_cast<std::size_t>((row - 1) * kBytesPerRow + (column - 1) * kBytesPerCell);
}
}  // namespace

std::string ScreenRowOf(const std::uint8_t* cells, int row) {
  std::string text;
  for (int column = 1; column <= host::kScreenColumns; ++column)
    text.push_back(static_cast<char>(CharacterOf(cells, column, row)));
  return text;
}

std::string ScreenTextOf(const std::uint8_t* cells, int first_row, int last_row) {
  std::string text;
  for (int row = first_row; row <= last_row; ++row) {
    std::string line = ScreenRowOf(cells, row);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > first_row) text += "\n";
    text += line;
  }
  return text;
}

std::uint8_t CharacterOf(const std::uint8_t* cells, int column, int row) { return cells[CellOffset(column, row)]; }

std::uint8_t AttributeOf(const std::uint8_t* cells, int column, int row) {
  return cells[CellOffset(column, row) + 1];
}

}  // namespace testing_support
