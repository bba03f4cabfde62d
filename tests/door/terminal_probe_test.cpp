// The start-up questions with the default settings: both asked in one round trip, each
// answer taken or its fallback kept, against scripted terminals (xterm, PuTTY in CP437, a BBS
// terminal), silence, a report that comes twice, late or malformed; and the caller's line
// carried as UTF-8 once the terminal answered so.
#include "door/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "harness/door_test.h"
#include "machine/com_port.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

constexpr std::int64_t kUsPerMs = 1000;
const std::string kBothQuestions = std::string(door::kWrapQuestion) + std::string(door::kCharsetQuestion);

struct AnswerCase {
  const char* name;
  std::vector<std::pair<std::int64_t, std::string>> arrivals;  // at ms after the start
  bool late_wrap;
  bool utf8;
  std::int64_t ends_after_ms;
  std::int64_t ends_before_ms;
  std::string speed = "38400";
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class TerminalQuestions : public testing_support::DoorTest, public ::testing::WithParamInterface<AnswerCase> {
 protected:
  // Starts a remote caller with the given settings on top of the defaults (none given).
  void StartRemote(const std::map<std::string, std::string>& environment = {},
                   const std::vector<LineChange>& changes = {}) {
    host.AttachLine(true);
    settings.environment = environment;
    folder.Write("door.cfg", DosLines({"GAP", "bbs", "Test BBS", "unused", "0"}));
    folder.Write("bbs/DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), changes), LineEnds::kCrLf));
    Start({"door.cfg"});
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); })) << pc->runtime.ErrorLine();
  }
};

TEST_P(TerminalQuestions, TakeEachAnswerOrItsFallback) {
  const AnswerCase& c = GetParam();
  for (const auto& [at_ms, bytes] : c.arrivals) host.line().ArriveAt(at_ms * kUsPerMs, bytes);
  StartRemote({}, {{2, c.speed}});
  EXPECT_EQ(door->late_wrap.active, c.late_wrap);
  EXPECT_EQ(door->caller_keys.utf8, c.utf8);
  EXPECT_EQ(host.line().SentText(), kBothQuestions) << "both questions at once, to the caller only";
  EXPECT_GE(host.ElapsedUs(), c.ends_after_ms * kUsPerMs);
  EXPECT_LT(host.ElapsedUs(), c.ends_before_ms * kUsPerMs);
  EXPECT_EQ(ScreenText(1, 23).find_first_not_of('\n'), std::string::npos) << "the local screen is not touched";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TerminalQuestions,
    ::testing::Values(
        AnswerCase{"Xterm", {{100, "\x1b[1;80R\x1b[2;2R"}}, true, true, 100, 300},
        AnswerCase{"PuttyInCp437", {{100, "\x1b[1;80R\x1b[2;3R"}}, true, false, 100, 300},
        AnswerCase{"BbsTerminal", {{100, "\x1b[2;1R\x1b[2;3R"}}, false, false, 100, 300},
        AnswerCase{"AnswersInPieces", {{100, "\x1b[1;8"}, {500, "0R\x1b["}, {900, "2;2R"}}, true, true, 900, 1100},
        // a terminal that never answers costs the answer wait once, for both questions
        AnswerCase{"Silence", {}, false, false, 2900, 3200},
        AnswerCase{"SilenceAt1200Bps", {}, false, false, 5900, 6200, "1200"},
        AnswerCase{"TheSecondNeverComes", {{100, "\x1b[1;80R"}}, true, false, 1000, 1300},
        AnswerCase{"TooLate", {{3500, "\x1b[1;80R\x1b[2;2R"}}, false, false, 2900, 3200},
        AnswerCase{"Malformed", {{100, "\x1b[1;80X"}}, false, false, 100, 2300},
        AnswerCase{"TheSecondMalformed", {{100, "\x1b[1;80R\x1b[2;R"}}, true, false, 100, 1300},
        AnswerCase{"NotANumber", {{100, "\x1b[1;80R\x1b[2;99999R"}}, true, false, 100, 1300},
        AnswerCase{"TypedAheadIsThrownAway", {{0, "\x1b[2;1R\x1b[2;3R"}, {100, "\x1b[1;80R\x1b[2;2R"}}, true, true,
                   100, 300}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

// A report that comes twice or late is left to the keys, which drop it whole.
TEST_F(TerminalQuestions, AReportLeftOverIsDroppedAsAKey) {
  host.line().ArriveAt(100 * kUsPerMs, "\x1b[1;80R\x1b[2;2R\x1b[2;2R");
  host.line().ArriveAt(5000 * kUsPerMs, "\x1b[2;3Rk");
  StartRemote();
  EXPECT_TRUE(door->caller_keys.utf8);
  EXPECT_EQ(door::DoorGetKey(*door), 'k');
}

// An explicit setting wins, and its question is not asked.
TEST_F(TerminalQuestions, AnExplicitSettingIsNotAsked) {
  host.line().ArriveAt(100 * kUsPerMs, "\x1b[2;2R");
  StartRemote({{"WALLNOTE_WRAP", "vt"}});
  EXPECT_TRUE(door->late_wrap.active);
  EXPECT_TRUE(door->caller_keys.utf8);
  EXPECT_EQ(host.line().SentText(), std::string(door::kCharsetQuestion));
}

TEST_F(TerminalQuestions, BothExplicitAskNothing) {
  StartRemote({{"WALLNOTE_WRAP", "bbs"}, {"WALLNOTE_CHARSET", "utf8"}});
  EXPECT_FALSE(door->late_wrap.active);
  EXPECT_FALSE(door->caller_keys.utf8) << "the host's line carries an explicit utf8";
  EXPECT_EQ(host.line().SentText(), "");
  EXPECT_LT(host.ElapsedUs(), 100 * kUsPerMs);
}

// Only a caller whose drop file says ANSI is asked.
TEST_F(TerminalQuestions, ACallerWithoutAnsiIsNotAsked) {
  StartRemote({}, {{20, "NG"}});
  EXPECT_EQ(host.line().SentText(), "");
  EXPECT_LT(host.ElapsedUs(), 100 * kUsPerMs);
}

// Once the terminal answered UTF-8, the door sends its code page 437 as UTF-8 and reads the
// caller's UTF-8 back into code page 437; the local screen keeps code page 437.
TEST_F(TerminalQuestions, AUtf8AnswerCarriesTheLineAsUtf8) {
  host.line().ArriveAt(100 * kUsPerMs, "\x1b[2;1R\x1b[2;2R");  // wraps at once: the door's own stream
  StartRemote();
  ASSERT_TRUE(door->caller_keys.utf8);
  const std::size_t sent_before = host.line().SentText().size();
  door::DoorWrite(*door, "\xC9\xCD\xBB");
  EXPECT_EQ(host.line().SentText().substr(sent_before), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
  EXPECT_EQ(CharacterAt(1, 1), 0xC9);
  host.line().ArriveAt(host.ElapsedUs() + kUsPerMs, "\xC3\xA9\xE2\x96\x88");
  EXPECT_EQ(door::DoorGetKey(*door), 0x82);
  EXPECT_EQ(door::DoorGetKey(*door), 0xDB);
}

}  // namespace
