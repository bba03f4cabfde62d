// The test host every in-process test runs on: its virtual clock moves only when the program
// reads it or waits, a wait ends at the next scripted event, and a stuck run meets the time
// limit instead of hanging.
#include "host/fake_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr std::int64_t kFarDeadline_us = 3600 * kUsPerSecond;
constexpr int kSigterm = 15;

struct DateCase {
  const char* name;
  host::LocalDateTime when;
  std::int64_t seconds_since_1970;
};

class LocalTimeFromDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(LocalTimeFromDate, CountsTheCivilCalendar) {
  EXPECT_EQ(host::LocalTimeUsFromDate(GetParam().when), GetParam().seconds_since_1970 * kUsPerSecond);
}

INSTANTIATE_TEST_SUITE_P(Dates, LocalTimeFromDate,
                         ::testing::Values(DateCase{"Epoch", {1970, 1, 1, 0, 0, 0}, 0},
                                           DateCase{"DefaultStart", {2026, 12, 22, 10, 0, 0}, 1797933600},
                                           DateCase{"LeapDayLastSecond", {2024, 2, 29, 23, 59, 59}, 1709251199},
                                           DateCase{"CenturyLeapYear", {2000, 3, 1, 0, 0, 0}, 951868800}),
                         [](const ::testing::TestParamInfo<DateCase>& param) { return std::string(param.param.name); });

// A key typed with a delay is there exactly when it is due: a wait for input ends then, not
// at the deadline, and the next key's delay counts from the moment the first was taken.
TEST(FakeHost, AWaitEndsWhenTheNextScriptedKeyIsDue) {
  host::FakeHost host;
  host.SetReadStepUs(0);
  host.Type("a", 250);
  host.Type("b", 100);
  host::KeyCode key;
  EXPECT_FALSE(host.PollKey(key));
  host.WaitForInput(kFarDeadline_us);
  EXPECT_EQ(host.ElapsedUs(), 250 * kUsPerMs);
  ASSERT_TRUE(host.PollKey(key));
  EXPECT_EQ(key.ascii, 'a');
  EXPECT_FALSE(host.PollKey(key));
  host.WaitForInput(kFarDeadline_us);
  EXPECT_EQ(host.ElapsedUs(), 350 * kUsPerMs);
  ASSERT_TRUE(host.PollKey(key));
  EXPECT_EQ(key.ascii, 'b');
  EXPECT_FALSE(host.KeysLeft());
}

TEST(FakeHost, WithoutATerminalNoKeyArrivesAndTheWaitRunsToItsDeadline) {
  host::FakeHost host;
  host.SetReadStepUs(0);
  host.SetHasTerminal(false);
  host.Type("a");
  host.WaitForInput(2 * kUsPerSecond);
  EXPECT_EQ(host.ElapsedUs(), 2 * kUsPerSecond);
  host::KeyCode key;
  EXPECT_FALSE(host.PollKey(key));
}

// Every clock read moves time on a little, so a loop that polls without waiting advances.
TEST(FakeHost, EachClockReadStepsTheClock) {
  host::FakeHost host;
  host.SetReadStepUs(20);
  const std::int64_t first = host.MonotonicUs();
  const std::int64_t second = host.MonotonicUs();
  EXPECT_EQ(second - first, 20);
  const std::int64_t local_us = host.LocalTimeUs();
  EXPECT_EQ(host.ElapsedUs(), 60);
  EXPECT_EQ(local_us - host::LocalTimeUsFromDate(host::LocalDateTime{}), host.ElapsedUs());
}

TEST(FakeHost, ARunPastTheTimeLimitFailsInsteadOfHanging) {
  host::FakeHost host;
  host.SetTimeLimitUs(10 * kUsPerSecond);
  host.WaitForInput(9 * kUsPerSecond);
  EXPECT_THROW(host.WaitForInput(11 * kUsPerSecond), host::VirtualTimeLimit);
}

// The caller's bytes arrive at their times and in their order; a wait wakes for them and for
// a carrier switch.
TEST(FakeHost, TheScriptedLineDeliversBytesAndSwitchesAtTheirTimes) {
  host::FakeHost host;
  host.SetReadStepUs(0);
  host.AttachLine(true);
  host::ScriptedLine& line = host.line();
  line.ArriveAt(2 * kUsPerSecond, "yz");
  line.ArriveAt(1 * kUsPerSecond, "x");
  line.CarrierAt(3 * kUsPerSecond, false);
  std::uint8_t buffer[8] = {};
  EXPECT_EQ(line.Receive(buffer, sizeof buffer), 0u);

  host.WaitForInput(kFarDeadline_us);
  EXPECT_EQ(host.ElapsedUs(), 1 * kUsPerSecond);
  ASSERT_EQ(line.Receive(buffer, sizeof buffer), 1u);
  EXPECT_EQ(buffer[0], 'x');

  host.WaitForInput(kFarDeadline_us);
  EXPECT_EQ(host.ElapsedUs(), 2 * kUsPerSecond);
  ASSERT_EQ(line.Receive(buffer, 1), 1u);  // at most what fits
  EXPECT_EQ(buffer[0], 'y');
  // a byte already waiting ends a wait at once
  host.WaitForInput(kFarDeadline_us);
  EXPECT_EQ(host.ElapsedUs(), 2 * kUsPerSecond);
  ASSERT_EQ(line.Receive(buffer, sizeof buffer), 1u);
  EXPECT_EQ(buffer[0], 'z');

  EXPECT_TRUE(line.Carrier());
  host.WaitForInput(kFarDeadline_us);
  EXPECT_EQ(host.ElapsedUs(), 3 * kUsPerSecond);
  EXPECT_FALSE(line.Carrier());
}

TEST(FakeHost, TheLineRecordsEachSentByteWithItsTime) {
  host::FakeHost host;
  host.SetReadStepUs(0);
  const std::uint8_t first[] = {'o', 'k'};
  host.line().Send(first, sizeof first);
  host.WaitForInput(5 * kUsPerMs);
  const std::uint8_t second[] = {'!'};
  host.line().Send(second, sizeof second);
  EXPECT_EQ(host.line().SentText(), "ok!");
  ASSERT_EQ(host.line().Sent().size(), 3u);
  EXPECT_EQ(host.line().Sent()[1].at_us, 0);
  EXPECT_EQ(host.line().Sent()[2].at_us, 5 * kUsPerMs);
}

// A signal is taken once, from its time on, and a wait wakes for it.
TEST(FakeHost, ASignalWakesTheWaitAndIsTakenOnce) {
  host::FakeHost host;
  host.SetReadStepUs(0);
  host.SignalAt(4 * kUsPerSecond, kSigterm);
  EXPECT_EQ(host.TakeSignal(), 0);
  host.WaitForInput(kFarDeadline_us);
  EXPECT_EQ(host.ElapsedUs(), 4 * kUsPerSecond);
  EXPECT_EQ(host.TakeSignal(), kSigterm);
  EXPECT_EQ(host.TakeSignal(), 0);
}

}  // namespace
