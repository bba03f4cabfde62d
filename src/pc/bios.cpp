#include "pc/bios.h"

namespace pc {

std::uint32_t TicksAtTimeOfDay(std::int64_t us_since_midnight) {
  // ticks = us * 1193180 / (65536 * 1e6), without overflow for a whole day
  const std::int64_t ticks = (us_since_midnight / 1000) * kTimerHz / (kCountsPerTick * 1000);
  return ticks >= kTicksPerDay ? kTicksPerDay - 1 : static_cast<std::uint32_t>(ticks);
}

std::int64_t TimeOfDayAtTick(std::uint32_t ticks) {
  // the smallest millisecond m with m * kTimerHz / (kCountsPerTick * 1000) >= ticks
  const std::int64_t numerator = static_cast<std::int64_t>(ticks) * kCountsPerTick * 1000;
  const std::int64_t ms = (numerator + kTimerHz - 1) / kTimerHz;
  return ms * 1000;
}

}  // namespace pc
