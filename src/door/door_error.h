// Door-layer errors: two bells and the message on the local console only, then the end of
// the program with exit code 0.
#pragma once

#include <string_view>

#include "door/door.h"

namespace door {

inline constexpr char kMessageMark = '\xFE';  // the square that starts every door message

[[noreturn]] void DoorError(Door& door, std::string_view message);

}  // namespace door
