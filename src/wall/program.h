// The program entry: one whole run of Wallnote on a host, from fresh state.
#pragma once

#include <string>

#include "host/host.h"
#include "pc/pc.h"

namespace wall {

// The application's display name and version, shown on the status line.
inline constexpr const char* kDoorName = "Wallnote v3.4";

// Runs the program with the command line and environment of `settings` and returns its exit
// code. Every end passes through the one end path (pc::RunToEnd): the end-of-program
// procedures run once and the last screen is presented. The run-time error line (if any) is
// handed back, with the message the door ended with on the local screen (code page 437
// text, if any).
int RunWallnote(host::Host& host, pc::PcSettings settings, std::string* error_line = nullptr,
                std::string* notice = nullptr);

// The import command (`wallnote CONFIG --import`, the word already taken off the command
// line): the inbound packets into the wall, for the mail program to run after it received
// files. Reads the configuration and NODE.DAT as an InterBBS session does and needs no drop
// file, caller or terminal. Exit code 0 when done (nothing to import included), 1 when the
// configuration file or NODE.DAT cannot be used (told in the notice), a run-time error's
// code otherwise.
int RunImport(host::Host& host, pc::PcSettings settings, std::string* error_line = nullptr,
              std::string* notice = nullptr);

// The sysop's commands on the wall (`--list`, `--remove`, `--export`; wall/moderation.h),
// when IsWallCommand says the command line holds one. What the command prints is handed
// back in `output`. Exit code 0 when done, 1 when the configuration file cannot be opened or
// the command is refused (the reason in the notice, nothing changed), a run-time error's
// code otherwise.
int RunWallCommand(host::Host& host, pc::PcSettings settings, std::string* output, std::string* error_line = nullptr,
                   std::string* notice = nullptr);

// The sysop's status of the network (`--status`; wall/network_status.h), when
// IsStatusCommand says the command line holds it. What it prints is handed back in `output`.
// The log and export settings are left out of the run, so it writes nothing. Exit code 0
// when done, 1 when the configuration file or NODE.DAT cannot be used or a word does not
// belong (the reason in the notice), a run-time error's code otherwise.
int RunStatus(host::Host& host, pc::PcSettings settings, std::string* output, std::string* error_line = nullptr,
              std::string* notice = nullptr);

}  // namespace wall
