// The host's clocks: a monotonic clock for delays and waits, and the local wall clock.
#pragma once

#include <cstdint>

namespace host {

// Where the clocks' readings come from: the system (SystemClockReadings) or a test.
class ClockReadings {
 public:
  virtual ~ClockReadings() = default;
  // Microseconds on a clock that never jumps.
  virtual std::int64_t MonotonicUs() = 0;
  // The wall clock now, in the local zone: microseconds since 1970-01-01 00:00 local time,
  // that is the realtime clock plus the zone's offset at this moment.
  virtual std::int64_t LocalWallClockUs() = 0;
};

// CLOCK_MONOTONIC, and CLOCK_REALTIME with the offset of the zone that TZ names.
class SystemClockReadings : public ClockReadings {
 public:
  std::int64_t MonotonicUs() override;
  std::int64_t LocalWallClockUs() override;
};

}  // namespace host
