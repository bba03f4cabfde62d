// The sysop's drop to DOS (Alt+D): the caller is told and waits while the sysop works in the
// command shell; afterwards the sysop's screen is put back, the caller's re-sent, and the
// prompt that was waiting goes on.
#pragma once

#include <string_view>

#include "door/door.h"

namespace door {

inline constexpr std::string_view kDroppedToDosMessage = "Your sysop has dropped to DOS.....";
inline constexpr std::string_view kTypeExitMessage = "Type EXIT to return to the door.....";

// Saves the whole screen, tells the caller (yellow, after an empty line), shows the sysop
// "Type EXIT to return to the door....." on a cleared output window, hands the run time's
// interrupt vectors back and runs the sysop's shell with an empty command line,
// then takes the vectors again. The shell is the one WALLNOTE_SHELL names; with none named,
// or no sysop's terminal to run it on, nothing happens at all. A shell that cannot start is
// passed over without a message. The current drive and directory are then made
// what they were; when the directory is gone the program ends with the run-time error of
// the failed change. Last, the sysop's screen is restored, both screens are cleared, rows
// 1-23 are re-sent (row 23 without its last two columns) and the cursor and colour are put
// back. No watchdog runs while the shell does; the caller's bytes wait in the line and the
// receive ring for the next waits.
void DropToDos(Door& door);

}  // namespace door
