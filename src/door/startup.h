// Door start-up: the command line, lines 1-5 of the configuration file, the local logon or
// the BBS's drop file, the serial port, the start time and the local screen. A local session
// (a local logon, or a drop file with no caller on a line) without anyone at the local
// keyboard ends at once with kNoTerminalExitCode and kNoTerminalLine on standard error.
#pragma once

#include <string>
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

// The drop file that line 1's BBS type (any letter case) reads, "DOOR.SYS" for GAP; empty
// for a word that is no BBS type. And the BBS types, in the order they are tried.
std::string_view DropFileOfBbsType(std::string_view keyword);
std::string BbsTypeKeywords();

void DoorStartup(Door& door);
void ReadDoorConfig(Door& door);
void LocalLogon(Door& door);

}  // namespace door
