// The sysop's status of the InterBBS network, `wallnote CONFIG --status`: for each system of
// NODE.DAT the posts waiting for it (the door's packets in the outbound directory, and its
// netmail messages that the mail program has not taken yet, with the age of the oldest) and
// the last post received from it (when it arrived and its author, from the record of received
// posts); then what lies in the inbound directory and is not imported (links, FIFOs, files
// with more than one link, names that are not packets). It reads the configuration and
// NODE.DAT as the import does and changes nothing: no file is written, no log line either.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"
#include "pc/pc.h"
#include "wall/wall.h"

namespace wall {

inline constexpr const char* kStatusWord = "--status";

// True when a word after the configuration file is --status.
bool IsStatusCommand(const std::vector<std::string>& arguments);

// The command's run, for RunStatus; `output` gets the status. Ends the program: exit code 0
// when done, 1 when the configuration file or NODE.DAT cannot be used (told in the notice)
// or a word does not belong with the command.
void StatusSequence(Wall& wall, std::string& output);

// The status's run, when IsStatusCommand says the command line holds it. What it prints is
// handed back in `output`. The log and export settings are left out of the run, so it writes
// nothing. Exit code 0 when done, 1 when the configuration file or NODE.DAT cannot be used or
// a word does not belong (the reason in the notice), a run-time error's code otherwise.
int RunStatus(host::Host& host, pc::PcSettings settings, std::string* output, std::string* error_line = nullptr,
              std::string* notice = nullptr);

}  // namespace wall
