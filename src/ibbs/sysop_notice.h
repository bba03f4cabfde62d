// The InterBBS set-up errors that the sysop must mend: three lines on both screens (the
// caller's and the sysop's), a pause to read them, and the end of the program with exit code 1.
#pragma once

#include <string_view>

#include "door/door.h"

namespace ibbs {

inline constexpr int kSetupErrorPause_ms = 3000;
inline constexpr int kSetupErrorExitCode = 1;

// Whether the message is left on the screen to be read: the import command, which the mail
// program runs with nobody watching, ends at once.
enum class SetupErrorPause { kPause, kNone };

// An empty line, the message and another empty line with DoorWriteLine, then 3000 ms (unless
// kNone) and exit code 1. The message is also the run's notice, so that a run without a
// terminal (the import command) tells it on standard error.
[[noreturn]] void TellSysopAndEnd(door::Door& door, std::string_view message,
                                  SetupErrorPause pause = SetupErrorPause::kPause);

}  // namespace ibbs
