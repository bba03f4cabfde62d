/*
 * Reads the system's monotonic and realtime clocks as whole microseconds, shifting the latter to
 * local time.
 */
#include "host/linux_clock.h"

#include <ctime>

namespace host {

namespace {

constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr std::int64_t kNsPerUs = 1'000;

std::int64_t Microseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kUsPerSecond + time.tv_nsec / kNsPerUs;
}

}  // namespace

std::int64_t SystemClockReadings::MonotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Microseconds(now);
}

std::int64_t SystemClockReadings::LocalWallClockUs() {
  tzset();  // the zone as TZ names it now
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm_gmtoff is in seconds east of UTC: one hour ahead is 3600, which adds 3,600,000,000
  // microseconds.
  return Microseconds(now) + static_cast<std::int64_t>(local.tm_gmtoff) * kUsPerSecond;
}

}  // namespace host
