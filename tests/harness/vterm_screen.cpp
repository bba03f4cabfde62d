/*
 * Plays the caller's terminal with libvterm and compares what it shows with the door's screen.
 * Feed hands the emulator UTF-8 whichever character set the terminal has, and the cell readers
 * turn the result back into code page 437 bytes and PC attributes. ScreenDifferences walks both
 * screens through those readers and treats blank cells more loosely than glyphs.
 */
#include "harness/vterm_screen.h"

#include <vterm.h>

#include <cstdio>

#include "host/terminal/cp437.h"
#include "host/pc_text_attribute.h"
#include "host/line/utf8_line.h"

namespace testing_support {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBackgroundBits = 0x70;

// The PC colour (0-7) of an ANSI colour index (0-7).
std::uint8_t PcColourOfAnsi(std::uint8_t ansi) {
  // Searches the PC-to-ANSI table backwards, so both directions rest on the one table.
  for (std::uint8_t pc = 0; pc < 8; ++pc) {
    if (host::kAnsiColourOfPc[pc] == ansi) return pc;
  }
  return kLightGrey;
}

// The caller passes the default that fits the side it reads, light grey for the foreground and
// black for the background. RGB colours and indexes from 8 up give that default too.
std::uint8_t PcColour(const VTermColor& colour, std::uint8_t default_colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return default_colour;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 8) return PcColourOfAnsi(colour.indexed.idx);
  return default_colour;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int columns, CallerCharset charset)
    : vt_(vterm_new(rows, columns)), charset_(charset), columns_(columns) {
  // The emulator decodes UTF-8 for both character sets, because Feed converts code page 437 before
  // writing.
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) {
  std::string utf8;
  if (charset_ == CallerCharset::kCp437) {
    // a terminal set to code page 437 draws every byte from 0x80 up as its glyph
    for (const char c : bytes) host::AppendCp437AsUtf8(static_cast<std::uint8_t>(c), utf8);
    // bytes now views utf8, which is declared outside this block so that it lives until the write
    // below.
    bytes = utf8;
  }
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::uint8_t VtermScreen::CharacterAt(int column, int row) const {
  VTermScreenCell cell{};
  // libvterm counts rows and columns from 0, so column 1, row 1 is position {0, 0}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  if (cell.chars[0] == 0) return kBlank;
  std::uint8_t byte = '?';
  if (!host::UnicodeToCp437(cell.chars[0], byte)) return '?';
  return byte;
}

std::uint8_t VtermScreen::AttributeAt(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // The foreground goes in the low bits and the background from bit 4: foreground 7 on background
  // 4 gives 0x47, bold makes it 0x4F, and blink then 0xCF.
  std::uint8_t attribute = static_cast<std::uint8_t>(PcColour(cell.fg, kLightGrey) | (PcColour(cell.bg, kBlack) << 4));
  if (cell.attrs.bold) attribute |= kBrightBit;
  if (cell.attrs.blink) attribute |= kBlinkBit;
  return attribute;
}

std::string VtermScreen::Row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text.push_back(static_cast<char>(CharacterAt(column, row)));
  return text;
}

int VtermScreen::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.row + 1;
}

std::string ScreenDifferences(const VtermScreen& terminal, const std::uint8_t* cells, int first_row, int last_row) {
  std::string differences;
  for (int row = first_row; row <= last_row; ++row) {
    std::string local_row;
    int first_difference = 0;
    for (int column = 1; column <= host::kScreenColumns; ++column) {
      // Two bytes a cell, character first: row 2, column 3 is at (80 + 2) * 2 = 164, its attribute
      // at 165.
      const std::size_t at = (static_cast<std::size_t>(row - 1) * host::kScreenColumns + static_cast<std::size_t>(column - 1)) * 2;
      std::uint8_t character = cells[at];
      if (character == 0) character = kBlank;  // NUL shows as a blank on a PC screen
      const std::uint8_t attribute = cells[at + 1];
      local_row.push_back(static_cast<char>(character));
      const std::uint8_t shown = terminal.CharacterAt(column, row);
      const bool blank = character == kBlank || character == 0xFF;
      const bool same_character = shown == character || (blank && (shown == kBlank || shown == 0xFF));
      // A space and 0xFF both look empty, so they match each other and only background bits 4 to 6
      // count: 0x17 and 0x1F agree on a blank, 0x17 and 0x27 do not.
      const std::uint8_t mask = blank ? kBackgroundBits : 0xFF;
      const bool same_attribute = (terminal.AttributeAt(column, row) & mask) == (attribute & mask);
      // Columns start at 1, so 0 can mean that no difference was found yet. The loop still runs on
      // to complete local_row for the report.
      if (first_difference == 0 && !(same_character && same_attribute)) first_difference = column;
    }
    if (first_difference != 0) {
      char where[160];
      const std::size_t at = (static_cast<std::size_t>(row - 1) * host::kScreenColumns + static_cast<std::size_t>(first_difference - 1)) * 2;
      std::snprintf(where, sizeof where, "row %d, from column %d (local %02X, caller %02X):\n", row, first_difference,
                    cells[at + 1], terminal.AttributeAt(first_difference, row));
      differences += where;
      differences += "  local:  [" + local_row + "]\n";
      differences += "  caller: [" + terminal.Row(row) + "]\n";
    }
  }
  return differences;
}

}  // namespace testing_support
