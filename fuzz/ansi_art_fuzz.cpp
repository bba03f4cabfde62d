// Any bytes as a sysop's ANSI picture, drawn into the title's grid of 17 rows by 80 columns.
// Fed whole and in pieces it draws the same cells and finds the same; no cell holds a byte a
// terminal would act on; what is drawn lies within the grid; a SAUCE record's picture is a
// prefix of the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/ansi_art.h"
#include "door/sauce_record.h"
#include "scratch_folder.h"

namespace {

using fuzzing::Require;

constexpr int kRows = 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  const int line_columns = data[1] % 2 == 0 ? door::kArtColumns : 40 + data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const door::SauceFacts sauce = door::ReadSauce(bytes);
  Require(sauce.picture_bytes <= bytes.size());
  Require(sauce.found || sauce.picture_bytes == bytes.size());

  door::AnsiArt whole(kRows, line_columns);
  whole.Feed(bytes);
  whole.Finish();
  door::AnsiArt pieces(kRows, line_columns);
  for (std::size_t at = 0; at < bytes.size(); at += piece) pieces.Feed(bytes.substr(at, piece));
  pieces.Finish();

  Require(whole.DrawnRows() >= 0 && whole.DrawnRows() <= kRows);
  for (int row = 1; row <= kRows; ++row) {
    Require(whole.DrawnColumns(row) >= 0 && whole.DrawnColumns(row) <= door::kArtColumns);
    for (int column = 1; column <= door::kArtColumns; ++column) {
      const door::ArtCell& cell = whole.At(column, row);
      Require(cell.glyph >= 0x20 && cell.glyph != 0x7F);
      Require(cell.glyph == pieces.At(column, row).glyph && cell.attribute == pieces.At(column, row).attribute);
    }
  }
  Require(whole.Findings().passed_over == pieces.Findings().passed_over);
  Require(whole.Findings().widest_column == pieces.Findings().widest_column);
  Require(whole.Findings().lowest_row == pieces.Findings().lowest_row);
  Require(whole.Findings().widest_column <= line_columns);
  return 0;
}
