#include "door/output.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/session.h"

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
  EXPECT_EQ(pc->console.TextAttr(), 0x0C);
}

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
  door->session.Graphics = false;
  door::DoorGotoXY(*door, 1, 23);
  EXPECT_EQ(pc->console.WhereY(), 3);
}

TEST_F(DoorOutputTest, EmptyWriteChangesNothing) {
  const auto before = pc->video.bytes;
  door::DoorWrite(*door, "");
  EXPECT_EQ(pc->video.bytes, before);
  EXPECT_EQ(pc->console.WhereX(), 1);
}

TEST_F(DoorOutputTest, ClearScreenWithoutGraphicsIsAFormFeedThatSparesTheStatusRows) {
  pc->console.Window(1, 24, 80, 25);
  pc->console.Write("status");
  pc->console.Window(1, 1, 80, 23);
  pc->console.Write("old text");
  door->session.Graphics = false;
  door::DoorClearScreen(*door);
  EXPECT_EQ(ScreenText(1, 23), std::string(22, '\n'));
  EXPECT_EQ(ScreenRow(24)[0], 's');  // the status line is redrawn over, not cleared
}

}  // namespace
