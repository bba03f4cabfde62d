// The program entry: one whole run of Wallnote on a host, from fresh state.
#pragma once

#include <functional>
#include <string>

#include "host/host.h"
#include "pc/pc.h"
#include "wall/wall.h"

namespace wall {

// Runs the program with the command line and environment of `settings` and returns its exit
// code. Every end passes through the one end path (pc::RunToEnd): the end-of-program
// procedures run once and the last screen is presented. The run-time error line (if any) is
// handed back, with the message the door ended with on the local screen (code page 437
// text, if any).
// `after_change` follows each change of the post file, as in RunWallSequence.
int RunWallnote(host::Host& host, pc::PcSettings settings, std::string* error_line = nullptr,
                std::string* notice = nullptr, const std::function<void(Wall&)>& after_change = nullptr);

// One run of `sequence` on the run's records, made fresh for it, through the one end path;
// `after_change` follows each change of the post file (none: nothing follows). Returns the
// exit code and hands back the run-time error line and the notice as RunWallnote does.
int RunWallSequence(host::Host& host, pc::PcSettings settings, const std::function<void(Wall&)>& sequence,
                    const std::function<void(Wall&)>& after_change, std::string* error_line = nullptr,
                    std::string* notice = nullptr);

}  // namespace wall
