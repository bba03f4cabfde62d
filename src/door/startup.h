// Door start-up: the command line, lines 1-5 of the configuration file, the local logon or
// the BBS's drop file, the serial port, the start time and the local screen. A local session
// (a local logon, or a drop file with no caller on a line) without anyone at the local
// keyboard ends at once with kNoTerminalExitCode and kNoTerminalLine on standard error.
#pragma once

#include <string_view>

#include "door/door.h"

namespace door {

// The environment setting that, when not empty, stands for line 2 of the configuration (the
// drop file's folder), so that every node can run from one configuration file.
inline constexpr const char* kDropDirSetting = "WALLNOTE_DROP_DIR";

// The exit code of a local session that has no sysop to serve (sysexits' EX_NOINPUT).
inline constexpr int kNoTerminalExitCode = 66;
inline constexpr std::string_view kNoTerminalLine =
    "a local session needs the sysop's terminal, and the door has none (standard input and output are "
    "not a terminal, and no sysop's console listens on WALLNOTE_CONSOLE)";

void DoorStartup(Door& door);
void ReadDoorConfig(Door& door);
void LocalLogon(Door& door);

}  // namespace door
