// `wallnote CONFIG --export FORMAT [PATH] [IBBS]`: the wall as json, html, html-fragment,
// atom or ans, to PATH or standard output.
#pragma once

#include <string>
#include <vector>

#include "wall/wall.h"

namespace wall {

inline constexpr const char* kExportWord = "--export";

// The wall in the format of `words` (a format, then perhaps a path): into `output`, or
// written whole to the path. Refused (the program ends, nothing written) for a format it
// does not know, a wall that does not fit the mode, a path it may not write.
void ExportWall(Wall& wall, const std::vector<std::string>& words, std::string& output);

}  // namespace wall
