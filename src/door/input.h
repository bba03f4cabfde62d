// Key and line input with the session watchdogs (carrier, inactivity, time left), and the
// session clock.
#pragma once

#include <cstdint>

#include "door/door.h"

namespace door {

// Waits for one key from the caller or the sysop; the door's one waiting point.
std::uint8_t DoorGetKey(Door& door);
// Reads an edited line of at most max_length characters (80 when max_length <= 0).
void DoorReadLine(Door& door, ShortString& line, std::int16_t max_length);
// Whole minutes since the door started.
std::int16_t MinutesUsed(Door& door);
// TimeAllowed minus MinutesUsed; may be zero or negative.
std::int16_t TimeLeft(Door& door);

// Seconds from `earlier_s` to `now_s`, both seconds since midnight; a negative difference
// has crossed midnight once.
std::int32_t SecondsSince(std::int32_t now_s, std::int32_t earlier_s);

}  // namespace door
