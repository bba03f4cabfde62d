// The sysop's commands on the wall, words of the program after the configuration file:
//   --list [IBBS]                    the wall as it stands, oldest first, numbered
//   --remove N [N ...] [IBBS]        those posts taken off the wall, every other kept as it is
//   --export FORMAT [PATH] [IBBS]    the wall as json, html, html-fragment, atom or ans, to PATH or
//                                    standard output
// Each reads the configuration and the wall's mode as a session does, needs no drop file,
// caller or terminal, and refuses (exit code 1, a plain reason) what it cannot do safely
// before anything changes: a number not on the wall, a wall whose records do not fit the mode.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "host/host.h"
#include "pc/pc.h"
#include "wall/wall.h"

namespace wall {

// A command that is refused, as a configuration file that cannot be opened.
inline constexpr int kRefusedExitCode = 1;

// True when a word after the configuration file is one of the commands.
bool IsWallCommand(const std::vector<std::string>& arguments);

// Ends the program with exit code kRefusedExitCode and the reason in the notice.
[[noreturn]] void RefuseCommand(door::Door& door, const std::string& reason);

// Runs the command of the command line; what it prints goes to `output`. Ends the program:
// exit code 0 when done, kRefusedExitCode when refused (the reason in the notice), a
// run-time error's code otherwise.
void WallCommandSequence(Wall& wall, std::string& output);

// The run of the command of the command line, when IsWallCommand says it holds one. What
// the command prints is handed back in `output`. Exit code 0 when done, 1 when the
// configuration file cannot be opened or the command is refused (the reason in the notice,
// nothing changed), a run-time error's code otherwise.
int RunWallCommand(host::Host& host, pc::PcSettings settings, std::string* output, std::string* error_line = nullptr,
                   std::string* notice = nullptr);

}  // namespace wall
