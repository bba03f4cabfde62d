// The title banner as the sysop sees it: played through the door output and the local ANSI
// interpreter after a local start-up, rows 1-17 must match the picture in title_picture.txt
// cell by cell, characters and colours. A faulty piece shows as the cells it breaks.
#include "wall/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "door/startup.h"
#include "harness/session_test.h"
#include "wall/title_pieces.h"

namespace {

using testing_support::DosLines;

constexpr int kColumns = 80;
constexpr int kPictureRows = 17;
constexpr int kPauseRow = 20;
constexpr int kLastWindowRow = 23;
constexpr std::uint8_t kLightRedOnBlack = 0x0C;
constexpr std::size_t kShortStringCapacity = 255;

// The code page 437 characters the banner is drawn with besides printable ASCII, as the
// picture file shows them.
struct Glyph {
  std::uint8_t cp437;
  char32_t shown;
};
constexpr Glyph kGlyphs[] = {
    {0xDB, U'\u2588'},  // full block
    {0xB0, U'\u2591'},  // light shade
    {0xB1, U'\u2592'},  // medium shade
    {0xB2, U'\u2593'},  // dark shade
    {0xDC, U'\u2584'},  // lower half block
    {0xDD, U'\u258C'},  // left half block
    {0xDE, U'\u2590'},  // right half block
    {0xDF, U'\u2580'},  // upper half block
    {0xC4, U'\u2500'},  // horizontal line
    {0xFE, U'\u25A0'},  // black square
};
constexpr char32_t kUnknownGlyph = U'?';

bool IsPrintableAscii(char32_t c) { return c >= 0x20 && c <= 0x7E; }

char32_t Shown(std::uint8_t cp437) {
  if (IsPrintableAscii(cp437)) return cp437;
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.cp437 == cp437) return glyph.shown;
  }
  return kUnknownGlyph;
}

// The code points of UTF-8 text (the picture file uses no character beyond U+FFFF).
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string decoded;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x06 ? 2 : 3;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : (lead & 0x0Fu);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    decoded.push_back(c);
    i += length;
  }
  return decoded;
}

std::string EncodeUtf8(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return text;
}

// One cell of a picture: what it shows and its colours.
struct Cell {
  char32_t shown = ' ';
  char foreground = '7';  // hex digit
  char background = '0';
};
using PictureRow = std::vector<Cell>;

char HexDigit(int value) { return "0123456789ABCDEF"[value & 0x0F]; }

// The picture file: three blocks of 17 rows between bars, after the words "characters",
// "foreground" and "background".
std::vector<PictureRow> ReadPicture(std::string& problem) {
  const auto file = std::filesystem::path(__FILE__).parent_path() / "title_picture.txt";
  std::ifstream in(file);
  if (!in) {
    problem = "cannot read " + file.string();
    return {};
  }
  std::vector<PictureRow> picture(kPictureRows, PictureRow(kColumns));
  std::string block;
  int row = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '|') {
      block = line;
      row = 0;
      continue;
    }
    const std::u32string cells = DecodeUtf8(line);
    if (cells.size() != kColumns + 2 || cells.back() != U'|' || row >= kPictureRows) {
      problem = block + " row " + std::to_string(row + 1) + " is not 80 cells between bars";
      return {};
    }
    for (int column = 0; column < kColumns; ++column) {
      Cell& cell = picture[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const char32_t c = cells[static_cast<std::size_t>(column) + 1];
      if (block == "characters") {
        cell.shown = c;
      } else if (block == "foreground") {
        cell.foreground = static_cast<char>(c);
      } else if (block == "background") {
        cell.background = static_cast<char>(c);
      } else {
        problem = "rows under an unknown heading: " + block;
        return {};
      }
    }
    ++row;
  }
  return picture;
}

std::string Describe(const Cell& cell) {
  return "'" + EncodeUtf8(cell.shown) + "' " + cell.foreground + " on " + cell.background;
}

// The cells where the two rows differ, one line each; empty when they are the same.
std::string Differences(const PictureRow& expected, const PictureRow& shown) {
  std::string text;
  for (std::size_t column = 0; column < expected.size(); ++column) {
    const Cell& e = expected[column];
    const Cell& s = shown[column];
    if (e.shown == s.shown && e.foreground == s.foreground && e.background == s.background) continue;
    text += "  column " + std::to_string(column + 1) + ": expected " + Describe(e) + ", shown " + Describe(s) + "\n";
  }
  return text;
}

std::string RowText(const PictureRow& row) {
  std::string text;
  for (const Cell& cell : row) text += EncodeUtf8(cell.shown);
  return text;
}

class TitlePicture : public testing_support::WallTest {
 protected:
  // A local session as the sysop starts it, then the title, whose pause takes a key.
  void ShowTitleAfterLocalStartup() {
    folder.Write("door.cfg", DosLines({"GAP", "C:\\BBS", "Test BBS", "", "0"}));
    Start({"door.cfg", "/L"});
    host.Type("Sysop\r");
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); }));
    host.Type(" ");
    ASSERT_FALSE(Halts([&] { wall::ShowTitle(*wall); }));
  }

  PictureRow ShownRow(int row) const {
    PictureRow cells(kColumns);
    for (int column = 1; column <= kColumns; ++column) {
      const std::uint8_t attribute = AttributeAt(column, row);
      cells[static_cast<std::size_t>(column - 1)] =
          Cell{Shown(CharacterAt(column, row)), HexDigit(attribute & 0x0F), HexDigit(attribute >> 4)};
    }
    return cells;
  }
};

TEST_F(TitlePicture, RowsOneToSeventeenAreThePicture) {
  std::string problem;
  const std::vector<PictureRow> picture = ReadPicture(problem);
  ASSERT_EQ(problem, "");
  ShowTitleAfterLocalStartup();
  for (int row = 1; row <= kPictureRows; ++row) {
    const PictureRow& expected = picture[static_cast<std::size_t>(row - 1)];
    const PictureRow shown = ShownRow(row);
    EXPECT_EQ(Differences(expected, shown), "") << "row " << row << " shows\n|" << RowText(shown) << "|\nexpected\n|"
                                                << RowText(expected) << "|";
  }
}

// Two empty rows follow the picture, then the red pause; the rest of the window stays blank.
TEST_F(TitlePicture, ThePauseStandsTwoRowsBelowThePicture) {
  ShowTitleAfterLocalStartup();
  const std::string blank(kColumns, ' ');
  for (int row = kPictureRows + 1; row <= kLastWindowRow; ++row) {
    if (row == kPauseRow) continue;
    EXPECT_EQ(ScreenRow(row), blank) << "row " << row;
  }
  const std::string pause = "- Any Key -";
  const std::size_t at = ScreenRow(kPauseRow).find(pause);
  ASSERT_EQ(at, 33u) << ScreenRow(kPauseRow);
  for (std::size_t n = 0; n < pause.size(); ++n) {
    EXPECT_EQ(AttributeAt(static_cast<int>(at + n) + 1, kPauseRow), kLightRedOnBlack) << "column " << at + n + 1;
  }
}

// The send modes cannot be seen in the picture (a line end followed by ESC[u lands where it
// started), so they are counted: 25 pieces with DoorWrite, 24 with DoorWriteLine, each a
// short string.
TEST(TitlePieces, AreFortyNineShortStringsInTheirSendModes) {
  const auto pieces = wall::TitlePieces();
  ASSERT_EQ(pieces.size(), 49u);
  EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(), [](const wall::TitlePiece& p) { return p.ends_line; }), 24);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_FALSE(pieces[i].text.empty()) << "piece " << i + 1;
    EXPECT_LE(pieces[i].text.size(), kShortStringCapacity) << "piece " << i + 1;
  }
  EXPECT_EQ(pieces.back().text, "\x1b[40m\x1b[K\x1b[0m");
  EXPECT_TRUE(pieces.back().ends_line);
}

}  // namespace
