#include "host/system/linux_clock.h"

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
  return Microseconds(now) + static_cast<std::int64_t>(local.tm_gmtoff) * kUsPerSecond;
}

std::int64_t SystemClockReadings::UtcOffsetS() {
  tzset();
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return static_cast<std::int64_t>(local.tm_gmtoff);
}

RunClock::RunClock(ClockReadings& readings)
    : readings_(readings),
      monotonic_at_start_us_(readings.MonotonicUs()),
      local_at_start_us_(readings.LocalWallClockUs()),
      utc_offset_s_(readings.UtcOffsetS()) {}

std::int64_t RunClock::LocalTimeUs() {
  return local_at_start_us_ + (readings_.MonotonicUs() - monotonic_at_start_us_);
}

}  // namespace host
