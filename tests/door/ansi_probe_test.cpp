// The ANSI probe against scripted terminals: one that stays silent, one that answers with a
// cursor-position report and one that sends a letter first, at 1200 and 2400 bits per second;
// type-ahead thrown away, the drain, a lost carrier, and a local session.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/ansi_probe.h"
#include "door/drop_test_support.h"
#include "door/startup.h"
#include "harness/door_test.h"
#include "machine/com_port.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr double kUsPerTick = 1e6 * 65536.0 / 1193180.0;
constexpr int kSpeedLine = 2;  // DOOR.SYS: the caller's speed

class AnsiProbe : public testing_support::DoorTest {
 protected:
  AnsiProbe() { host.AttachLine(true); }

  void StartRemoteAt(const std::string& bps) {
    folder.Write("door.cfg", DosLines({"GAP", "bbs", "Test BBS", "unused", "0"}));
    folder.Write("bbs/DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), {{kSpeedLine, bps}}), LineEnds::kCrLf));
    Start({"door.cfg"});
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); })) << pc->runtime.ErrorLine();
    sent_before_ = host.line().SentText().size();
  }
  std::string Sent() const { return const_cast<host::FakeHost&>(host).line().SentText().substr(sent_before_); }
  // Whole timer ticks of virtual time since `from_us`.
  double TicksSince(std::int64_t from_us) const { return static_cast<double>(host.ElapsedUs() - from_us) / kUsPerTick; }

  std::size_t sent_before_ = 0;
};

struct ProbeCase {
  const char* name;
  std::string bps;
  std::string answer;       // what the terminal sends, 100 ms after the probe
  bool ansi;                // the probe's verdict
  double ticks;             // how long the probe took, in ticks (about)
  std::string left_in_ring; // what the next reads find
};
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class AnsiProbeCases : public AnsiProbe, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(AnsiProbeCases, AnswersAndTimings) {
  const ProbeCase& c = GetParam();
  StartRemoteAt(c.bps);
  host.line().ArriveAt(host.ElapsedUs() - 1, "typed ahead");
  pc->Delay(10);
  const std::int64_t start_us = host.ElapsedUs();
  if (!c.answer.empty()) host.line().ArriveAt(start_us + kUsPerSecond / 10, c.answer);
  EXPECT_EQ(door::DetectAnsi(*door), c.ansi);
  EXPECT_NEAR(TicksSince(start_us), c.ticks, 1.5);
  EXPECT_EQ(Sent(), std::string(door::kAnsiProbe));
  std::string left;
  while (machine::ComCharReady(*machine)) left.push_back(static_cast<char>(machine::ComReadByte(*machine)));
  EXPECT_EQ(left, c.left_in_ring);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, AnsiProbeCases,
    ::testing::Values(
        ProbeCase{"SilentAt1200", "1200", "", false, 108, ""},
        ProbeCase{"SilentAt2400", "2400", "", false, 54, ""},
        // the answer's last byte comes about 2 ticks in; the drain ends 18 ticks after it
        ProbeCase{"AnsweringAt1200", "1200", "\x1b[12;40R", true, 2 + 18, ""},
        ProbeCase{"AnsweringAt2400", "2400", "\x1b[1;1R", true, 2 + 18, ""},
        // the letter is taken as the verdict; the rest of what the terminal sent stays
        ProbeCase{"LetterFirstAt1200", "1200", "x[6n", false, 2, "[6n"},
        ProbeCase{"LetterFirstAt2400", "2400", "hello", false, 2, "ello"}),
    [](const ::testing::TestParamInfo<ProbeCase>& param) { return std::string(param.param.name); });

// The drain goes on while bytes keep coming, and ends one second after the last.
TEST_F(AnsiProbe, TheDrainEndsASecondAfterTheLastByte) {
  StartRemoteAt("2400");
  const std::int64_t start_us = host.ElapsedUs();
  host.line().ArriveAt(start_us + kUsPerSecond / 10, "\x1b[");
  host.line().ArriveAt(start_us + 2 * kUsPerSecond / 2, "24;");
  host.line().ArriveAt(start_us + 3 * kUsPerSecond / 2, "80R");
  EXPECT_TRUE(door::DetectAnsi(*door));
  EXPECT_NEAR(TicksSince(start_us + 3 * kUsPerSecond / 2), 18, 1.5);
  EXPECT_FALSE(machine::ComCharReady(*machine));
}

// A caller who hangs up while the probe waits ends the program at once, without a message.
TEST_F(AnsiProbe, LostCarrierEndsTheProgram) {
  StartRemoteAt("2400");
  const std::int64_t hang_up_us = host.ElapsedUs() + kUsPerSecond;
  host.line().CarrierAt(hang_up_us, false);
  EXPECT_EQ(RunToEnd([&] { door::DetectAnsi(*door); }), 0);
  EXPECT_LT(TicksSince(hang_up_us), 2);
  EXPECT_EQ(ScreenText(1, 23).find("Carrier"), std::string::npos);
}

// A local session is ANSI at once and nothing is written anywhere.
TEST_F(AnsiProbe, LocalSessionIsAnsiWithoutAProbe) {
  const std::string before = ScreenText();
  const std::int64_t start_us = host.ElapsedUs();
  EXPECT_TRUE(door::DetectAnsi(*door));
  EXPECT_EQ(ScreenText(), before);
  EXPECT_EQ(host.ElapsedUs(), start_us);
}

}  // namespace
