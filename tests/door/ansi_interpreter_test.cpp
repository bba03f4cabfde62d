/*
 * Feeds byte streams to the interpreter through door::AnsiPutChar and door::AnsiWrite and compares
 * the resulting picture, cursor, attribute, bells and interpreter state with what is expected. A
 * Rig joins the three parts a stream passes through: the interpreter's state, the console with its
 * window, and the video memory that the checks read back. One table pins single streams to exact
 * screens, and a second one overfills the sequence buffer. The remaining tests compare two ways of
 * feeding the same stream, or check limits that must hold for random input. Unfinished sequences
 * live in the state between calls, so bytes must arrive in order and with the same state object.
 */
#include "door/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

constexpr int kColumns = 80;
constexpr int kWindowRows = 23;
constexpr int kScreenRows = 25;
// The attribute a fresh console writes with; cases that set no colour expect it at the end.
constexpr std::uint8_t kGrey = 0x07;
constexpr std::uint8_t kStatusGlyph = 'S';
// Differs from both a grey and a blue blank, so a clear or scroll that reached rows 24-25 would
// show in the glyph and in the attribute.
constexpr std::uint8_t kStatusAttribute = 0x70;

// A PC on the fake host with the door's window of rows 1-23, rows 24-25 holding a stand-in
// status line that nothing the interpreter does may touch, and one interpreter state.
struct Rig {
  // Declared before machine, which is built from a reference to it: members are initialised in the
  // order of declaration.
  host::FakeHost fake;
  pc::Pc machine{fake, pc::PcSettings{}};
  door::AnsiState ansi;

  Rig() {
    // Written straight into video memory by screen position, so the console's cursor and text
    // attribute play no part in preparing these rows.
    for (int row = kWindowRows + 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= kColumns; ++column) machine.video.Put(column, row, kStatusGlyph, kStatusAttribute);
    machine.console.Window(1, 1, kColumns, kWindowRows);
  }

  // The byte path: one AnsiPutChar call per byte. The state is not reset between calls, so a
  // sequence cut at the end of one call goes on in the next.
  void Feed(std::string_view bytes) {
    // The cast keeps bytes above 0x7F as they are where char is signed: \xdb arrives as 0xDB, not
    // as a negative number.
    for (char c : bytes) door::AnsiPutChar(ansi, machine.console, static_cast<std::uint8_t>(c));
  }

  // The screen row's characters with trailing blanks removed.
  std::string Row(int row) const {
    // Reads glyphs only. A row cleared in blue gives the same text as one cleared in grey, so
    // colours need a check of their own through Attribute.
    std::string text;
    for (int column = 1; column <= kColumns; ++column)
      text.push_back(static_cast<char>(machine.video.Character(column, row)));
    // On an all-blank row find_last_not_of returns npos, and npos + 1 is 0, so the whole text is
    // erased and the row reads as "". For "AB" and 78 blanks it returns 1, and everything from
    // index 2 goes. A NUL glyph is not a blank and stays.
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  std::uint8_t Attribute(int column, int row) const { return machine.video.Attribute(column, row); }
  // Relative to the window, while Row and Attribute take screen positions. The two agree as long
  // as the window starts at column 1, row 1, as the constructor sets it.
  int Column() const { return machine.console.WhereX(); }
  int Line() const { return machine.console.WhereY(); }
  std::uint8_t TextAttr() const { return machine.console.TextAttr(); }

  // Compares glyph and attribute of all 160 cells in rows 24-25, so a change of colour alone is
  // caught too.
  bool StatusRowsIntact() const {
    for (int row = kWindowRows + 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= kColumns; ++column)
        if (machine.video.Character(column, row) != kStatusGlyph ||
            machine.video.Attribute(column, row) != kStatusAttribute)
          return false;
    return true;
  }
};

// One attribute to check, at a screen position.
struct Cell {
  int column;
  int row;
  std::uint8_t attribute;
};

// Bytes in, then the window's picture (rows not listed are blank), the cursor, the text
// attribute, chosen cells' attributes and the bells rung.
struct ScreenCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // A std::string, because some inputs contain a NUL; such literals need the s suffix, or the text
  // would end at the NUL.
  std::string input;
  // Screen row and its glyphs. Write the text without trailing blanks, since Row strips them and
  // such an entry could not match.
  std::vector<std::pair<int, std::string>> rows;
  int column;
  int row;
  std::uint8_t attribute = kGrey;
  std::vector<Cell> cells = {};
  int bells = 0;
};

// GoogleTest finds this by the argument's type and prints the name in its messages instead of a
// dump of the struct's bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class AnsiInterpreterScreen : public ::testing::TestWithParam<ScreenCase> {};

// Each case gets a fresh Rig, so it starts at home in grey with no saved position and cannot
// inherit an open sequence from the case before it.
TEST_P(AnsiInterpreterScreen, DrawsTheExpectedPicture) {
  const ScreenCase& c = GetParam();
  Rig rig;
  rig.Feed(c.input);

  for (int row = 1; row <= kWindowRows; ++row) {
    // Stays empty for a row the case does not list, so a stray glyph anywhere in the window fails
    // the test. If a row were listed twice, the later entry would count.
    std::string expected;
    for (const auto& [listed_row, text] : c.rows)
      if (listed_row == row) expected = text;
    EXPECT_EQ(rig.Row(row), expected) << "row " << row;
  }
  EXPECT_TRUE(rig.StatusRowsIntact());
  EXPECT_EQ(rig.Column(), c.column) << "cursor column";
  EXPECT_EQ(rig.Line(), c.row) << "cursor row";
  EXPECT_EQ(rig.TextAttr(), c.attribute) << "text attribute";
  // Colours are compared only where a case lists a cell. The cases pick cells on both sides of an
  // edge, such as column 7 in grey and column 8 in blue for a tab that starts in column 8.
  for (const Cell& cell : c.cells)
    EXPECT_EQ(rig.Attribute(cell.column, cell.row), cell.attribute) << "cell " << cell.column << "," << cell.row;
  EXPECT_EQ(rig.machine.bell_count, c.bells);
  EXPECT_TRUE(rig.ansi.AnsiSequence.empty()) << "every case ends idle";
}

// Attribute values spelled out: background * 16 + foreground, bit 7 blink.
constexpr std::uint8_t kBlackOnBlack = 0x00;
// The PC and ANSI number the colours differently: ANSI 31 is red and gives 4 here, 34 is blue and
// gives 1, 33 gives 6 and 36 gives 3. Green and magenta, 32 and 35, keep their last digit.
constexpr std::uint8_t kBlue = 0x01;
constexpr std::uint8_t kGreen = 0x02;
constexpr std::uint8_t kCyan = 0x03;
constexpr std::uint8_t kRed = 0x04;
constexpr std::uint8_t kMagenta = 0x05;
constexpr std::uint8_t kBrown = 0x06;
constexpr std::uint8_t kWhite = 0x0F;
// Bright adds 8 to the foreground: red 4 becomes 0x0C, as grey 7 becomes the 0x0F of kWhite.
constexpr std::uint8_t kBrightRed = 0x0C;
// Background 1 * 16 plus foreground 7, which is what ESC[44m makes of the grey start.
constexpr std::uint8_t kGreyOnBlue = 0x17;
constexpr std::uint8_t kBlinkingGrey = 0x87;
// Blink 0x80, blue background 0x10 and bright brown 6 + 8 = 0x0E add up to 0x9E.
constexpr std::uint8_t kBlinkingYellowOnBlue = 0x9E;
// The value above after ESC[32m: only the low three bits change, from 6 to 2, so 0x9E becomes
// 0x9A.
constexpr std::uint8_t kBlinkingGreenOnBlue = 0x9A;

// A std::string rather than a literal, so that cases can append their sequences with +. Six
// different letters show which cell was erased or cleared.
const std::string kAbcdef = "ABCDEF";

// Some expected results need tracing. For ESC[257C from column 7 the target is 264, which modulo
// 256 is 8; ESC[258A from row 3 gives -255, which is 1. In ESC[;5H the separator drops the
// sequence, so "5H" is drawn as text. In ESC ESC [K the first ESC is drawn in column 3 and the
// second opens a sequence, which clears from column 4. A move whose target lies outside the window
// is ignored, not clipped to the edge: ESC[5A from row 3 stays in row 3.
INSTANTIATE_TEST_SUITE_P(
    AnsiSequences, AnsiInterpreterScreen,
    ::testing::Values(
        // --- idle
        ScreenCase{.name = "PlainTextIsDrawn", .input = "Hello", .rows = {{1, "Hello"}}, .column = 6, .row = 1},
        ScreenCase{.name = "NulIsIgnored", .input = "A\0B"s, .rows = {{1, "AB"}}, .column = 3, .row = 1},
        ScreenCase{.name = "BsInColumn1DoesNothing", .input = "X\r\b", .rows = {{1, "X"}}, .column = 1, .row = 1},
        ScreenCase{.name = "BsInColumn5ErasesColumn4",
                   .input = kAbcdef + "\x1b[1;5H\b",
                   .rows = {{1, "ABC EF"}},
                   .column = 4,
                   .row = 1},
        ScreenCase{.name = "DelInColumn1DoesNothing", .input = "X\r\x7f", .rows = {{1, "X"}}, .column = 1, .row = 1},
        ScreenCase{.name = "DelInColumn5ErasesColumn4",
                   .input = kAbcdef + "\x1b[1;5H\x7f",
                   .rows = {{1, "ABC EF"}},
                   .column = 4,
                   .row = 1},
        ScreenCase{.name = "HtInColumn1WritesEightBlanks",
                   .input = "\x1b[44m\tX",
                   .rows = {{1, "        X"}},
                   .column = 10,
                   .row = 1,
                   .attribute = kGreyOnBlue,
                   .cells = {{1, 1, kGreyOnBlue}, {8, 1, kGreyOnBlue}, {10, 1, kGrey}}},
        ScreenCase{.name = "HtInColumn8WritesOneBlank",
                   .input = "ABCDEFG\x1b[44m\tX",
                   .rows = {{1, "ABCDEFG X"}},
                   .column = 10,
                   .row = 1,
                   .attribute = kGreyOnBlue,
                   .cells = {{7, 1, kGrey}, {8, 1, kGreyOnBlue}}},
        ScreenCase{.name = "HtInColumn9GoesToColumn17", .input = "\x1b[1;9H\t", .rows = {}, .column = 17, .row = 1},
        ScreenCase{.name = "HtInColumn75WrapsAfterColumn80",
                   .input = "\x1b[1;75H\x1b[44m\t",
                   .rows = {},
                   .column = 1,
                   .row = 2,
                   .attribute = kGreyOnBlue,
                   .cells = {{74, 1, kGrey}, {75, 1, kGreyOnBlue}, {80, 1, kGreyOnBlue}, {1, 2, kGrey}}},
        ScreenCase{.name = "FfClearsTheWindowInTheCurrentAttribute",
                   .input = "ABC\x1b[5;9HDEF\x1b[44m\f",
                   .rows = {},
                   .column = 1,
                   .row = 1,
                   .attribute = kGreyOnBlue,
                   .cells = {{1, 1, kGreyOnBlue}, {80, 23, kGreyOnBlue}}},
        ScreenCase{.name = "BelRingsTheBell", .input = "A\a", .rows = {{1, "A"}}, .column = 2, .row = 1, .bells = 1},
        ScreenCase{
            .name = "CrLfGoToTheConsole", .input = "AB\r\nC", .rows = {{1, "AB"}, {2, "C"}}, .column = 2, .row = 2},
        ScreenCase{.name = "TextWrapsAfterColumn80",
                   .input = "\x1b[1;80HXY",
                   .rows = {{1, std::string(79, ' ') + "X"}, {2, "Y"}},
                   .column = 2,
                   .row = 2},
        ScreenCase{.name = "LfOnRow23ScrollsTheWindowOnly",
                   .input = "TOP\r\nSECOND\x1b[23;1HLAST\n",
                   .rows = {{1, "SECOND"}, {22, "LAST"}},
                   .column = 5,
                   .row = 23},
        // --- escape seen
        ScreenCase{.name = "EscThenXShowsBothGlyphs", .input = "\x1bX", .rows = {{1, "\x1bX"}}, .column = 3, .row = 1},
        ScreenCase{.name = "EscEscShowsOneGlyphAndKeepsTheSecond",
                   .input = kAbcdef + "\x1b[1;3H\x1b\x1b[K",
                   .rows = {{1, "AB\x1b"}},
                   .column = 4,
                   .row = 1},
        ScreenCase{
            .name = "EscThenBsOnlyMovesLeft", .input = "ABC\x1b\b", .rows = {{1, "ABC\x1b"}}, .column = 4, .row = 1},
        ScreenCase{
            .name = "EscThenNulShowsItsGlyph", .input = "\x1b\0"s, .rows = {{1, "\x1b\0"s}}, .column = 3, .row = 1},
        ScreenCase{.name = "EscThenHtShowsItsGlyph", .input = "\x1b\t", .rows = {{1, "\x1b\t"}}, .column = 3, .row = 1},
        ScreenCase{
            .name = "EscThenFfShowsItsGlyph", .input = "AB\x1b\f", .rows = {{1, "AB\x1b\f"}}, .column = 5, .row = 1},
        ScreenCase{.name = "EscThenDelShowsItsGlyph",
                   .input = "AB\x1b\x7f",
                   .rows = {{1, "AB\x1b\x7f"}},
                   .column = 5,
                   .row = 1},
        ScreenCase{.name = "EscThenLfMovesDown", .input = "AB\x1b\n", .rows = {{1, "AB\x1b"}}, .column = 4, .row = 2},
        // --- introducer seen
        ScreenCase{.name = "SaveThenRestore",
                   .input = "\x1b[5;10H\x1b[s\x1b[HX\x1b[u",
                   .rows = {{1, "X"}},
                   .column = 10,
                   .row = 5},
        ScreenCase{
            .name = "RestoreBeforeAnySaveGoesHome", .input = "\x1b[5;10H\x1b[u", .rows = {}, .column = 1, .row = 1},
        ScreenCase{.name = "KClearsToTheEndOfTheRowInTheCurrentAttribute",
                   .input = kAbcdef + "\x1b[1;3H\x1b[44m\x1b[K",
                   .rows = {{1, "AB"}},
                   .column = 3,
                   .row = 1,
                   .attribute = kGreyOnBlue,
                   .cells = {{2, 1, kGrey}, {3, 1, kGreyOnBlue}, {80, 1, kGreyOnBlue}, {1, 2, kGrey}}},
        ScreenCase{.name = "HAloneGoesHome", .input = "\x1b[5;10H\x1b[H", .rows = {}, .column = 1, .row = 1},
        ScreenCase{.name = "FAloneGoesHome", .input = "\x1b[5;10H\x1b[f", .rows = {}, .column = 1, .row = 1},
        ScreenCase{.name = "AAloneMovesUp", .input = "\x1b[3;4H\x1b[A", .rows = {}, .column = 4, .row = 2},
        ScreenCase{.name = "AAloneOnRow1Ignored", .input = "\x1b[1;4H\x1b[A", .rows = {}, .column = 4, .row = 1},
        ScreenCase{.name = "BAloneMovesDown", .input = "\x1b[3;4H\x1b[B", .rows = {}, .column = 4, .row = 4},
        ScreenCase{.name = "BAloneOnRow23Ignored", .input = "\x1b[23;4H\x1b[B", .rows = {}, .column = 4, .row = 23},
        ScreenCase{.name = "CAloneMovesRight", .input = "\x1b[3;79H\x1b[C", .rows = {}, .column = 80, .row = 3},
        ScreenCase{.name = "CAloneInColumn80Ignored", .input = "\x1b[3;80H\x1b[C", .rows = {}, .column = 80, .row = 3},
        ScreenCase{.name = "DAloneMovesLeft", .input = "\x1b[3;2H\x1b[D", .rows = {}, .column = 1, .row = 3},
        ScreenCase{.name = "DAloneInColumn1Ignored", .input = "\x1b[3;1H\x1b[D", .rows = {}, .column = 1, .row = 3},
        ScreenCase{.name = "SeparatorFirstIsDropped", .input = "\x1b[;5H", .rows = {{1, "5H"}}, .column = 3, .row = 1},
        ScreenCase{.name = "JAloneIsDropped", .input = "ABC\x1b[J", .rows = {{1, "ABC"}}, .column = 4, .row = 1},
        ScreenCase{
            .name = "MAloneIsDropped", .input = "\x1b[31m\x1b[m", .rows = {}, .column = 1, .row = 1, .attribute = kRed},
        ScreenCase{
            .name = "EscAfterIntroducerIsDropped", .input = "\x1b[\x1bX", .rows = {{1, "X"}}, .column = 2, .row = 1},
        ScreenCase{
            .name = "OtherByteAfterIntroducerIsDropped", .input = "\x1b[ZX", .rows = {{1, "X"}}, .column = 2, .row = 1},
        // --- parameters: moves
        ScreenCase{.name = "HRowAndColumn", .input = "\x1b[10;5H", .rows = {}, .column = 5, .row = 10},
        ScreenCase{.name = "FRowAndColumn", .input = "\x1b[10;5f", .rows = {}, .column = 5, .row = 10},
        ScreenCase{.name = "HRowOnlyGoesToColumn1", .input = "\x1b[3;7H\x1b[10H", .rows = {}, .column = 1, .row = 10},
        ScreenCase{.name = "FRowOnlyGoesToColumn1", .input = "\x1b[3;7H\x1b[10f", .rows = {}, .column = 1, .row = 10},
        ScreenCase{
            .name = "HRowAndEmptyColumnDoesNotMove", .input = "\x1b[3;7H\x1b[10;H", .rows = {}, .column = 7, .row = 3},
        ScreenCase{.name = "HZeroZeroDoesNotMove", .input = "\x1b[3;7H\x1b[0;0H", .rows = {}, .column = 7, .row = 3},
        ScreenCase{
            .name = "HRow24IsOutsideTheWindow", .input = "\x1b[3;7H\x1b[24;1H", .rows = {}, .column = 7, .row = 3},
        ScreenCase{
            .name = "HColumn81IsOutsideTheWindow", .input = "\x1b[3;7H\x1b[1;81H", .rows = {}, .column = 7, .row = 3},
        ScreenCase{.name = "HLastCellIsInside", .input = "\x1b[23;80H", .rows = {}, .column = 80, .row = 23},
        ScreenCase{.name = "HFurtherParametersIgnored", .input = "\x1b[10;5;7H", .rows = {}, .column = 5, .row = 10},
        ScreenCase{.name = "ATwoFromRow3ReachesRow1", .input = "\x1b[3;7H\x1b[2A", .rows = {}, .column = 7, .row = 1},
        ScreenCase{.name = "AThreeFromRow3Ignored", .input = "\x1b[3;7H\x1b[3A", .rows = {}, .column = 7, .row = 3},
        ScreenCase{.name = "AFiveFromRow3Ignored", .input = "\x1b[3;7H\x1b[5A", .rows = {}, .column = 7, .row = 3},
        ScreenCase{.name = "BReachesRow23", .input = "\x1b[2;7H\x1b[21B", .rows = {}, .column = 7, .row = 23},
        ScreenCase{.name = "BPastRow23Ignored", .input = "\x1b[2;7H\x1b[22B", .rows = {}, .column = 7, .row = 2},
        ScreenCase{.name = "CReachesColumn80", .input = "\x1b[2;7H\x1b[73C", .rows = {}, .column = 80, .row = 2},
        ScreenCase{.name = "CPastColumn80Ignored", .input = "\x1b[2;7H\x1b[74C", .rows = {}, .column = 7, .row = 2},
        ScreenCase{.name = "DReachesColumn1", .input = "\x1b[2;7H\x1b[6D", .rows = {}, .column = 1, .row = 2},
        ScreenCase{.name = "DPastColumn1Ignored", .input = "\x1b[2;7H\x1b[7D", .rows = {}, .column = 7, .row = 2},
        ScreenCase{
            .name = "AOnlyTheFirstNumberCounts", .input = "\x1b[5;7H\x1b[2;3A", .rows = {}, .column = 7, .row = 3},
        ScreenCase{.name = "DZeroStays", .input = "\x1b[5;7H\x1b[0D", .rows = {}, .column = 7, .row = 5},
        // targets are taken modulo 256 before the window test
        ScreenCase{.name = "CTargetWrapsModulo256", .input = "\x1b[2;7H\x1b[257C", .rows = {}, .column = 8, .row = 2},
        ScreenCase{.name = "ATargetWrapsModulo256", .input = "\x1b[3;7H\x1b[258A", .rows = {}, .column = 7, .row = 1},
        ScreenCase{
            .name = "HTargetsWrapModulo256", .input = "\x1b[3;7H\x1b[257;261H", .rows = {}, .column = 5, .row = 1},
        // --- parameters: clears
        ScreenCase{.name = "TwoJClearsTheWindowOnly",
                   .input = "ABC\x1b[5;9HDEF\x1b[44m\x1b[2J",
                   .rows = {},
                   .column = 1,
                   .row = 1,
                   .attribute = kGreyOnBlue,
                   .cells = {{1, 1, kGreyOnBlue}, {80, 23, kGreyOnBlue}}},
        ScreenCase{.name = "ZeroJAndOneJChangeNothing",
                   .input = "ABC\x1b[0J\x1b[1J",
                   .rows = {{1, "ABC"}},
                   .column = 4,
                   .row = 1},
        ScreenCase{.name = "JFirstNumberTwoClears", .input = "ABC\x1b[2;5J", .rows = {}, .column = 1, .row = 1},
        ScreenCase{
            .name = "JSecondNumberTwoIgnored", .input = "ABC\x1b[5;2J", .rows = {{1, "ABC"}}, .column = 4, .row = 1},
        // numbers wrap at 16 bits: 65538 is 2
        ScreenCase{.name = "JNumberWrapsAt16Bits", .input = "ABC\x1b[65538J", .rows = {}, .column = 1, .row = 1},
        ScreenCase{.name = "KWithParameterIsDropped",
                   .input = kAbcdef + "\x1b[1;3H\x1b[3K",
                   .rows = {{1, kAbcdef}},
                   .column = 3,
                   .row = 1},
        // --- parameters: save and restore are not taken with numbers
        ScreenCase{.name = "SWithParameterIsDropped",
                   .input = "\x1b[5;10H\x1b[1s\x1b[7;7H\x1b[u",
                   .rows = {},
                   .column = 1,
                   .row = 1},
        ScreenCase{.name = "UWithParameterIsDropped",
                   .input = "\x1b[5;10H\x1b[s\x1b[7;7H\x1b[1u",
                   .rows = {},
                   .column = 7,
                   .row = 7},
        ScreenCase{
            .name = "CursorQueryChangesNothing", .input = "AB\x1b[6n", .rows = {{1, "AB"}}, .column = 3, .row = 1},
        ScreenCase{.name = "EscEndsParametersAndIsDropped",
                   .input = "\x1b[31\x1bX",
                   .rows = {{1, "X"}},
                   .column = 2,
                   .row = 1},
        ScreenCase{.name = "UnknownFinalDoesNothing", .input = "\x1b[31x", .rows = {}, .column = 1, .row = 1},
        // --- parameters: colours
        ScreenCase{.name = "ColourSequenceBrightRedOnBlack",
                   .input = "\x1b[0;1;31;40m",
                   .rows = {},
                   .column = 1,
                   .row = 1,
                   .attribute = kBrightRed},
        ScreenCase{.name = "ColourSequenceBlinkingYellowOnBlue",
                   .input = "\x1b[0;5;1;33;44m",
                   .rows = {},
                   .column = 1,
                   .row = 1,
                   .attribute = kBlinkingYellowOnBlue},
        ScreenCase{.name = "BrightThenEmptyNumberResets",
                   .input = "\x1b[0;5;1;33;44m\x1b[1;m",
                   .rows = {},
                   .column = 1,
                   .row = 1},
        ScreenCase{.name = "EmptyNumberBetweenSeparatorsResets",
                   .input = "\x1b[44m\x1b[1;;31m",
                   .rows = {},
                   .column = 1,
                   .row = 1,
                   .attribute = kRed},
        ScreenCase{.name = "ZeroResets", .input = "\x1b[0;5;1;33;44m\x1b[0m", .rows = {}, .column = 1, .row = 1},
        ScreenCase{.name = "OneSetsBright", .input = "\x1b[1m", .rows = {}, .column = 1, .row = 1, .attribute = kWhite},
        ScreenCase{
            .name = "FiveSetsBlink", .input = "\x1b[5m", .rows = {}, .column = 1, .row = 1, .attribute = kBlinkingGrey},
        ScreenCase{.name = "ForegroundsInAnsiOrder",
                   .input = "\x1b[30mA\x1b[31mB\x1b[32mC\x1b[33mD\x1b[34mE\x1b[35mF\x1b[36mG\x1b[37mH",
                   .rows = {{1, "ABCDEFGH"}},
                   .column = 9,
                   .row = 1,
                   .cells = {{1, 1, kBlackOnBlack},
                             {2, 1, kRed},
                             {3, 1, kGreen},
                             {4, 1, kBrown},
                             {5, 1, kBlue},
                             {6, 1, kMagenta},
                             {7, 1, kCyan},
                             {8, 1, kGrey}}},
        ScreenCase{.name = "ForegroundKeepsBrightBlinkAndBackground",
                   .input = "\x1b[0;5;1;33;44m\x1b[32m",
                   .rows = {},
                   .column = 1,
                   .row = 1,
                   .attribute = kBlinkingGreenOnBlue},
        ScreenCase{.name = "BackgroundsInAnsiOrderKeepForegroundAndBlink",
                   .input = "\x1b[5;1m\x1b[40mA\x1b[41mB\x1b[42mC\x1b[43mD\x1b[44mE\x1b[45mF\x1b[46mG\x1b[47mH",
                   .rows = {{1, "ABCDEFGH"}},
                   .column = 9,
                   .row = 1,
                   .attribute = 0xFF,
                   .cells = {{1, 1, 0x8F},
                             {2, 1, 0xCF},
                             {3, 1, 0xAF},
                             {4, 1, 0xEF},
                             {5, 1, 0x9F},
                             {6, 1, 0xDF},
                             {7, 1, 0xBF},
                             {8, 1, 0xFF}}},
        ScreenCase{.name = "UnknownNumbersChangeNothing",
                   .input = "\x1b[31m\x1b[2;4;7;8;38;39;48;49;255m",
                   .rows = {},
                   .column = 1,
                   .row = 1,
                   .attribute = kRed},
        // 65567 is 65536 + 31
        ScreenCase{.name = "ColourNumberWrapsAt16Bits",
                   .input = "\x1b[65567m",
                   .rows = {},
                   .column = 1,
                   .row = 1,
                   .attribute = kRed}),
    [](const ::testing::TestParamInfo<ScreenCase>& param) { return std::string(param.param.name); });

// A sequence left unfinished at the end of one string continues with the next.
TEST(AnsiInterpreter, SequenceSplitAcrossStringsCompletes) {
  // One Rig for both halves, because the open sequence is kept in its state.
  Rig rig;
  rig.Feed("\x1b[1");
  // The buffer holds the raw bytes, ESC and "[" included, until a final byte arrives.
  EXPECT_EQ(rig.ansi.AnsiSequence, "\x1b[1"sv);
  // The 1 has been received but must not act yet: numbers take effect at the final byte, so the
  // text is still plain grey.
  EXPECT_EQ(rig.TextAttr(), kGrey);
  rig.Feed(";33m");
  // 1 turns 0x07 into 0x0F, then 33 replaces the low three bits with 6, which leaves 0x0E. Had the
  // first half been lost, the result would be 0x06.
  EXPECT_EQ(rig.TextAttr(), 0x0E) << "bright brown is yellow";
  EXPECT_TRUE(rig.ansi.AnsiSequence.empty());
}

// Columns, rows and clears are relative to whatever window is set.
TEST(AnsiInterpreter, WorksInsideTheCurrentWindow) {
  // Built by hand instead of with Rig, whose constructor paints status rows and sets the door's
  // window. The host again has to come before the machine that refers to it.
  host::FakeHost fake;
  pc::Pc machine(fake, pc::PcSettings{});
  door::AnsiState ansi;
  auto feed = [&](std::string_view bytes) {
    for (char c : bytes) door::AnsiPutChar(ansi, machine.console, static_cast<std::uint8_t>(c));
  };
  // Fills all 25 rows with dots, so that a cell outside the window that is cleared or overwritten
  // can be told from an untouched one.
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kColumns; ++column) machine.video.Put(column, row, '.', kGrey);
  machine.console.Window(11, 6, 50, 15);  // 40 columns, 10 rows

  // Clears in blue, then goes to the last cell of the window, which is 40;10 counted inside it.
  feed("\x1b[44m\x1b[2J\x1b[10;40H");
  // Column 40 of a window that starts at screen column 11 is 11 + 40 - 1 = 50, and row 10 from
  // screen row 6 is 6 + 10 - 1 = 15.
  EXPECT_EQ(machine.console.ScreenColumn(), 50);
  EXPECT_EQ(machine.console.ScreenRow(), 15);
  // Each target is one step too far: row 11 of 10, column 41 of 40, then right and down from the
  // last cell. A test against the 80 by 25 screen instead of the window would let them through.
  feed("\x1b[11;1H\x1b[1;41H\x1b[C\x1b[B");  // all outside the window
  EXPECT_EQ(machine.console.WhereX(), 40);
  EXPECT_EQ(machine.console.WhereY(), 10);
  // Two opposite corners stand for the cleared area: the first cell is now blank and the last one
  // blue.
  EXPECT_EQ(machine.video.Character(11, 6), ' ');
  EXPECT_EQ(machine.video.Attribute(50, 15), kGreyOnBlue);
  // The neighbours just outside the window to the left, right, top and bottom must still hold
  // their dots.
  EXPECT_EQ(machine.video.Character(10, 6), '.');
  EXPECT_EQ(machine.video.Character(51, 15), '.');
  EXPECT_EQ(machine.video.Character(11, 5), '.');
  EXPECT_EQ(machine.video.Character(11, 16), '.');
}

// A stream of colour art, moves, saves, clears, controls and scrolling, plus odd bytes.
std::string MixedStream() {
  // Fixed text without random parts, so every feed in the test below can be compared with the same
  // reference.
  std::string s;
  for (int line = 0; line < 60; ++line) {
    s += "\x1b[s\x1b[" + std::to_string(line % 30) + ";" + std::to_string(line * 7 % 90) + "H";
    s += "\x1b[0;" + std::to_string(30 + line % 8) + ";" + std::to_string(40 + line % 8) + "m\xdb\xb0\xb1\xb2";
    // Goes back to the saved place and covers the awkward bytes: a tab, low and high glyphs, both
    // erasing bytes, an ESC that is drawn because another ESC follows, and an ESC followed by a
    // glyph. It ends with an open sequence that the next statement completes.
    s += "\x1b[u\x1b[1;5;3" + std::to_string(line % 8) + "m\t\x01\xdc\xdf\b\x7f text \x1b\x1b[K\x1b\x01\x1b[";
    s += std::to_string(line) + (line % 3 == 0 ? "A" : "C") + "\r\n";
    if (line % 17 == 0) s += "\x1b[2J\f";
  }
  return s;
}

// Compares the hidden state as well as the picture. Two screens may look alike while one has a
// sequence open or another saved position, and they would part only on later input. Bells are not
// included, so a caller that cares compares them itself.
bool SameScreen(const Rig& a, const Rig& b) {
  return a.machine.video.bytes == b.machine.video.bytes && a.Column() == b.Column() && a.Line() == b.Line() &&
         a.TextAttr() == b.TextAttr() && a.ansi.AnsiSequence == b.ansi.AnsiSequence &&
         a.ansi.SavedRow == b.ansi.SavedRow && a.ansi.SavedColumn == b.ansi.SavedColumn;
}

// The whole state is the one struct: feeding two screens alternately in random chunks, one
// of them through a fresh copy of its state each time, gives what one whole feed gives.
TEST(AnsiInterpreter, WholeByteByByteAndRandomChunksAgree) {
  // The screen after one whole feed is the reference for all the others.
  const std::string stream = MixedStream();
  Rig whole;
  whole.Feed(stream);

  Rig bytewise;
  // The view points at the loop's own copy of the byte, which lives long enough for the one call.
  for (char c : stream) bytewise.Feed(std::string_view(&c, 1));
  EXPECT_TRUE(SameScreen(whole, bytewise));

  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    std::mt19937 random(seed);
    // Zero is a valid length: an empty chunk must leave the state as it was.
    std::uniform_int_distribution<std::size_t> chunk_length(0, 12);
    Rig copied, kept;
    // Each screen has its own position in the stream, so the two are usually in different places
    // when they take turns. State kept outside the struct would leak from one into the other.
    std::size_t copied_at = 0, kept_at = 0;
    // Runs until both have finished. The one that is done first gets empty chunks, because min
    // then returns the remaining 0.
    while (copied_at < stream.size() || kept_at < stream.size()) {
      const std::size_t n = std::min(chunk_length(random), stream.size() - copied_at);
      // The chunk is fed through a copy while the rig's own state is set back to its default. If
      // the interpreter relied on the old object rather than the struct it is handed, an open
      // sequence or saved position would be lost and the screens would differ.
      door::AnsiState fresh = copied.ansi;
      door::AnsiState ignored;
      copied.ansi = ignored;
      for (std::size_t i = 0; i < n; ++i)
        door::AnsiPutChar(fresh, copied.machine.console, static_cast<std::uint8_t>(stream[copied_at + i]));
      copied.ansi = fresh;
      copied_at += n;
      const std::size_t m = std::min(chunk_length(random), stream.size() - kept_at);
      kept.Feed(std::string_view(stream).substr(kept_at, m));
      kept_at += m;
    }
    EXPECT_TRUE(SameScreen(whole, copied)) << "seed " << seed;
    EXPECT_TRUE(SameScreen(whole, kept)) << "seed " << seed;
  }
}

// The string path (runs of text at a time, a whole-window scroll in one move) draws what the
// byte path draws: random streams of text, controls and sequences, in random chunks, in the
// door's window and in a narrow one inside the screen, and the bells rung.
TEST(AnsiInterpreter, StringsDrawWhatTheirBytesDraw) {
  // The sv suffix takes the length from the literal, so the NUL at its end is part of the
  // alphabet. A view made from a plain pointer would stop before it.
  const std::string_view alphabet = "\x1b[;0123456789HfABCDJKmsun\t\b\x7f\f\r\n\a\0"sv;
  // Corners in screen positions, counted from 1 and inclusive: 11, 3, 50, 12 is 40 columns by 10
  // rows.
  struct WindowCase {
    const char* name;
    int left, top, right, bottom;
  };
  // In the one-column window at the right edge of the screen, a run has room for a single glyph
  // per row, so text wraps and scrolls almost at once.
  const WindowCase windows[] = {{"door window", 1, 1, kColumns, kWindowRows}, {"narrow window", 11, 3, 50, 12},
                                {"one column", 80, 1, 80, 23}};
  for (const WindowCase& window : windows) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
      // A fixed seed repeats the same stream on every run with one library. The distributions may
      // draw differently in another standard library, so a seed number alone does not carry over.
      std::mt19937 random(seed);
      std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
      std::uniform_int_distribution<int> any_byte(0, 255);
      std::uniform_int_distribution<int> kind(0, 9);
      std::uniform_int_distribution<std::size_t> chunk_length(0, 300);
      std::string stream;
      while (stream.size() < 20000) {
        const int k = kind(random);
        if (k < 5) {
          // Half of the picks add 0 to 89 equal letters, which can exceed a row of 80 and wrap.
          // The letters A to D are final bytes too: after an open ESC[5 the first A of a run moves
          // the cursor and only the rest is drawn.
          stream += std::string(static_cast<std::size_t>(any_byte(random) % 90), static_cast<char>('A' + k));
        } else if (k < 8) {
          // Single alphabet bytes build sequences piece by piece, many of them broken or never
          // finished.
          stream.push_back(alphabet[pick(random)]);
        } else {
          stream.push_back(static_cast<char>(any_byte(random)));
        }
      }
      // Rig's constructor has already set the door's window, so the loop below replaces it in both
      // before any byte is fed.
      Rig bytewise, strings;
      for (Rig* rig : {&bytewise, &strings})
        rig->machine.console.Window(window.left, window.top, window.right, window.bottom);
      bytewise.Feed(stream);
      // Has no step of its own, since a chunk may be empty; at grows by what was really fed. A cut
      // may fall inside a sequence, which the next AnsiWrite call must then continue.
      for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = std::min(chunk_length(random), stream.size() - at);
        door::AnsiWrite(strings.ansi, strings.machine.console, std::string_view(stream).substr(at, n));
        at += n;
      }
      EXPECT_TRUE(SameScreen(bytewise, strings)) << window.name << ", seed " << seed;
      EXPECT_EQ(bytewise.machine.bell_count, strings.machine.bell_count) << window.name << ", seed " << seed;
    }
  }
}

// Random bytes, rich in sequence bytes: the cursor never leaves the window, the buffer never
// outgrows its capacity, the status rows are never touched, and one ordinary letter brings
// the interpreter back to idle from wherever it stands.
TEST(AnsiInterpreter, RandomStreamsStayInsideTheWindow) {
  // Repeated bytes are drawn more often: ESC and "[" stand here three times each and ";" twice, so
  // that more sequences get started and given several parameters.
  const std::string_view alphabet = "\x1b\x1b\x1b[[[;;0123456789HfABCDJKmsun\t\b\x7f\f\r\n\a"sv;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> any_byte(0, 255);
    // Four bytes in five come from the alphabet, the fifth from the full range 0-255.
    std::bernoulli_distribution from_alphabet(0.8);
    Rig rig;
    bool inside = true;
    // Stops at the first byte that breaks a limit, so the result is not hidden by the cursor
    // coming back inside later.
    for (int i = 0; i < 20000 && inside; ++i) {
      const auto c = from_alphabet(random) ? static_cast<std::uint8_t>(alphabet[pick(random)])
                                           : static_cast<std::uint8_t>(any_byte(random));
      door::AnsiPutChar(rig.ansi, rig.machine.console, c);
      // Checked after every byte, not just at the end, because a cursor outside the window or an
      // oversized buffer could be put right by the next sequence.
      inside = rig.Column() >= 1 && rig.Column() <= kColumns && rig.Line() >= 1 && rig.Line() <= kWindowRows &&
               rig.ansi.AnsiSequence.size() <= pc::ShortString::kCapacity;
    }
    EXPECT_TRUE(inside) << "seed " << seed;
    EXPECT_TRUE(rig.StatusRowsIntact()) << "seed " << seed;
    // Z ends every state: after ESC both are drawn, after ESC[ it is dropped, and after parameters
    // it is an unknown final byte.
    rig.Feed("Z");
    EXPECT_TRUE(rig.ansi.AnsiSequence.empty()) << "seed " << seed;
  }
}

struct LongCase {
  const char* name;
  std::string parameters;  // after ESC "["
  // May also be ESC, which ends the parameters and is dropped with them, so it opens no new
  // sequence.
  char final_byte;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class AnsiInterpreterLongSequence : public ::testing::TestWithParam<LongCase> {};

// However long the parameters, the buffer stays within its capacity, nothing is drawn, and
// the final byte returns the interpreter to idle.
TEST_P(AnsiInterpreterLongSequence, EndsIdleAtTheFinalByte) {
  const LongCase& c = GetParam();
  Rig rig;
  // Starts away from home, so the cursor has room to move and the final Q is not tied to the first
  // cell.
  rig.Feed("\x1b[5;9H");
  rig.Feed("\x1b[" + c.parameters);
  // Exactly full, not merely within bounds: ESC and "[" take 2 places and 253 of the 10000
  // parameter bytes fill the rest.
  EXPECT_EQ(rig.ansi.AnsiSequence.size(), pc::ShortString::kCapacity);
  rig.Feed(std::string(1, c.final_byte));
  EXPECT_TRUE(rig.ansi.AnsiSequence.empty());
  // Parameter bytes that no longer fit must be swallowed, not drawn as digits.
  for (int row = 1; row <= kWindowRows; ++row) EXPECT_EQ(rig.Row(row), "") << "row " << row;
  // Read after the final byte, because that may have moved the cursor: the case ending in H keeps
  // "1;1" as its first two numbers and goes home.
  const int column = rig.Column();
  const int row = rig.Line();
  // Shows that ordinary text is drawn again at the cursor, which an empty buffer alone would not
  // prove.
  rig.Feed("Q");
  EXPECT_EQ(rig.machine.video.Character(column, row), 'Q');
}

// With times 0 the result is empty.
std::string Repeat(std::string_view part, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += part;
  return s;
}

// Each parameter text is 10000 bytes long, the pairs being 5000 times 2, so all four overfill the
// buffer whichever final byte follows.
INSTANTIATE_TEST_SUITE_P(AnsiOverlong, AnsiInterpreterLongSequence,
                         ::testing::Values(LongCase{"TenThousandDigitsThenM", std::string(10000, '9'), 'm'},
                                           LongCase{"FiveThousandPairsThenH", Repeat("1;", 5000), 'H'},
                                           LongCase{"TenThousandDigitsThenA", std::string(10000, '1'), 'A'},
                                           LongCase{"TenThousandDigitsThenEsc", std::string(10000, '3'), '\x1b'}),
                         [](const ::testing::TestParamInfo<LongCase>& param) { return std::string(param.param.name); });

// The buffer keeps ESC "[" and 253 parameter bytes; the final byte acts on those. Here the
// kept text is "0;" 126 times and "1" (bright on reset grey), the lost one ";31" (red).
TEST(AnsiInterpreter, OverlongColourActsOnTheParametersThatFit) {
  // 126 times "0;" is 252 bytes, and the "1" is number 253. The zeros remove the blue background
  // and the 1 makes grey 0x07 into 0x0F. Had ";31" been kept the result would be 0x0C, and without
  // the resets 0x1F.
  Rig rig;
  rig.Feed("\x1b[44m\x1b[" + Repeat("0;", 126) + "1" + ";31" + "m");
  EXPECT_EQ(rig.TextAttr(), kWhite);
  EXPECT_TRUE(rig.ansi.AnsiSequence.empty());
}

}  // namespace
