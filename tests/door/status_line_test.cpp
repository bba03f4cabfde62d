/*
 * Checks how the door draws its status on rows 24 and 25, and how the local sysop keys change it.
 * The fixture fills the session with known values; a test alters some, calls DrawStatusLine or
 * sends a key through ReadLocalKey, then compares the live screen with rows built by Row. Each
 * test gets its own fixture and so its own run. A test that needs other settings or arguments
 * calls Start again, which replaces the records along with the session values set by the fixture.
 */
#include "door/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/startup.h"
#include "harness/door_test.h"

namespace {

using testing_support::DosLines;

constexpr std::uint8_t kStatusAttribute = 0x70;
constexpr std::uint8_t kScanF6 = 0x40;
constexpr std::uint8_t kScanF7 = 0x41;
constexpr std::uint8_t kScanF9 = 0x43;
constexpr std::uint8_t kScanHome = 0x47;

// A screen row of 80 cells: blanks with the texts placed at their 1-based columns.
std::string Row(const std::vector<std::pair<int, std::string>>& fields) {
  std::string row(80, ' ');
  // Where fields overlap, the later one wins. A text has to end by column 80, or the row would
  // grow past 80 characters: 14 characters at column 66 fill columns 66 to 79 and leave column 80
  // blank.
  for (const auto& [column, text] : fields) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

const std::string kKeyRow24 = Row({{2, "[F6] Take 5 Minutes"}, {30, "[ALT]+[D] Drop To DOS"}, {65, "[F9] Quit Door"}});
const std::string kKeyRow25 = Row({{2, "[F7] Give 5 Minutes"}, {30, "[F10] Chat Mode"}});

// The status line drawn on its own: the session window set as start-up leaves it, the clock
// started now (the virtual clock's 10:00:00).
class StatusLineTest : public testing_support::DoorTest {
 protected:
  StatusLineTest() {
    // Rows 24 and 25 lie outside this window, so a draw has to put these bounds back afterwards.
    pc->console.Window(1, 1, 80, 23);
    door->session.StartTime = door::TimeOfDay{10, 0, 0};
    door->session.UserName = "Jane Caller";
    door->session.DoorName = "Wallnote v3.4";  // 13 characters: starts at column 34
    door->session.SecurityLevel = 110;
    door->session.TimeAllowed = 45;
  }

  std::string InformationRow24() const { return Row({{2, "Jane Caller "}, {34, "Wallnote v3.4"}, {66, "Time On  :   0"}}); }
  std::string InformationRow25(const std::string& speed = "(LOCAL)", int speed_column = 52) const {
    return Row({{2, "Security Level: 110"}, {33, "[HOME] For Help"}, {speed_column, speed}, {66, "Time Left : 45"}});
  }

  void ExpectStatusAttribute() const {
    // ASSERT_EQ leaves this helper at the first wrong cell, so a wrong colour gives one failure
    // instead of up to 160, and the calling test goes on.
    for (int row = 24; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttributeAt(column, row), kStatusAttribute) << row;
  }

  // Runs ReadLocalKey on the typed extended key.
  std::uint8_t PressExtended(std::uint8_t scan) {
    host.TypeExtended(scan);
    // Starts at 0xFF so that a key left unset by a halt cannot pass for the 0 the callers expect.
    std::uint8_t key = 0xFF;
    EXPECT_FALSE(Halts([&] { key = door::ReadLocalKey(*door); }));
    return key;
  }
};

TEST_F(StatusLineTest, InformationPageStandsAtItsColumns) {
  door::DrawStatusLine(*door, true);
  EXPECT_EQ(ScreenRow(24), InformationRow24());
  EXPECT_EQ(ScreenRow(25), InformationRow25());
  ExpectStatusAttribute();
}

TEST_F(StatusLineTest, KeyPageStandsAtItsColumns) {
  door->session.HelpPageShown = true;
  door::DrawStatusLine(*door, true);
  EXPECT_EQ(ScreenRow(24), kKeyRow24);
  EXPECT_EQ(ScreenRow(25), kKeyRow25);
  ExpectStatusAttribute();
}

// The expected column is 55 - length / 2 in whole numbers: (LOCAL) has 7 characters and starts at
// 55 - 3 = 52, (2400) has 6 and also starts at 52, (300) has 5 and starts at 53, (115200) has 8
// and starts at 51.
struct SpeedCase {
  std::string name;
  std::int32_t baud_rate;
  std::string text;
  int column;
};

class SpeedTextTest : public StatusLineTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTextTest, IsCentredOnColumn55) {
  door->session.BaudRate = GetParam().baud_rate;
  door::DrawStatusLine(*door, true);
  EXPECT_EQ(ScreenRow(25), InformationRow25(GetParam().text, GetParam().column));
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedTextTest,
                         ::testing::Values(SpeedCase{"Local", 0, "(LOCAL)", 52}, SpeedCase{"Baud38400", 38400, "(38400)", 52},
                                           SpeedCase{"Baud2400", 2400, "(2400)", 52}, SpeedCase{"Baud300", 300, "(300)", 53},
                                           SpeedCase{"Baud115200", 115200, "(115200)", 51}),
                         [](const ::testing::TestParamInfo<SpeedCase>& param) { return param.param.name; });

struct CountCase {
  std::string name;
  std::int16_t time_allowed;
  std::string shown;  // columns 77-79
};

class TimeLeftTextTest : public StatusLineTest, public ::testing::WithParamInterface<CountCase> {};

// Three columns for the number; a value that needs more shows the nearest value that fits,
// and nothing reaches column 80, so neither row wraps nor the window scrolls.
TEST_P(TimeLeftTextTest, FitsInThreeColumns) {
  door->session.TimeAllowed = GetParam().time_allowed;
  door::DrawStatusLine(*door, true);
  // Offset 65 is column 66: the label fills columns 66 to 76, the number 77 to 79, and the final
  // blank is column 80.
  EXPECT_EQ(ScreenRow(25).substr(65, 15), "Time Left :" + GetParam().shown + " ");
  EXPECT_EQ(ScreenRow(24), InformationRow24());
}

// The cases sit on both sides of each limit: 999 and -99 still fit, while 1000 and -100 are the
// first values that do not.
INSTANTIATE_TEST_SUITE_P(Values, TimeLeftTextTest,
                         ::testing::Values(CountCase{"OneDigit", 5, "  5"}, CountCase{"TwoDigits", 45, " 45"},
                                           CountCase{"Zero", 0, "  0"}, CountCase{"MinusOne", -1, " -1"},
                                           CountCase{"MinusNinetyNine", -99, "-99"}, CountCase{"NineHundredNinetyNine", 999, "999"},
                                           CountCase{"Thousand", 1000, "999"}, CountCase{"Largest", 32767, "999"},
                                           CountCase{"MinusHundred", -100, "-99"}, CountCase{"Smallest", -32768, "-99"}),
                         [](const ::testing::TestParamInfo<CountCase>& param) { return param.param.name; });

TEST_F(StatusLineTest, LongMinutesUsedStayClearOfColumn80) {
  host.SetStartTime(host::LocalDateTime{2026, 12, 22, 22, 0, 0});  // 1320 minutes on
  door->session.StartTime = door::TimeOfDay{0, 0, 0};
  door::DrawStatusLine(*door, true);
  EXPECT_EQ(ScreenRow(24).substr(65, 15), "Time On  : 999 ");
}

// A name longer than the row is overwritten by the later fields and cut before column 80:
// row 25 is not touched and the window does not scroll.
TEST_F(StatusLineTest, ALongNameNeitherWrapsNorScrolls) {
  door->session.UserName = pc::ShortString(std::string(200, 'N'));
  door::DrawStatusLine(*door, true);
  // The pieces add up to a full row: 1 blank, 32 name characters up to column 33, 13 for the door
  // name, 19 more name characters up to column 65, 14 for the time and 1 blank make 80.
  EXPECT_EQ(ScreenRow(24), " " + std::string(32, 'N') + "Wallnote v3.4" + std::string(19, 'N') + "Time On  :   0 ");
  EXPECT_EQ(ScreenRow(25), InformationRow25());
}

// Without clearing, a field only writes its own columns: what a shorter field no longer
// covers stays.
TEST_F(StatusLineTest, RedrawWithoutClearKeepsWhatIsNotCovered) {
  door->session.UserName = "Bartholomew";
  door::DrawStatusLine(*door, true);
  door->session.UserName = "Bo";
  door::DrawStatusLine(*door, false);
  // The second draw writes Bo and one blank over columns 2 to 4, so the rest of the old name stays
  // from column 5 on.
  EXPECT_EQ(ScreenRow(24).substr(0, 14), " Bo tholomew  ");
  door::DrawStatusLine(*door, true);
  EXPECT_EQ(ScreenRow(24).substr(0, 14), " Bo           ");
}

TEST_F(StatusLineTest, GivesBackTheCursorAndTheColour) {
  pc->console.GotoXY(17, 9);
  pc->console.SetTextAttr(0x1E);
  const std::uint16_t shape = pc->cursor_shape;
  door::DrawStatusLine(*door, true);
  EXPECT_EQ(pc->console.WindowTop(), 1);
  EXPECT_EQ(pc->console.WindowBottom(), 23);
  EXPECT_EQ(pc->console.WhereX(), 17);
  EXPECT_EQ(pc->console.WhereY(), 9);
  EXPECT_EQ(pc->console.TextAttr(), 0x1E);
  EXPECT_EQ(pc->cursor_shape, shape);
  EXPECT_EQ(door->session.SavedCursorShape, shape);
}

// The shape is read once, at the first hide; every draw hides the cursor and shows it again.
TEST_F(StatusLineTest, ReadsTheCursorShapeOnce) {
  const std::uint16_t shape = pc->cursor_shape;
  door::DrawStatusLine(*door, true);
  door::DrawStatusLine(*door, false);
  int reads = 0;
  int shape_sets = 0;
  for (const pc::InterruptCall& call : pc->interrupt_trace.Recent()) {
    // In video interrupt 0x10 the high byte of ax selects the function: 0x03 reads the cursor
    // shape and 0x01 sets it. Two draws that each hide and show the cursor make 2 * 2 = 4 sets.
    if (call.vector != 0x10) continue;
    if ((call.ax >> 8) == 0x03) ++reads;
    if ((call.ax >> 8) == 0x01) ++shape_sets;
  }
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(shape_sets, 4);
  EXPECT_EQ(pc->cursor_shape, shape);
}

TEST_F(StatusLineTest, HideCursorSwitchesItOff) {
  door::HideCursor(*door);
  EXPECT_EQ(pc->cursor_shape, 0x2000);
  door::ShowCursor(*door);
  EXPECT_EQ(pc->cursor_shape, door->session.SavedCursorShape);
  // The comparison above would also hold if both shapes were 0xFFFF, so that value is ruled out
  // separately.
  EXPECT_NE(door->session.SavedCursorShape, 0xFFFF);
}

TEST_F(StatusLineTest, MonochromeCursorShapeIsKept) {
  settings.video_mode = pc::kVideoModeMono;
  // Start copies the settings into the run, so the new video mode only takes effect with a second
  // Start.
  Start();
  door::ShowCursor(*door);
  EXPECT_EQ(door->session.SavedCursorShape, pc::kCursorShapeMono);
}

// --- the sysop keys

TEST_F(StatusLineTest, OrdinaryKeysAreReturned) {
  host.Type("a\x1b\r\b");
  for (int expected : {0x61, 0x1B, 0x0D, 0x08}) {
    std::uint8_t key = 0;
    ASSERT_FALSE(Halts([&] { key = door::ReadLocalKey(*door); }));
    EXPECT_EQ(key, expected);
  }
}

TEST_F(StatusLineTest, HomeFlipsThePageAndBlanksTheRowsEachTime) {
  door::DrawStatusLine(*door, true);
  EXPECT_EQ(PressExtended(kScanHome), 0);
  EXPECT_TRUE(door->session.HelpPageShown);
  EXPECT_EQ(ScreenRow(24), kKeyRow24);
  EXPECT_EQ(ScreenRow(25), kKeyRow25);
  EXPECT_EQ(PressExtended(kScanHome), 0);
  EXPECT_FALSE(door->session.HelpPageShown);
  // The key page fills columns 30 to 50 of row 24, the door name only 34 to 46. Without blanking,
  // "[ALT" and "DOS" would remain on either side of the name.
  EXPECT_EQ(ScreenRow(24), InformationRow24());
  EXPECT_EQ(ScreenRow(25), InformationRow25());
}

TEST_F(StatusLineTest, F6AndF7ChangeTheTimeAndShowItAtOnce) {
  door::DrawStatusLine(*door, true);
  // The time goes 45 - 5 = 40, then 40 + 5 + 5 = 50. The test does not call DrawStatusLine again,
  // so the key handling itself has to redraw the row.
  EXPECT_EQ(PressExtended(kScanF6), 0);
  EXPECT_EQ(door->session.TimeAllowed, 40);
  EXPECT_EQ(ScreenRow(25).substr(65, 14), "Time Left : 40");
  EXPECT_EQ(PressExtended(kScanF7), 0);
  EXPECT_EQ(PressExtended(kScanF7), 0);
  EXPECT_EQ(door->session.TimeAllowed, 50);
  EXPECT_EQ(ScreenRow(25).substr(65, 14), "Time Left : 50");
}

TEST_F(StatusLineTest, F6WithFourMinutesLeftShowsMinusOne) {
  door->session.TimeAllowed = 4;
  door::DrawStatusLine(*door, true);
  // The result 4 - 5 = -1 is not raised to 0, and PressExtended also checks that the key did not
  // end the program.
  EXPECT_EQ(PressExtended(kScanF6), 0);
  EXPECT_EQ(ScreenRow(25).substr(65, 14), "Time Left : -1");
}

struct IgnoredKeyCase {
  std::string name;
  std::uint8_t scan;
  bool in_chat = false;
};

class IgnoredKeyTest : public StatusLineTest, public ::testing::WithParamInterface<IgnoredKeyCase> {};

// Extended keys that are no sysop key, and F10 while a chat runs: nothing changes and 0
// comes back.
TEST_P(IgnoredKeyTest, ChangesNothing) {
  door->session.InChat = GetParam().in_chat;
  door::DrawStatusLine(*door, true);
  const std::string before = ScreenText(1, 25);
  EXPECT_EQ(PressExtended(GetParam().scan), 0);
  EXPECT_EQ(door->session.TimeAllowed, 45);
  EXPECT_FALSE(door->session.HelpPageShown);
  EXPECT_EQ(ScreenText(1, 25), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, IgnoredKeyTest,
                         ::testing::Values(IgnoredKeyCase{"UpArrow", 0x48}, IgnoredKeyCase{"F8", 0x42},
                                           IgnoredKeyCase{"F10DuringAChat", 0x44, true},
                                           IgnoredKeyCase{"End", 0x4F}),
                         [](const ::testing::TestParamInfo<IgnoredKeyCase>& param) { return param.param.name; });

// F9 ends the door at once with code 0; the shutdown wipes the status rows and leaves the
// cursor at the start of row 24.
TEST_F(StatusLineTest, F9EndsTheDoorAtOnce) {
  folder.Write("door.cfg", DosLines({"GAP", "C:\\BBS", "Test BBS", "", "0"}));
  Start({"door.cfg", "/L"});
  // Both inputs are queued before the body runs. DoorStartup has to use up the typed text, or
  // ReadLocalKey would meet its letters before F9.
  host.Type("Sysop\r");
  host.TypeExtended(kScanF9);
  bool returned = false;
  const int code = RunToEnd([&] {
    door::DoorStartup(*door);
    door::ReadLocalKey(*door);
    returned = true;
  });
  // RunToEnd also gives 0 when the body returns normally, so only the flag below shows that the
  // key ended the program.
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  // Two blank rows trim to two empty strings joined by one line break.
  EXPECT_EQ(ScreenText(24, 25), "\n");
  EXPECT_EQ(AttributeAt(1, 25), 0x07);
  EXPECT_EQ(pc->console.ScreenRow(), 24);
  EXPECT_EQ(pc->console.ScreenColumn(), 1);
}

}  // namespace
