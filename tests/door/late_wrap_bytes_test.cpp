// The late-wrap rewrite as golden bytes: door output in, the exact bytes a late-wrapping caller
// is sent out. The oracle tests show the screens agree; these hold each rewrite rule to its
// bytes, so that a change in how the rewriter learns what the local screen did shows here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "door/output.h"
#include "door/startup.h"
#include "harness/door_test.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

// Sent before the first byte: the caller's rows 1-23 scroll, and the cursor is put where the
// local one stands.
const std::string kRegionAndHome = "\x1b[1;23r\x1b[1;1H";
const std::string kClearAndHome = "\x1b[2J\x1b[H";
constexpr std::size_t kGraphicsLine = 20;  // of DOOR.SYS: GR or NG

struct BytesCase {
  const char* name;
  std::vector<std::string> writes;  // DoorWrite calls, in order
  std::string sent;                 // after the scroll region and the first position
};
void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.name; }

class LateWrapBytes : public testing_support::DoorTest, public ::testing::WithParamInterface<BytesCase> {
 protected:
  void StartRemote(const std::vector<LineChange>& changes = {}) {
    host.AttachLine(true);
    settings.environment["WALLNOTE_WRAP"] = "vt";
    folder.Write("door.cfg", DosLines({"GAP", "bbs", "Test BBS", "unused", "0"}));
    folder.Write("bbs/DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), changes), LineEnds::kCrLf));
    Start({"door.cfg"});
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); })) << pc->runtime.ErrorLine();
  }
};

TEST_P(LateWrapBytes, TheCallerIsSentTheRewrittenStream) {
  StartRemote();
  ASSERT_TRUE(door->late_wrap.active);
  for (const std::string& text : GetParam().writes) door::DoorWrite(*door, text);
  EXPECT_EQ(host.line().SentText(), kRegionAndHome + GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LateWrapBytes,
    ::testing::Values(
        BytesCase{"TextAsItIs", {"hello \xdb\xb0"}, "hello \xdb\xb0"},
        BytesCase{"ColumnEightyIsFollowedByALineEnd", {std::string(85, 'a')}, std::string(80, 'a') + "\r\n" + "aaaaa"},
        BytesCase{"AControlGlyphIsABlank", {"a\x01\x1c" "b"}, "a  b"},
        BytesCase{"AControlGlyphInColumnEighty", {"\x1b[1;80H\x01x"}, "\x1b[1;80H \r\nx"},
        BytesCase{"BellAndLineEndsGoAsTheyAreANulNot", {std::string("a\a\r\nb\0c", 7)}, "a\a\r\nbc"},
        BytesCase{"TabsBecomeTheirBlanks", {"ab\tc"}, "ab      c"},
        BytesCase{"ATabOverTheEdge", {"\x1b[1;75H\tz"}, "\x1b[1;75H      \r\nz"},
        BytesCase{"ATabFromColumn73", {"\x1b[1;73H\tz"}, "\x1b[1;73H        \r\nz"},
        BytesCase{"BackspaceAndDeleteErase", {"abc\b\x7f"}, "abc\b \b\b \b"},
        BytesCase{"BackspaceAtColumn1IsNotSent", {"ab\r\b\x7fZ"}, "ab\rZ"},
        BytesCase{"FormFeedClearsAndHomes", {"x\x0Cy"}, "x" + kClearAndHome + "y"},
        BytesCase{"EraseTheDisplay", {"x\x1b[2Jy"}, "x" + kClearAndHome + "y"},
        BytesCase{"ClearsTheLocalScreenDoesNotMakeAreNotSent", {"x\x1b[J\x1b[0J\x1b[1J\x1b[3K\x1b[1Ky"}, "xy"},
        // blanks to column 80, not ESC[K, which would paint a wider terminal's row to its end
        BytesCase{"ClearToTheEndOfTheRow", {"x\x1b[Ky"}, "x" + std::string(79, ' ') + "\x1b[1;2Hy"},
        BytesCase{"MovesBecomeWhereTheCursorWent",
                  {"\x1b[3;5Hx\x1b[5Ay\x1b[Cz\x1b[2Dw\x1b[B\x1b[4B\x1b[f\x1b[H"},
                  "\x1b[3;5Hx\x1b[3;6Hy\x1b[3;8Hz\x1b[3;7Hw\x1b[4;8H\x1b[8;8H\x1b[1;1H\x1b[1;1H"},
        BytesCase{"MovesTheLocalScreenIgnoresStillPlaceTheCursor",
                  {"\x1b[3;5H\x1b[99C\x1b[0;0H\x1b[24;1H\x1b[10;H\x1b[7f"},
                  "\x1b[3;5H\x1b[3;5H\x1b[3;5H\x1b[3;5H\x1b[3;5H\x1b[7;1H"},
        BytesCase{"SaveAndRestoreBecomePositions", {"\x1b[5;10H\x1b[sab\x1b[u!"}, "\x1b[5;10H\x1b[5;10Hab\x1b[5;10H!"},
        BytesCase{"SaveAndRestoreWithParametersAreNotSent", {"\x1b[2;2Hq\x1b[1s\x1b[1uw"}, "\x1b[2;2Hqw"},
        BytesCase{"AColourBecomesTheWholeColour",
                  {"\x1b[1;31mr\x1b[4mu\x1b[5;44mb\x1b[0mn"},
                  "\x1b[0;1;31;40mr\x1b[0;1;31;40mu\x1b[0;5;1;31;44mb\x1b[0;37;40mn"},
        BytesCase{"AColourWithoutParametersIsNotSent", {"a\x1b[mb"}, "ab"},
        BytesCase{"TheCursorReportQueryIsSent", {"a\x1b[6nb\x1b[5;1nc\x1b[nd"}, "a\x1b[6nb\x1b[5;1ncd"},
        BytesCase{"ALongQueryIsSentAsTheLocalScreenKeptIt",
                  {"\x1b[" + std::string(300, '6') + "n"},
                  "\x1b[" + std::string(253, '6') + "n"},
        BytesCase{"AnEscapeBeforeAnotherByteShowsAsBlanks", {"ab\x1bxc"}, "ab  \x1b[1;5Hc"},
        BytesCase{"AnEscapeBeforeACarriageReturn", {"ab\x1b\rc"}, "ab  \x1b[1;1Hc"},
        BytesCase{"AnEscapeBeforeAnotherEscape", {"a\x1b\x1b[Kb"}, "a " + std::string(78, ' ') + "\x1b[1;3Hb"},
        BytesCase{"AnEscapeInColumnEightyBeforeAnotherEscape", {"\x1b[1;80H\x1b\x1b[Cb"}, "\x1b[1;80H \r\n\x1b[2;2Hb"},
        BytesCase{"UnknownSequencesAreNotSent", {"\x1b[?25lx\x1b[=1hy\x1b[12zw"}, "25lx1hyw"},
        BytesCase{"ASequenceSplitOverWrites",
                  {"\x1b[1", ";33mye", "llow\x1b", "[10;5", "Hthere"},
                  "\x1b[0;1;33;40myellow\x1b[10;5Hthere"}),
    [](const ::testing::TestParamInfo<BytesCase>& param) { return std::string(param.param.name); });

// A caller without graphics keeps the whole screen to scroll and is sent the form feed
// itself; the clear sequence still becomes a clear and a home.
TEST_F(LateWrapBytes, WithoutGraphicsTheFormFeedGoesAsItIs) {
  StartRemote({{kGraphicsLine, "NG"}});
  ASSERT_TRUE(door->late_wrap.active);
  door::DoorWrite(*door, "x\x0Cy\x1b[2Jz");
  EXPECT_EQ(host.line().SentText(), "x\x0Cy" + kClearAndHome + "z");
}

}  // namespace
