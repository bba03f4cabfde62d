// The host's clocks: a monotonic clock for delays and waits, and the local time of day,
// which is the wall clock read once at start-up and carried on by the monotonic clock.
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
  // The local zone's offset from UTC at this moment, in seconds.
  virtual std::int64_t UtcOffsetS() { return 0; }
};

// CLOCK_MONOTONIC, and CLOCK_REALTIME with the offset of the zone that TZ names.
class SystemClockReadings : public ClockReadings {
 public:
  std::int64_t MonotonicUs() override;
  std::int64_t LocalWallClockUs() override;
  std::int64_t UtcOffsetS() override;
};

// The door's time for one run. The local time is the wall clock's reading taken when the
// clock is made, moved on by the monotonic clock since then: a daylight-saving change or a
// step of the system clock during the run moves neither the time of day nor the minutes
// the caller has used. Midnight still comes as the time passes it (the time of day is the
// local time modulo one day), and the date with it.
class RunClock {
 public:
  // Takes the start readings now; `readings` must outlive the clock.
  explicit RunClock(ClockReadings& readings);

  std::int64_t MonotonicUs() { return readings_.MonotonicUs(); }
  // Microseconds since 1970-01-01 00:00 local time, as the run sees it.
  std::int64_t LocalTimeUs();
  // The zone's offset from UTC when the clock was made, kept for the run like the local time.
  std::int64_t UtcOffsetS() const { return utc_offset_s_; }

 private:
  ClockReadings& readings_;
  std::int64_t monotonic_at_start_us_;
  std::int64_t local_at_start_us_;
  std::int64_t utc_offset_s_;
};

}  // namespace host
