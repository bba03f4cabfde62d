// A sysop's ANSI picture (an .ANS file, code page 437) drawn into a grid of cells of a fixed
// area, as an ANSI-BBS terminal would draw it there, and sent on as plain rows of text with
// colours. Only the characters and colours of the picture reach a terminal, never the file's
// own sequences: whatever it clears, scrolls or moves stays inside the grid, so the caller's
// screen and the local one cannot part, and nothing outside the area changes on either.
//
// The drawing, on a grid of `rows` rows of kArtColumns cells, with lines `line_columns`
// wide (80, or the width of a SAUCE record): text goes at the cursor in the current colour
// and moves it on; past the line's last column it goes on in column 1 of the next row (the
// ANSI-BBS terminal's wrap). What falls right of column 80 or below the last row is cut, and
// counted. CR goes to column 1, LF to column 1 of the next row, BS one column left, HT to
// the next tab stop (columns 9, 17, ...), FF clears the grid and homes. CSI sequences: cursor
// moves A B C D E F G H f d (kept within the line's columns and at row 1 or below), s and u,
// J and K (0, 1, 2) in the current colour, m (0, 1, 2, 5, 6, 7, 22, 25, 27, 30-39, 40-49,
// 90-97, 100-107; 38 and 48 with their colour parameters passed over). Every other sequence,
// control string and control byte is passed over, and counted.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "host/pc_text_attribute.h"
#include "host/terminal/ecma48_tokenizer.h"

namespace door {

inline constexpr int kArtColumns = 80;

struct ArtCell {
  std::uint8_t glyph = ' ';  // a code page 437 character, never a control byte
  std::uint8_t attribute = host::kLightGreyOnBlack;
};

// What the grid could not hold, and what the drawing did not act on.
struct ArtFindings {
  // the furthest column and the lowest row where the picture drew more than a blank on black
  int widest_column = 0;
  int lowest_row = 0;
  int passed_over = 0;    // sequences, control strings and control bytes not acted on
};

class AnsiArt final : private host::Ecma48Listener {
 public:
  AnsiArt(int rows, int line_columns);

  // Draws the bytes; a sequence may be split over several calls.
  void Feed(std::string_view bytes);
  // The end of the file: a sequence left unfinished is dropped.
  void Finish();

  // The cell at a 1-based column and row of the grid.
  const ArtCell& At(int column, int row) const;
  int Rows() const { return rows_; }
  // The rows down to the last that holds more than blanks on black; 0 when none does.
  int DrawnRows() const;
  // How many cells of a row are sent: up to its last that is more than a blank on black.
  int DrawnColumns(int row) const;
  const ArtFindings& Findings() const { return findings_; }

 private:
  void Text(std::uint8_t byte) override;
  void Control(std::uint8_t byte) override;
  void Escape(const host::Ecma48Sequence& sequence) override;
  void SingleShift(std::uint8_t shift, std::uint8_t byte) override;
  void Csi(const host::Ecma48Sequence& sequence) override;
  void StringStart(std::uint8_t introducer) override;
  void Broken() override;

  void PassOver() { ++findings_.passed_over; }
  // Moves the cursor, kept within the line's columns and at row 1 or below.
  void MoveTo(long column, long row);
  void Erase(int first_column, int first_row, int last_column, int last_row);
  void SelectGraphicRendition(const std::vector<long>& numbers);
  // A colour number (30-39, 40-49, 90-97, 100-107) applied; false when it is none.
  bool SetColour(long number);
  // Reset, intensity, blink or reverse video; other numbers change nothing.
  void SetRendition(long number);
  void SetForeground(std::uint8_t pc_colour);
  void SetBackground(std::uint8_t pc_colour);
  void SetBits(std::uint8_t bits, bool on);
  std::uint8_t CellAttribute() const;

  int rows_;
  int line_columns_;
  std::vector<ArtCell> cells_;
  host::Ecma48Tokenizer tokenizer_;
  int column_ = 1;
  int row_ = 1;
  int saved_column_ = 1;
  int saved_row_ = 1;
  std::uint8_t attribute_ = host::kLightGreyOnBlack;  // as set, before reverse video
  bool reverse_ = false;
  ArtFindings findings_;
};

// Sends the drawn rows of the picture with the door output, from the cursor's row on, which
// must be row `first_row` of the screen: each row's cells in their colours (set with
// DoorSetColor, so only with graphics), a row shorter than 80 closed by a line end, a full
// row by a move to the next row's column 1, which an ANSI-BBS terminal's wrap and a
// late-wrapping terminal both end in. Leaves the colour light grey on black.
void DoorWriteArt(Door& door, const AnsiArt& art, int first_row);

}  // namespace door
