/*
 * Plays a stream of ANSI picture bytes onto a grid of character cells and then sends the finished
 * grid to a door. The tokenizer splits what Feed is given and calls back into the handlers here,
 * which share one cursor, one current attribute and the reverse flag. Finish comes after the last
 * Feed, to give up a sequence still open. DoorWriteArt reads the cells alone, so cursor moves and
 * erasures in the picture are settled before the door sees anything.
 */
#include "door/ansi_art.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "door/output.h"
#include "host/ascii.h"

namespace door {

namespace {

namespace ascii = host::ascii;

constexpr int kTabStop = 8;
// Parameter bytes from here ("<", "=", ">", "?") open a private form of a sequence.
constexpr char kFirstPrivateMarker = '<';
constexpr int kLightGrey = 7;
// A cursor below the grid still counts its rows, up to here, so that a move back up lands
// where a terminal would put it.
constexpr long kLowestCursorRow = 10'000;
constexpr long kLargestNumber = 100'000;  // a parameter's digits beyond this change nothing

// SGR numbers.
constexpr long kSgrReset = 0;
constexpr long kSgrBright = 1;
constexpr long kSgrFaint = 2;
constexpr long kSgrBlink = 5;
constexpr long kSgrRapidBlink = 6;
constexpr long kSgrReverse = 7;
constexpr long kSgrNormalIntensity = 22;
constexpr long kSgrNoBlink = 25;
constexpr long kSgrNoReverse = 27;
constexpr long kSgrForeground = 30;
constexpr long kSgrExtendedForeground = 38;
constexpr long kSgrDefaultForeground = 39;
constexpr long kSgrBackground = 40;
constexpr long kSgrExtendedBackground = 48;
constexpr long kSgrDefaultBackground = 49;
constexpr long kSgrBrightForeground = 90;
constexpr long kSgrBrightBackground = 100;
constexpr long kSgrColours = 8;
// 38 and 48: "5;n" (a colour of 256) and "2;r;g;b" take that many more numbers.
constexpr long kIndexedColour = 5;
constexpr long kDirectColour = 2;
constexpr std::size_t kIndexedColourNumbers = 1;
constexpr std::size_t kDirectColourNumbers = 3;

constexpr std::uint8_t kDefaultForeground = 7;

// The range is half open: from 30 it takes 30 to 37, leaving 38 and 39 for their own meanings.
bool IsColour(long number, long first) { return number >= first && number < first + kSgrColours; }

// The parameters of a CSI as numbers; an empty one is 0 (each command takes its own default).
std::vector<long> Numbers(std::string_view parameters) {
  // Starting with one zero keeps front() valid for an empty parameter string, so ESC[m reads as a
  // reset. "5;" gives 5 and 0.
  std::vector<long> numbers(1, 0);
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // Capping after each digit keeps the product small enough for a 32-bit long, however many
      // digits arrive: 999999 goes 99999, then 100000.
      numbers.back() = std::min(kLargestNumber, numbers.back() * 10 + (c - '0'));
    }
  }
  return numbers;
}

// A count parameter of a move: 0 or missing means 1.
long Count(const std::vector<long>& numbers) { return std::max(1L, numbers.front()); }

// The foreground is left out because a space shows none of it; a space on a coloured background
// does count as drawn.
bool IsPlainBlank(const ArtCell& cell) { return cell.glyph == ' ' && host::BackgroundOf(cell.attribute) == 0; }

}  // namespace

// cells_ is sized from the clamped rows_, so rows_ must be declared before it in the class. A
// negative row count gives an empty grid.
AnsiArt::AnsiArt(int rows, int line_columns)
    : rows_(std::max(0, rows)),
      line_columns_(std::max(1, line_columns)),
      cells_(static_cast<std::size_t>(rows_) * kArtColumns) {}

void AnsiArt::Feed(std::string_view bytes) { tokenizer_.Feed(bytes, *this); }

void AnsiArt::Finish() { tokenizer_.Abandon(*this); }

// Positions count from 1 and are not checked: column must be 1 to kArtColumns and row 1 to rows_.
const ArtCell& AnsiArt::At(int column, int row) const {
  return cells_[static_cast<std::size_t>((row - 1) * kArtColumns + (column - 1))];
}

int AnsiArt::DrawnColumns(int row) const {
  int columns = kArtColumns;
  while (columns > 0 && IsPlainBlank(At(columns, row))) --columns;
  return columns;
}

// Only blank rows at the bottom are dropped; those between drawn rows still count. An empty
// picture gives 0.
int AnsiArt::DrawnRows() const {
  int drawn = rows_;
  while (drawn > 0 && DrawnColumns(drawn) == 0) --drawn;
  return drawn;
}

// Reversal is worked out as each cell is made, while attribute_ keeps the colours as set. So SGR
// 27 needs no undoing, and a foreground chosen during reversal shows as the background.
std::uint8_t AnsiArt::CellAttribute() const {
  if (!reverse_) return attribute_;
  // reverse video: the colours change places; bright and blink stay with their halves
  const auto foreground = static_cast<std::uint8_t>(attribute_ & host::kForegroundBits);
  const auto background = host::BackgroundOf(attribute_);
  return static_cast<std::uint8_t>((attribute_ & (host::kBrightBit | host::kBlinkBit)) | background |
                                   (foreground << host::kBackgroundShift));
}

void AnsiArt::Text(std::uint8_t byte) {
  const ArtCell cell{byte, CellAttribute()};
  if (row_ <= rows_ && column_ <= kArtColumns) {
    cells_[static_cast<std::size_t>((row_ - 1) * kArtColumns + (column_ - 1))] = cell;
  }
  // Findings are noted for cells outside the grid too, so they can exceed its size and tell that
  // the picture did not fit.
  if (!IsPlainBlank(cell)) {
    findings_.widest_column = std::max(findings_.widest_column, column_);
    findings_.lowest_row = std::max(findings_.lowest_row, row_);
  }
  // The wrap happens at once, not at the next byte. With 80 line columns, 80 characters from row 1
  // leave the cursor on row 2, and a CR LF after them moves it to row 3.
  if (++column_ > line_columns_) MoveTo(1, row_ + 1);
}

void AnsiArt::Control(std::uint8_t byte) {
  switch (byte) {
    case ascii::kCarriageReturn: column_ = 1; return;
    case ascii::kLineFeed: MoveTo(1, row_ + 1); return;
    case ascii::kBackspace: MoveTo(column_ - 1, row_); return;
    // Stops are at columns 9, 17, 25 and so on: from column 9, (8 / 8 + 1) * 8 + 1 is 17. Nothing
    // is written over the cells passed.
    case ascii::kTab: MoveTo(std::min(line_columns_, ((column_ - 1) / kTabStop + 1) * kTabStop + 1), row_); return;
    case ascii::kFormFeed:
      Erase(1, 1, kArtColumns, rows_);
      MoveTo(1, 1);
      return;
    default: PassOver(); return;
  }
}

void AnsiArt::Escape(const host::Ecma48Sequence& /*sequence*/) { PassOver(); }
void AnsiArt::SingleShift(std::uint8_t /*shift*/, std::uint8_t /*byte*/) { PassOver(); }
void AnsiArt::StringStart(std::uint8_t /*introducer*/) { PassOver(); }
void AnsiArt::Broken() { PassOver(); }

// Takes long values so that callers can add a count before any limit applies. Moves stop at the
// edges and do not wrap: 10 right from column 75 of 80 ends at 80.
void AnsiArt::MoveTo(long column, long row) {
  column_ = static_cast<int>(std::clamp(column, 1L, static_cast<long>(line_columns_)));
  row_ = static_cast<int>(std::clamp(row, 1L, kLowestCursorRow));
}

// Clears a span in reading order, not a rectangle: the first row from first_column, the last up to
// last_column, rows between in full. Blanks take the current colours, so erasing under a coloured
// background leaves cells that count as drawn.
void AnsiArt::Erase(int first_column, int first_row, int last_column, int last_row) {
  const ArtCell blank{' ', CellAttribute()};
  for (int row = std::max(1, first_row); row <= std::min(rows_, last_row); ++row) {
    const int from = row == first_row ? first_column : 1;
    const int to = row == last_row ? last_column : kArtColumns;
    for (int column = std::max(1, from); column <= std::min(kArtColumns, to); ++column) {
      cells_[static_cast<std::size_t>((row - 1) * kArtColumns + (column - 1))] = blank;
    }
  }
}

void AnsiArt::Csi(const host::Ecma48Sequence& sequence) {
  // private forms (ESC[?7h, ESC[=...) and sequences not known whole are no picture's
  const bool private_form = !sequence.parameters.empty() && sequence.parameters.front() >= kFirstPrivateMarker;
  if (sequence.malformed || !sequence.intermediates.empty() || private_form) {
    PassOver();
    return;
  }
  const std::vector<long> numbers = Numbers(sequence.parameters);
  const long first = numbers.front();
  const long second = numbers.size() > 1 ? numbers[1] : 0;
  switch (sequence.final_byte) {
    case 'A': MoveTo(column_, row_ - Count(numbers)); return;
    case 'B': MoveTo(column_, row_ + Count(numbers)); return;
    case 'C': MoveTo(column_ + Count(numbers), row_); return;
    case 'D': MoveTo(column_ - Count(numbers), row_); return;
    case 'E': MoveTo(1, row_ + Count(numbers)); return;
    case 'F': MoveTo(1, row_ - Count(numbers)); return;
    case 'G': MoveTo(Count(numbers), row_); return;
    case 'H':
    // The row comes first in the sequence: ESC[5;10H goes to column 10, row 5.
    case 'f': MoveTo(std::max(1L, second), std::max(1L, first)); return;
    case 'd': MoveTo(column_, Count(numbers)); return;
    case 's':
      // Only the position is saved; colours are not restored by 'u'.
      saved_column_ = column_;
      saved_row_ = row_;
      return;
    case 'u': MoveTo(saved_column_, saved_row_); return;
    case 'J':
      if (first == 0) {
        Erase(column_, row_, kArtColumns, rows_);
      } else if (first == 1) {
        Erase(1, 1, column_, row_);
      } else {
        Erase(1, 1, kArtColumns, rows_);
        MoveTo(1, 1);  // as ANSI.SYS and the door's own screen do
      }
      return;
    case 'K':
      if (first == 0) {
        Erase(column_, row_, kArtColumns, row_);
      } else if (first == 1) {
        Erase(1, row_, column_, row_);
      } else {
        Erase(1, row_, kArtColumns, row_);
      }
      return;
    case 'm': SelectGraphicRendition(numbers); return;
    default: PassOver(); return;
  }
}

void AnsiArt::SetForeground(std::uint8_t pc_colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & ~host::kForegroundBits) | pc_colour);
}

// The colour is ORed in unmasked, so it must be 0 to 7 or it would spill into the blink bit.
void AnsiArt::SetBackground(std::uint8_t pc_colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & ~host::kBackgroundBits) | (pc_colour << host::kBackgroundShift));
}

void AnsiArt::SetBits(std::uint8_t bits, bool on) {
  attribute_ = static_cast<std::uint8_t>(on ? (attribute_ | bits) : (attribute_ & ~bits));
}

// Returns false for a number that is no colour, which lets the caller try it as a rendition.
bool AnsiArt::SetColour(long number) {
  if (IsColour(number, kSgrForeground)) {
    SetForeground(host::kPcColourOfAnsi[number - kSgrForeground]);
  } else if (number == kSgrDefaultForeground) {
    SetForeground(kDefaultForeground);
  } else if (IsColour(number, kSgrBackground)) {
    SetBackground(host::kPcColourOfAnsi[number - kSgrBackground]);
  } else if (number == kSgrDefaultBackground) {
    SetBackground(0);
  } else if (IsColour(number, kSgrBrightForeground)) {
    SetForeground(host::kPcColourOfAnsi[number - kSgrBrightForeground]);
    // Bright stays on afterwards: 91 then 32 gives bright green, until 2, 22 or 0 clears it.
    SetBits(host::kBrightBit, true);
  } else if (IsColour(number, kSgrBrightBackground)) {
    // 100 to 107 give the same backgrounds as 40 to 47, and the blink bit is left alone.
    SetBackground(host::kPcColourOfAnsi[number - kSgrBrightBackground]);
  } else {
    return false;
  }
  return true;
}

void AnsiArt::SetRendition(long number) {
  if (number == kSgrReset) {
    attribute_ = host::kLightGreyOnBlack;
    reverse_ = false;
  } else if (number == kSgrBright || number == kSgrFaint || number == kSgrNormalIntensity) {
    // Faint has no bit of its own, so 2 acts like 22 and just turns bright off.
    SetBits(host::kBrightBit, number == kSgrBright);
  } else if (number == kSgrBlink || number == kSgrRapidBlink || number == kSgrNoBlink) {
    SetBits(host::kBlinkBit, number != kSgrNoBlink);
  } else if (number == kSgrReverse || number == kSgrNoReverse) {
    reverse_ = number == kSgrReverse;
  }
}

void AnsiArt::SelectGraphicRendition(const std::vector<long>& numbers) {
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const long number = numbers[i];
    if (number == kSgrExtendedForeground || number == kSgrExtendedBackground) {
      // a colour the PC has not: its numbers are skipped, the colour stays
      const long form = i + 1 < numbers.size() ? numbers[i + 1] : 0;
      // In "38;5;196;1" this adds 2 and the loop 1, so reading resumes at the last 1. Without the
      // skip, the 5 would be taken as blink. A cut-off list simply ends the loop.
      i += 1 + (form == kIndexedColour ? kIndexedColourNumbers : form == kDirectColour ? kDirectColourNumbers : 0);
    } else if (!SetColour(number)) {
      SetRendition(number);
    }
  }
}

// The cursor must already be at the start of line first_row, since nothing here places it before
// the first row.
void DoorWriteArt(Door& door, const AnsiArt& art, int first_row) {
  int current = -1;  // the colour last set; none yet
  const int drawn_rows = art.DrawnRows();
  for (int row = 1; row <= drawn_rows; ++row) {
    const int columns = art.DrawnColumns(row);
    std::string run;
    for (int column = 1; column <= columns; ++column) {
      const ArtCell& cell = art.At(column, row);
      if (cell.attribute != current) {
        // The run gathered so far belongs to the old colour and must go out before the new one is
        // set.
        DoorWrite(door, run);
        run.clear();
        DoorSetColor(door, cell.attribute & host::kForegroundMask, host::BackgroundAndBlinkOf(cell.attribute));
        current = cell.attribute;
      }
      run.push_back(static_cast<char>(cell.glyph));
    }
    DoorWrite(door, run);
    if (columns == kArtColumns) {
      DoorGotoXY(door, 1, first_row + row);
    } else {
      DoorWriteLine(door, "");
    }
  }
  DoorSetColor(door, kLightGrey, 0);
}

}  // namespace door
