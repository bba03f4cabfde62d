// The late-wrap rewrite byte by byte: output that leans on an ANSI-BBS terminal (a wrap at
// column 80, HT, BS, FF, clears, moves the local screen ignores, colours it does not know,
// a scroll past row 23) reaches a late-wrapping terminal (libvterm) so that it shows what the
// local screen shows. Reusable for the chat's panes: feed the caller's bytes, compare rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "door/output.h"
#include "door/startup.h"
#include "harness/door_test.h"
#include "harness/vterm_screen.h"

namespace {

using namespace drop_testing;
using testing_support::CallerCharset;
using testing_support::DosLines;
using testing_support::VtermScreen;

struct StreamCase {
  const char* name;
  std::vector<std::string> writes;  // DoorWrite calls, in order
};
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class LateWrapStream : public testing_support::DoorTest, public ::testing::WithParamInterface<StreamCase> {
 protected:
  void StartRemote(const std::string& wrap) {
    host.AttachLine(true);
    settings.environment["WALLNOTE_WRAP"] = wrap;
    folder.Write("door.cfg", DosLines({"GAP", "bbs", "Test BBS", "unused", "0"}));
    folder.Write("bbs/DOOR.SYS", JoinLines(DoorSysLines(), LineEnds::kCrLf));
    Start({"door.cfg"});
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); })) << pc->runtime.ErrorLine();
  }
  std::string Differences() {
    VtermScreen terminal(24, 80, CallerCharset::kCp437);
    terminal.Feed(host.line().SentText());
    return testing_support::ScreenDifferences(terminal, pc->video.bytes.data(), 1, 23);
  }
};

TEST_P(LateWrapStream, TheLateWrappingTerminalShowsTheLocalScreen) {
  StartRemote("vt");
  ASSERT_TRUE(door->late_wrap.active);
  for (const std::string& text : GetParam().writes) door::DoorWrite(*door, text);
  EXPECT_EQ(Differences(), "");
}

const std::string kRow(80, '=');

INSTANTIATE_TEST_SUITE_P(
    Streams, LateWrapStream,
    ::testing::Values(
        StreamCase{"RowsRunningOnPastColumn80", {"\x1b[2J", std::string(85, 'a') + std::string(80, 'b') + "c\r\nd"}},
        StreamCase{"ClearHomesTheCursor", {"hello\x1b[2Jat home"}},
        StreamCase{"FormFeedClearsAndHomes", {"some text\r\n\x0C" "after"}},
        StreamCase{"SaveAndRestoreAroundAWrap", {"\x1b[2J", kRow + "\x1b[s\r\n", "\x1b[uback", "\x1b[5;10H\x1b[s", "x\x1b[u!"}},
        StreamCase{"TabsToTheStopsAndOverTheEdge", {"\x1b[2Jab\tc\t" + std::string(60, 'x') + "\t\tz"}},
        StreamCase{"BackspaceErasesButNotPastColumn1", {"\x1b[2Jabc\b\b\x7fX\r\b\bY"}},
        StreamCase{"BackspaceAtColumn1LeavesTheRowAlone", {"\x1b[2Jabc\r\b\x7f"}},
        StreamCase{"MovesOutsideTheWindowAreIgnored", {"\x1b[2J\x1b[3;5Hx\x1b[5Ay\x1b[99Cz\x1b[0;0Hw\x1b[24;1Hv\x1b[10;Hu"}},
        StreamCase{"ClearsTheLocalScreenDoesNotKnow", {"\x1b[2Jabc\x1b[1;1H\x1b[J\x1b[0J\x1b[1J\x1b[3K"}},
        StreamCase{"ClearToTheEndOfTheRow", {"\x1b[2J\x1b[44m" + std::string(30, 'q') + "\x1b[1;10H\x1b[K"}},
        StreamCase{"ColoursOnlyAsTheLocalScreenTakesThem",
                   {"\x1b[2J\x1b[0;1;31;40mred\x1b[4mnot underlined\x1b[7mnor reversed\x1b[1;mreset\x1b[m kept "
                    "\x1b[5;33;44mblink"}},
        StreamCase{"ASequenceSplitOverWrites", {"\x1b[2J\x1b[1", ";33mye", "llow\x1b", "[10;5", "Hthere"}},
        StreamCase{"ScrollingPastRow23", {"\x1b[2J", [] {
                                            std::string rows;
                                            for (int n = 1; n <= 30; ++n) rows += "row " + std::to_string(n) + "\r\n";
                                            return rows;
                                          }()}},
        StreamCase{"ColumnEightyOfRow23Scrolls", {"\x1b[2J\x1b[23;1H" + std::string(80, 'L') + "next"}},
        StreamCase{"UnknownSequencesShowWhatTheLocalScreenShows", {"\x1b[2J\x1b[?25lvisible \x1b[=1hx"}}),
    [](const ::testing::TestParamInfo<StreamCase>& param) { return std::string(param.param.name); });

// The ANSI-BBS stream for the same output is the Parts' bytes, unchanged.
TEST_F(LateWrapStream, InBbsModeTheBytesGoAsTheyAre) {
  StartRemote("bbs");
  ASSERT_FALSE(door->late_wrap.active);
  const std::string text = "\x1b[2J" + std::string(85, 'a') + "\x1b[s\tb\x0C\x1b[u\x1b[4mz";
  door::DoorWrite(*door, text);
  EXPECT_EQ(host.line().SentText(), text);
}

// The caller's scroll region is set before the first byte and given back at the end, with
// the cursor where the local one stands.
TEST_F(LateWrapStream, TheScrollRegionIsTakenBackAtTheEnd) {
  StartRemote("vt");
  door::DoorWrite(*door, "\x1b[5;7Hx");
  EXPECT_EQ(RunToEnd([] {}), 0);
  const std::string sent = host.line().SentText();
  EXPECT_EQ(sent.substr(0, 13), "\x1b[1;23r\x1b[1;1H");
  EXPECT_EQ(sent.substr(sent.size() - 9), "\x1b[r\x1b[5;8H");
}

}  // namespace
