// A sysop's ANSI picture drawn into the title's grid: what each sequence does there, what is
// cut and what is passed over, and that nothing the file holds reaches a cell as a control.
#include "door/ansi_art.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 17;

// Trailing blanks are cut, so the expected rows can be written short. For a row of blanks
// find_last_not_of gives npos, which plus 1 is 0, and the text is empty.
std::string RowText(const door::AnsiArt& art, int row) {
  std::string text;
  for (int column = 1; column <= door::kArtColumns; ++column) text.push_back(static_cast<char>(art.At(column, row).glyph));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Finish comes after the last byte; the case of an unfinished sequence expects it to be counted as
// passed over by then.
door::AnsiArt Drawn(std::string_view bytes, int line_columns = door::kArtColumns) {
  door::AnsiArt art(kRows, line_columns);
  art.Feed(bytes);
  art.Finish();
  return art;
}

// One picture: its bytes, the grid's rows 1.. as text (the rest blank), what was found.
struct ArtCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;
  // Counted before the cut at the grid's edge: 100 characters in a row on lines of 132 columns
  // give 100, though only 80 are kept.
  int widest_column;
  // Also counted past the grid, so it can be more than 17.
  int lowest_row;
  // One for each sequence or control byte that is skipped, not one for each byte of a sequence.
  int passed_over;
  int line_columns = door::kArtColumns;
};
// Lets GoogleTest print a failing case by its name instead of dumping the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const ArtCase& c) { return out << c.name; }

class AnsiArtDrawing : public ::testing::TestWithParam<ArtCase> {};

TEST_P(AnsiArtDrawing, FillsTheGrid) {
  const ArtCase& c = GetParam();
  const door::AnsiArt art = Drawn(c.bytes, c.line_columns);
  for (int row = 1; row <= kRows; ++row) {
    const std::size_t index = static_cast<std::size_t>(row - 1);
    // Rows beyond the listed ones must be blank, so stray output lower in the grid fails the case
    // as well.
    EXPECT_EQ(RowText(art, row), index < c.rows.size() ? c.rows[index] : "") << "row " << row;
  }
  EXPECT_EQ(art.Findings().widest_column, c.widest_column);
  EXPECT_EQ(art.Findings().lowest_row, c.lowest_row);
  EXPECT_EQ(art.Findings().passed_over, c.passed_over);
}

// Exactly one full row. The cursor is on row 2 as soon as the 80th character is drawn, so a CR LF
// after it leads to row 3 and leaves row 2 empty.
const std::string k80(80, 'x');

// The expected numbers follow from the cursor's path. In the case of rows below the grid, CR LF
// leads to row 2 and 17 line feeds to row 19, where "lost" takes columns 1-4: widest 4, lowest 19.
// In the backspace case X overwrites column 2 and the tab goes from column 3 to 9. Literals such
// as "\x0c" "ff" are split because a hex escape takes in every hex digit that follows it. The
// control byte case gives its length of 7, or the string would end before its NUL.
INSTANTIATE_TEST_SUITE_P(
    Pictures, AnsiArtDrawing,
    ::testing::Values(
        ArtCase{"LinesEndedByCrLf", "one\r\ntwo\r\n", {"one", "two"}, 3, 2, 0},
        ArtCase{"LfAloneStartsALine", "one\ntwo", {"one", "two"}, 3, 2, 0},
        ArtCase{"TheEightiethCharacterWraps", k80 + "y", {k80, "y"}, 80, 2, 0},
        ArtCase{"AFullLineAndCrLfLeaveAnEmptyRow", k80 + "\r\ny", {k80, "", "y"}, 80, 3, 0},
        ArtCase{"RowsBelowTheGridAreCut", std::string("a\r\n") + std::string(17, '\n') + "lost", {"a"}, 4, 19, 0},
        ArtCase{"AWiderPictureIsCutAtColumn80", std::string(100, 'w') + "\r\nz", {std::string(80, 'w'), "z"}, 100, 2, 0,
                132},
        ArtCase{"ClearsStayInTheGrid", "old\x1b[2Jnew\x0c" "ff", {"ff"}, 3, 1, 0},
        ArtCase{"ClearBelowAndAbove", "aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[J", {"aaaa", "bb"}, 4, 3, 0},
        ArtCase{"ClearToTheCursor", "aaaa\r\nbbbb\x1b[2;2H\x1b[1J", {"", "  bb"}, 4, 2, 0},
        ArtCase{"ClearsOfARow", "abcdef\x1b[3D\x1b[K|ghij\x1b[2D\x1b[1K|klm\x1b[2K", {"", "", ""}, 10, 1, 0},
        ArtCase{"MovesAreKeptInTheGrid", "\x1b[99A\x1b[99Da\x1b[200Cb\x1b[5;300Hc", {"a" + std::string(78, ' ') + "b",
                "", "", "", std::string(79, ' ') + "c"}, 80, 5, 0},
        ArtCase{"AMoveBelowTheGridIsCutAndCanComeBack", "\x1b[30Bgone\x1b[29Aback", {"", "    back"}, 8, 31, 0},
        ArtCase{"HomeAndAbsoluteMoves", "\x1b[3;5Ha\x1b[Hb\x1b[2Gc\x1b[2dd\x1b[1Ee\x1b[1Ff",
                {"bc", "f d", "e   a"}, 5, 3, 0},
        ArtCase{"SaveAndRestore", "ab\x1b[s\r\ncd\x1b[uef", {"abef", "cd"}, 4, 2, 0},
        ArtCase{"BackspaceAndTab", "abc\b\bX\tY", {"aXc     Y"}, 9, 1, 0},
        ArtCase{"ScrollsAndRegionsArePassedOver", "a\x1b[1;5r\x1b[3S\x1b[2T\x1b[L\x1b[M\x1b[P\x1b[@b",
                {"ab"}, 2, 1, 7},
        ArtCase{"ModesAndQueriesArePassedOver", "\x1b[?7h\x1b[?25l\x1b[6n\x1b[c\x1b[=5ha", {"a"}, 1, 1, 5},
        ArtCase{"EscapesAndStringsArePassedOver", "\x1b" "c\x1b(B\x1b]0;title\x07\x1bPdcs\x1b\\a\x1b#8b", {"ab"}, 2, 1,
                5},
        ArtCase{"ControlBytesArePassedOver", std::string("a\x01\x07\x0e\x0f\x7f\x00", 7) + "b", {"ab"}, 2, 1, 6},
        ArtCase{"AnUnfinishedSequenceAtTheEnd", "ab\x1b[12", {"ab"}, 2, 1, 1},
        ArtCase{"Cp437GlyphsAreText", "\xdb\xb2\xb1\xb0\xc4\xfe", {"\xdb\xb2\xb1\xb0\xc4\xfe"}, 6, 1, 0}));

// The colour of a cell after the SGR parameters.
struct ColourCase {
  const char* name;
  std::string sgr;  // what stands between ESC[ and m
  // The PC text attribute: foreground in bits 0-2, bright in bit 3, background in bits 4-6, blink
  // in bit 7.
  std::uint8_t attribute;
};
std::ostream& operator<<(std::ostream& out, const ColourCase& c) { return out << c.name; }

class AnsiArtColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(AnsiArtColours, GiveTheAttribute) {
  const door::AnsiArt art = Drawn("\x1b[" + GetParam().sgr + "mx");
  EXPECT_EQ(static_cast<int>(art.At(1, 1).attribute), static_cast<int>(GetParam().attribute));
}

// SGR and the PC number colours differently: red is 1 in SGR but 4 in the attribute, so "1;31"
// gives 4 + 8 = 0x0C. Reverse swaps the colours but leaves brightness with the foreground: bright
// red on blue, 0x1C, becomes 0x49. A bright background loses its brightness, since bit 7 means
// blink, so 103 gives 6. Parameters of 38 and 48 must be skipped as a group; read singly, the 5
// and 1 of "38;5;1" would turn on blink and bold.
INSTANTIATE_TEST_SUITE_P(
    Sgr, AnsiArtColours,
    ::testing::Values(ColourCase{"Default", "0", 0x07}, ColourCase{"Empty", "", 0x07},
                      ColourCase{"BrightRed", "1;31", 0x0C}, ColourCase{"YellowOnBlue", "0;1;33;44", 0x1E},
                      ColourCase{"Blink", "5;37;41", 0xC7}, ColourCase{"ResetAfterColours", "1;31;0", 0x07},
                      ColourCase{"NormalIntensity", "1;32;22", 0x02}, ColourCase{"NoBlink", "5;25", 0x07},
                      ColourCase{"Reverse", "1;31;44;7", 0x49}, ColourCase{"ReverseUndone", "31;44;7;27", 0x14},
                      ColourCase{"DefaultColours", "33;45;39;49", 0x07}, ColourCase{"AixtermBright", "94;103", 0x69},
                      ColourCase{"IndexedColourSkipped", "31;38;5;1;42", 0x24},
                      ColourCase{"DirectColourSkipped", "48;2;5;1;7;33", 0x06}));

// Erased cells take the colour's background.
TEST(AnsiArt, AClearTakesTheBackground) {
  // Blue background with the default foreground gives 0x17. Blanks on a coloured background count
  // as drawn, hence the full 17 rows and 80 columns.
  const door::AnsiArt art = Drawn("\x1b[44m\x1b[2J");
  EXPECT_EQ(art.At(80, 17).attribute, 0x17);
  EXPECT_EQ(art.DrawnRows(), 17);
  EXPECT_EQ(art.DrawnColumns(17), 80);
}

TEST(AnsiArt, BlanksOnBlackAreNotDrawn) {
  // The red of the second row does not show on blanks, so that row is not drawn. In the first row
  // the leading blanks count towards the width and the trailing ones do not: 3 columns.
  const door::AnsiArt art = Drawn("  a  \r\n\x1b[31m    \r\n\r\n");
  EXPECT_EQ(art.DrawnRows(), 1);
  EXPECT_EQ(art.DrawnColumns(1), 3);
  EXPECT_EQ(art.Findings().lowest_row, 1);
}

// A stream fed whole and fed a byte at a time draws the same grid.
TEST(AnsiArt, FedByteByByteDrawsTheSame) {
  // Mixes colours, moves, a string, an erase, save and restore, and a mode, so that single-byte
  // feeding splits each kind of sequence at every point.
  const std::string bytes = "\x1b[0;1;33;44mab\x1b[3;10Hc\x1b]0;t\x07\x1b[2Kd\x1b[sx\r\n\x1b[u\x1b[7my\x1b[?7h";
  const door::AnsiArt whole = Drawn(bytes);
  door::AnsiArt split(kRows, door::kArtColumns);
  // The view is valid for this turn of the loop only, so whatever Feed needs from an unfinished
  // sequence has to be kept in the object itself.
  for (const char c : bytes) split.Feed(std::string_view(&c, 1));
  split.Finish();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= door::kArtColumns; ++column) {
      EXPECT_EQ(whole.At(column, row).glyph, split.At(column, row).glyph) << column << "," << row;
      EXPECT_EQ(whole.At(column, row).attribute, split.At(column, row).attribute) << column << "," << row;
    }
  }
  EXPECT_EQ(whole.Findings().passed_over, split.Findings().passed_over);
}

// Whatever the bytes, no cell holds a control byte that would act on a terminal.
TEST(AnsiArt, NoCellHoldsAControlByte) {
  std::string every_byte;
  // Later rounds start in whatever state the bytes before them left the drawing, not only in a
  // fresh one.
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  }
  const door::AnsiArt art = Drawn(every_byte);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= door::kArtColumns; ++column) {
      const std::uint8_t glyph = art.At(column, row).glyph;
      // Bytes from 0x80 up pass, being code page 437 glyphs. The int makes the message show a
      // number where a std::uint8_t would print as a character.
      EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F) << "cell " << column << "," << row << " holds " << int{glyph};
    }
  }
}

}  // namespace
