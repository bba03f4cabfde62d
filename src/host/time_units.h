// The units of time that the door's clocks and records count in, named once for every layer.
#pragma once

#include <cstdint>

namespace host {

inline constexpr std::int32_t kSecondsPerMinute = 60;
inline constexpr std::int32_t kSecondsPerHour = 60 * kSecondsPerMinute;
inline constexpr std::int32_t kSecondsPerDay = 24 * kSecondsPerHour;

}  // namespace host
