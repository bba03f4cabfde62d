// A caller's terminal for tests: libvterm, a late-wrapping terminal of the xterm kind, fed
// the bytes the door sent the caller, as the oracle that the caller sees what the sysop sees.
// It decodes UTF-8, or code page 437 as a terminal set to that character set does, and gives
// its cells back as code page 437 characters and PC text attributes, to be compared with the
// door's local screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

enum class CallerCharset { kUtf8, kCp437 };

class VtermScreen {
 public:
  VtermScreen(int rows, int columns, CallerCharset charset);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);

  // The cell at a 1-based column and row: its character as the code page 437 byte that shows
  // it ('?' for one that has none; a blank for an empty cell) and its colours as a PC text
  // attribute (bold is the bright bit, blink bit 7; the default colours are light grey on
  // black).
  std::uint8_t CharacterAt(int column, int row) const;
  std::uint8_t AttributeAt(int column, int row) const;
  // A row as code page 437 text.
  std::string Row(int row) const;
  int CursorColumn() const;  // 1-based
  int CursorRow() const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  CallerCharset charset_;
  int columns_;
};

// Where the terminal's rows first_row..last_row differ from those of an 80 x 25 screen of
// (character, attribute) cells: each differing row of both, with the attributes of the first
// cell that differs. Empty when they are the same: the same characters, and on every cell
// that is not blank the same attribute (a blank cell shows only its background).
std::string ScreenDifferences(const VtermScreen& terminal, const std::uint8_t* cells, int first_row, int last_row);

}  // namespace testing_support
