// What the two settings of the caller's terminal, WALLNOTE_WRAP and WALLNOTE_CHARSET, do for
// the terminals callers use: xterm, PuTTY in UTF-8, PuTTY in CP437, and the terminals made for
// BBSes (SyncTERM, NetRunner). The sysop's check shows it, so that a set-up can be judged
// without trying each terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wall {

// One line per terminal, "name: what the wrap setting does; what the charset setting does",
// for the settings' values as the door reads them (empty for a setting not given).
std::vector<std::string> TerminalAdvice(std::string_view wrap_value, std::string_view charset_value);

}  // namespace wall
