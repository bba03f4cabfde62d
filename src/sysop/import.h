// The import command, `wallnote CONFIG --import`: the inbound InterBBS packets into the wall,
// for the mail program to run after it received files.
#pragma once

#include <functional>
#include <string>

#include "host/host.h"
#include "pc/pc.h"
#include "wall/wall.h"

namespace wall {

inline constexpr const char* kImportWord = "--import";
inline constexpr int kImportRefusedExitCode = 1;

// The settings and NODE.DAT as a session reads them, then the inbound packets into the wall,
// without a caller, a drop file or a screen; exit code 0. A wall that does not fit InterBBS
// mode is refused before anything changes (the reason in the notice, exit code
// kImportRefusedExitCode).
void ImportSequence(Wall& wall);

// The import's run (the word --import already taken off the command line). Reads the
// configuration and NODE.DAT as an InterBBS session does and needs no drop file, caller or
// terminal. Exit code 0 when done (nothing to import included), 1 when the configuration
// file or NODE.DAT cannot be used (told in the notice), a run-time error's code otherwise.
// The files of WALLNOTE_EXPORT are rewritten when posts came in.
int RunImport(host::Host& host, pc::PcSettings settings, std::string* error_line = nullptr,
              std::string* notice = nullptr);

}  // namespace wall
