// The run's clock on readings given by the test: the time of day moves with the monotonic
// clock from the reading taken at the start, whatever the wall clock does meanwhile.
#include "host/system/linux_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "host/fake_host.h"

namespace {

using host::LocalDateTime;

constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr std::int64_t kUsPerDay = 86'400 * kUsPerSecond;

// Readings that the test sets; the wall clock's reads are counted.
class GivenReadings : public host::ClockReadings {
 public:
  std::int64_t MonotonicUs() override { return monotonic_us; }
  std::int64_t LocalWallClockUs() override {
    ++wall_clock_reads;
    return wall_clock_us;
  }
  std::int64_t monotonic_us = 0;
  std::int64_t wall_clock_us = 0;
  int wall_clock_reads = 0;
};

std::int64_t Local(int year, int month, int day, int hour, int minute, int second) {
  return host::LocalTimeUsFromDate(LocalDateTime{year, month, day, hour, minute, second});
}

struct ClockCase {
  std::string name;
  std::int64_t wall_at_start_us;
  std::int64_t elapsed_us;     // on the monotonic clock
  std::int64_t wall_later_us;  // what the wall clock says by then
  std::int64_t expected_us;    // the run's local time by then
};

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

class RunClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(RunClockTest, MovesWithTheMonotonicClock) {
  const ClockCase& c = GetParam();
  GivenReadings readings;
  readings.monotonic_us = 5'000 * kUsPerSecond;  // the monotonic clock's zero is not the boot's
  readings.wall_clock_us = c.wall_at_start_us;
  host::RunClock clock(readings);
  EXPECT_EQ(clock.LocalTimeUs(), c.wall_at_start_us);

  readings.monotonic_us += c.elapsed_us;
  readings.wall_clock_us = c.wall_later_us;
  EXPECT_EQ(clock.LocalTimeUs(), c.expected_us);
  EXPECT_EQ(clock.MonotonicUs(), readings.monotonic_us);
  EXPECT_EQ(readings.wall_clock_reads, 1) << "the wall clock is read at the start only";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RunClockTest,
    ::testing::Values(
        ClockCase{"NoChange", Local(2026, 6, 1, 10, 0, 0), 90 * kUsPerSecond, Local(2026, 6, 1, 10, 1, 30),
                  Local(2026, 6, 1, 10, 1, 30)},
        // 03:00 summer time becomes 02:00 winter time
        ClockCase{"SummerTimeEnds", Local(2026, 10, 25, 2, 59, 40), 40 * kUsPerSecond,
                  Local(2026, 10, 25, 2, 0, 20), Local(2026, 10, 25, 3, 0, 20)},
        // 02:00 winter time becomes 03:00 summer time
        ClockCase{"SummerTimeBegins", Local(2026, 3, 29, 1, 59, 50), 20 * kUsPerSecond,
                  Local(2026, 3, 29, 3, 0, 10), Local(2026, 3, 29, 2, 0, 10)},
        ClockCase{"ClockStepsBack", Local(2026, 6, 1, 10, 0, 0), 30 * kUsPerSecond, Local(2026, 6, 1, 9, 55, 30),
                  Local(2026, 6, 1, 10, 0, 30)},
        ClockCase{"ClockStepsForward", Local(2026, 6, 1, 10, 0, 0), 30 * kUsPerSecond,
                  Local(2026, 6, 1, 11, 0, 30), Local(2026, 6, 1, 10, 0, 30)},
        ClockCase{"Midnight", Local(2026, 12, 31, 23, 59, 50), 20 * kUsPerSecond, Local(2027, 1, 1, 0, 0, 10),
                  Local(2027, 1, 1, 0, 0, 10)},
        ClockCase{"MidnightAfterAStepBack", Local(2026, 12, 31, 23, 59, 50), 20 * kUsPerSecond,
                  Local(2026, 12, 31, 23, 0, 10), Local(2027, 1, 1, 0, 0, 10)}),
    [](const ::testing::TestParamInfo<ClockCase>& param) { return param.param.name; });

TEST(RunClockTest, TheTimeOfDayRollsOverAtMidnight) {
  GivenReadings readings;
  readings.wall_clock_us = Local(2026, 12, 31, 23, 59, 59);
  host::RunClock clock(readings);
  const std::int64_t day_before = clock.LocalTimeUs() / kUsPerDay;
  readings.monotonic_us += 2 * kUsPerSecond;
  EXPECT_EQ(clock.LocalTimeUs() % kUsPerDay, 1 * kUsPerSecond);
  EXPECT_EQ(clock.LocalTimeUs() / kUsPerDay, day_before + 1);
}

// The system's readings: the local wall clock is the realtime clock plus the zone's offset.
TEST(SystemClockReadingsTest, TheLocalWallClockIsTheRealtimeClockPlusTheOffset) {
  host::SystemClockReadings readings;
  const auto realtime_s = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);  // not time(), which may lag behind by a tick
    return static_cast<std::int64_t>(now.tv_sec);
  };
  const std::int64_t before_s = realtime_s();
  const std::int64_t local_s = readings.LocalWallClockUs() / kUsPerSecond;
  const std::int64_t after_s = realtime_s();
  const time_t now = static_cast<time_t>(before_s);
  tm local{};
  localtime_r(&now, &local);
  EXPECT_GE(local_s, before_s + local.tm_gmtoff);
  EXPECT_LE(local_s, after_s + local.tm_gmtoff);
  const std::int64_t first_us = readings.MonotonicUs();
  EXPECT_GE(readings.MonotonicUs(), first_us);
}

}  // namespace
