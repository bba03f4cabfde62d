/*
 * Checks the colour and cursor sequences as strings, and the writing calls by what they leave on
 * the local screen: text, attributes, cursor and current colour. The screen tests run no start-up;
 * DoorOutputTest sets the window to rows 1 to 23 itself, which leaves rows 24 and 25 to the status
 * line. Several of them switch session.Graphics, which decides whether colours and cursor moves
 * take effect and how the screen is cleared.
 */
#include "door/output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness/door_test.h"

namespace {

using testing_support::DoorTest;

struct ColourCase {
  const char* name;
  int foreground;
  int background;
  const char* sequence;
};

class AnsiColorSequenceTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(AnsiColorSequenceTest, BuildsResetThenBlinkBrightForegroundBackground) {
  const ColourCase& c = GetParam();
  // Both colours go in as one number, so a large foreground reaches the background: 17 is 0x11,
  // blue on blue. Bit 7 is blink, so background 8 with foreground 12 gives 0x8C, blinking bright
  // red on black. Background 16 makes 256, whose low eight bits are 0.
  EXPECT_EQ(door::AnsiColorSequence(c.background * 16 + c.foreground).str(), c.sequence);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, AnsiColorSequenceTest,
    ::testing::Values(ColourCase{"LightRed", 12, 0, "\x1b[0;1;31;40m"},
                      ColourCase{"LightGrey", 7, 0, "\x1b[0;37;40m"},
                      ColourCase{"WhiteOnBlue", 15, 1, "\x1b[0;1;37;44m"},
                      ColourCase{"BlinkBackground", 12, 8, "\x1b[0;5;1;31;40m"},
                      ColourCase{"BlackOnBlack", 0, 0, "\x1b[0;30;40m"},
                      ColourCase{"BrownOnCyan", 6, 3, "\x1b[0;33;46m"},
                      // a foreground above 15 spills into the background bits
                      ColourCase{"ForegroundSpills", 17, 0, "\x1b[0;34;44m"},
                      // bits above 7 of the combined value are ignored
                      ColourCase{"HighBitsIgnored", 0, 16, "\x1b[0;30;40m"}),
    [](const ::testing::TestParamInfo<ColourCase>& param) { return std::string(param.param.name); });

// The arguments are column, then row, the reverse of their order in the sequence.
TEST(CursorPositionSequence, RowThenColumnWithoutLeadingZeros) {
  EXPECT_EQ(door::CursorPositionSequence(1, 23).str(), "\x1b[23;1H");
  EXPECT_EQ(door::CursorPositionSequence(80, 5).str(), "\x1b[5;80H");
}

class DoorOutputTest : public DoorTest {
 protected:
  void SetUp() override { pc->console.Window(1, 1, 80, 23); }
};

TEST_F(DoorOutputTest, SetColorChangesTheLocalColourOnlyWithGraphics) {
  door->session.Graphics = true;
  door::DoorSetColor(*door, 12, 0);
  EXPECT_EQ(pc->console.TextAttr(), 0x0C);
  door->session.Graphics = false;
  // With graphics on this would give 0x1E; the attribute has to stay at the earlier 0x0C.
  door::DoorSetColor(*door, 14, 1);
  EXPECT_EQ(pc->console.TextAttr(), 0x0C);
}

TEST_F(DoorOutputTest, WriteLineEndsTheLineInGreyAndPutsTheColourBack) {
  door::DoorSetColor(*door, 12, 0);
  door::DoorWriteLine(*door, "x");
  EXPECT_EQ(ScreenRow(1).substr(0, 2), "x ");
  EXPECT_EQ(AttributeAt(1, 1), 0x0C);
  EXPECT_EQ(pc->console.WhereX(), 1);
  EXPECT_EQ(pc->console.WhereY(), 2);
  // The line end is sent in grey, so the red seen here was put back afterwards.
  EXPECT_EQ(pc->console.TextAttr(), 0x0C);
}

struct RestoreCase {
  const char* name;
  std::uint8_t attribute;
};

class WriteLineRestoreTest : public DoorOutputTest, public ::testing::WithParamInterface<RestoreCase> {};

// The colour put back after the line end is the whole attribute: bright, blink and
// background included.
TEST_P(WriteLineRestoreTest, PutsBackTheWholeAttribute) {
  const std::uint8_t a = GetParam().attribute;
  // Splits the attribute into the two arguments: 0x9E becomes foreground 14 and background 9,
  // which is blink plus blue.
  door::DoorSetColor(*door, a & 15, a / 16);
  ASSERT_EQ(pc->console.TextAttr(), a);
  door::DoorWriteLine(*door, "x");
  EXPECT_EQ(AttributeAt(1, 1), a);
  EXPECT_EQ(pc->console.TextAttr(), a);
}

INSTANTIATE_TEST_SUITE_P(Attributes, WriteLineRestoreTest,
                         ::testing::Values(RestoreCase{"BrightRedOnBlack", 0x0C}, RestoreCase{"BlackOnGrey", 0x70},
                                           RestoreCase{"BlinkingYellowOnBlue", 0x9E},
                                           RestoreCase{"BlinkingWhiteOnGrey", 0xFF}),
                         [](const ::testing::TestParamInfo<RestoreCase>& param) { return std::string(param.param.name); });

struct ScrollCase {
  const char* name;
  bool graphics;
  std::uint8_t new_row_attribute;
};

class WriteLineScrollTest : public DoorOutputTest, public ::testing::WithParamInterface<ScrollCase> {};

// On the last row the line end scrolls the window: with graphics it is written in light
// grey on black, so the new bottom row is blank in grey; without, in the current colour.
TEST_P(WriteLineScrollTest, TheNewBottomRowTakesTheLineEndsColour) {
  // Set on the console directly, since DoorSetColor does nothing without graphics and both cases
  // have to start from the same colour.
  pc->console.SetTextAttr(0x1E);
  door->session.Graphics = GetParam().graphics;
  pc->console.GotoXY(1, 23);
  door::DoorWriteLine(*door, "x");
  EXPECT_EQ(ScreenRow(22).substr(0, 2), "x ");
  EXPECT_EQ(AttributeAt(1, 22), 0x1E);
  EXPECT_EQ(ScreenRow(23), std::string(80, ' '));
  // ASSERT stops at the first wrong column instead of reporting up to 80 of them.
  for (int column = 1; column <= 80; ++column)
    ASSERT_EQ(AttributeAt(column, 23), GetParam().new_row_attribute) << "column " << column;
  EXPECT_EQ(pc->console.WhereY(), 23);
  EXPECT_EQ(pc->console.TextAttr(), 0x1E);
}

INSTANTIATE_TEST_SUITE_P(Graphics, WriteLineScrollTest,
                         ::testing::Values(ScrollCase{"On", true, 0x07}, ScrollCase{"Off", false, 0x1E}),
                         [](const ::testing::TestParamInfo<ScrollCase>& param) { return std::string(param.param.name); });

// Without graphics no grey is switched in, so the colour stays 0x1E throughout, while the cursor
// still moves to row 2.
TEST_F(DoorOutputTest, WithoutGraphicsOnlyTheLineEndFollowsTheText) {
  door->session.Graphics = false;
  pc->console.SetTextAttr(0x1E);
  door::DoorWriteLine(*door, "x");
  EXPECT_EQ(pc->console.TextAttr(), 0x1E);
  EXPECT_EQ(AttributeAt(1, 1), 0x1E);
  EXPECT_EQ(pc->console.WhereY(), 2);
}

TEST_F(DoorOutputTest, GotoMovesTheLocalCursorOnlyWithGraphics) {
  door::DoorGotoXY(*door, 7, 3);
  EXPECT_EQ(pc->console.WhereX(), 7);
  EXPECT_EQ(pc->console.WhereY(), 3);
  // The second move would go to row 23; the cursor has to stay on row 3.
  door->session.Graphics = false;
  door::DoorGotoXY(*door, 1, 23);
  EXPECT_EQ(pc->console.WhereY(), 3);
}

TEST_F(DoorOutputTest, EmptyWriteChangesNothing) {
  // A full copy of the screen, so a change to any character or attribute would show.
  const auto before = pc->video.bytes;
  door::DoorWrite(*door, "");
  EXPECT_EQ(pc->video.bytes, before);
  EXPECT_EQ(pc->console.WhereX(), 1);
}

TEST_F(DoorOutputTest, ClearScreenWithoutGraphicsIsAFormFeedThatSparesTheStatusRows) {
  // The window is moved down only to write the status row, then set back, because the clear works
  // on the current window.
  pc->console.Window(1, 24, 80, 25);
  pc->console.Write("status");
  pc->console.Window(1, 1, 80, 23);
  pc->console.Write("old text");
  door->session.Graphics = false;
  door::DoorClearScreen(*door);
  // Rows are joined by line ends without their trailing blanks, so 23 empty rows leave 22 line
  // ends.
  EXPECT_EQ(ScreenText(1, 23), std::string(22, '\n'));
  EXPECT_EQ(ScreenRow(24)[0], 's');  // the status line is redrawn over, not cleared
}

// With graphics the clear is ESC[2J: rows 1-23 blank in the current colour, the cursor at
// home, and the status line on rows 24-25 redrawn without being cleared.
TEST_F(DoorOutputTest, ClearScreenWithGraphicsClearsTheWindowAndRedrawsTheStatusLine) {
  // Set before the clear, because the redrawn status line shows the name.
  door->session.UserName = "Jane Caller";
  pc->console.Window(1, 24, 80, 25);
  pc->console.Write(std::string(79, '#'));
  pc->console.Window(1, 1, 80, 23);
  pc->console.Write("old text");
  door::DoorSetColor(*door, 15, 1);
  door::DoorClearScreen(*door);
  EXPECT_EQ(ScreenText(1, 23), std::string(22, '\n'));
  EXPECT_EQ(AttributeAt(1, 1), 0x1F);
  EXPECT_EQ(AttributeAt(80, 23), 0x1F);
  EXPECT_EQ(pc->console.WhereX(), 1);
  EXPECT_EQ(pc->console.WhereY(), 1);
  // The name is drawn from column 2 with one blank after it. The # signs on both sides are left
  // from the filling above, which a cleared row would have lost.
  EXPECT_EQ(ScreenRow(24).substr(0, 14), "#Jane Caller #");
}

}  // namespace
