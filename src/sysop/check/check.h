// The sysop's check before the first caller, `wallnote CONFIG --check [IBBS]`: the settings
// as the door reads them, the drop file and the session it would start, the folders, NODE.DAT
// in InterBBS mode and the WALLNOTE_ settings, with one line for each problem saying what
// to fix. It runs the session's own readers, each in a run of its own on a host with no
// terminal, no line and no waiting, so that a reader's end of the program becomes a problem
// line; it writes no file and opens no port.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/line/line_settings.h"
#include "pc/pc.h"

namespace wall {

inline constexpr const char* kCheckWord = "--check";
// Exit codes: all is well, or at least one problem was found.
inline constexpr int kCheckPassed = 0;
inline constexpr int kCheckFoundProblems = 1;

// What only the composition knows of the Linux host.
struct HostFacts {
  // A line for each WALLNOTE_ setting the door refuses or does not know.
  std::vector<std::string> setting_problems;
  // The line the session would open behind COM<com_number> (1-4), given what the drop file
  // said about it.
  std::function<host::LineChoice(int com_number, const host::LineHint& hint)> line_behind;
  // The user the door runs as, named where it may not write what a session writes.
  std::string door_user;
  // Each setting of a settings file named first, with its value and where it came from.
  std::vector<std::string> settings_file;
};

// True when a word after the configuration file is --check.
bool IsCheckCommand(const std::vector<std::string>& arguments);

// Runs the check of the command line in `settings`; the report goes to `output`. Returns
// kCheckPassed or kCheckFoundProblems, or 128 + the number of a termination signal that
// ended it (the report then left out).
int RunCheck(host::Host& host, const pc::PcSettings& settings, const HostFacts& facts, std::string& output);

}  // namespace wall
