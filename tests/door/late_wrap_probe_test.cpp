// WALLNOTE_WRAP at start-up, and the auto probe against scripted answers: row 2, row 1,
// silence, junk, an answer that never ends, one that comes too late, typed-ahead keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "door/late_wrap.h"
#include "door/startup.h"
#include "harness/door_test.h"
#include "machine/com_port.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

constexpr std::int64_t kUsPerMs = 1000;
const std::string kProbe = "\x1b[1;80H \x1b[6n";

TEST(WrapSetting, IsReadInAnyCaseEmptyIsAutoAndUnknownIsBbs) {
  EXPECT_EQ(door::ParseWrapSetting(""), door::WrapMode::kAuto);
  EXPECT_EQ(door::ParseWrapSetting("bbs"), door::WrapMode::kBbs);
  EXPECT_EQ(door::ParseWrapSetting("vt"), door::WrapMode::kVt);
  EXPECT_EQ(door::ParseWrapSetting("VT"), door::WrapMode::kVt);
  EXPECT_EQ(door::ParseWrapSetting("Auto"), door::WrapMode::kAuto);
  EXPECT_EQ(door::ParseWrapSetting("xterm"), door::WrapMode::kBbs);
}

struct ProbeCase {
  const char* name;
  std::vector<std::pair<std::int64_t, std::string>> arrivals;  // at ms after the start
  bool late_wrap;
  std::int64_t ends_before_ms;  // the start-up is over by then
  std::string speed = "38400";
};
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class WrapProbe : public testing_support::DoorTest, public ::testing::WithParamInterface<ProbeCase> {
 protected:
  void StartRemote(const std::string& wrap, const std::vector<LineChange>& changes = {}) {
    host.AttachLine(true);
    settings.environment["WALLNOTE_WRAP"] = wrap;
    folder.Write("door.cfg", DosLines({"GAP", "bbs", "Test BBS", "unused", "0"}));
    folder.Write("bbs/DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), changes), LineEnds::kCrLf));
    Start({"door.cfg"});
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); })) << pc->runtime.ErrorLine();
  }
};

TEST_P(WrapProbe, TellsTheKindOfTerminalByItsAnswer) {
  const ProbeCase& c = GetParam();
  for (const auto& [at_ms, bytes] : c.arrivals) host.line().ArriveAt(at_ms * kUsPerMs, bytes);
  StartRemote("auto", {{2, c.speed}});
  EXPECT_EQ(door->late_wrap.active, c.late_wrap);
  EXPECT_EQ(host.line().SentText(), kProbe) << "the probe alone, to the caller only";
  EXPECT_LT(host.ElapsedUs(), c.ends_before_ms * kUsPerMs);
  EXPECT_EQ(ScreenText(1, 23).find_first_not_of('\n'), std::string::npos) << "the local screen is not touched";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WrapProbe,
    ::testing::Values(
        ProbeCase{"Row2IsAnAnsiBbsTerminal", {{200, "\x1b[2;1R"}}, false, 400},
        ProbeCase{"Row1IsALateWrappingTerminal", {{200, "\x1b[1;80R"}}, true, 400},
        ProbeCase{"Row1InPieces", {{100, "\x1b["}, {600, "1;"}, {1100, "80R"}}, true, 1300},
        ProbeCase{"KeysTypedAheadAreThrownAway", {{0, "\x1b[1;80R"}, {300, "\x1b[2;1R"}}, false, 500},
        // three seconds at 2400 bps and more, six below
        ProbeCase{"SilenceKeepsBbs", {}, false, 3200},
        ProbeCase{"SilenceAt2400Bps", {}, false, 3200, "2400"},
        ProbeCase{"SilenceAt1200Bps", {}, false, 6200, "1200"},
        ProbeCase{"JunkKeepsBbs", {{200, "hello there"}}, false, 1400},
        ProbeCase{"AnotherReportKeepsBbs", {{200, "\x1b[1;80X"}}, false, 2400},  // a second for the R, one more to drain
        ProbeCase{"NoDigitsKeepsBbs", {{200, "\x1b[;80R"}}, false, 1400},
        ProbeCase{"TooLateKeepsBbs", {{3500, "\x1b[1;80R"}}, false, 3200},
        // an answer that never ends is cut off within its bounds
        ProbeCase{"AnEndlessAnswerKeepsBbs", {{200, "\x1b[1;" + std::string(100000, '8')}}, false, 1500}),
    [](const ::testing::TestParamInfo<ProbeCase>& param) { return std::string(param.param.name); });

// What is left of an answer that was not taken does not reach the door as keys.
TEST_F(WrapProbe, TheRestOfABadAnswerIsThrownAway) {
  host.line().ArriveAt(200 * kUsPerMs, "junk junk");
  StartRemote("auto");
  EXPECT_FALSE(machine::ComCharReady(*machine));
}

TEST_F(WrapProbe, VtNeedsNoProbe) {
  StartRemote("vt");
  EXPECT_TRUE(door->late_wrap.active);
  EXPECT_EQ(host.line().SentText(), "");
}

TEST_F(WrapProbe, ACallerWithoutAnsiIsNotProbed) {
  StartRemote("auto", {{20, "NG"}});
  EXPECT_FALSE(door->late_wrap.active);
  EXPECT_EQ(host.line().SentText(), "");
}

TEST_F(WrapProbe, ALocalSessionIsNotProbed) {
  StartRemote("auto", {{1, "COM0:"}});
  EXPECT_FALSE(door->late_wrap.active);
  EXPECT_TRUE(host.OpenedPorts().empty());
}

}  // namespace
