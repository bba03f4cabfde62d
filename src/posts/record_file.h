// The records kept beside the wall (wnote.rcv, wnote.org): read whole, and written whole
// under the post file's lock as a new file, flushed and renamed over the old one.
#pragma once

#include <string>
#include <string_view>

#include "pc/pc.h"

namespace wall {

// The whole of an open file from its start; one longer than a wall may be ends the program.
std::string ReadWholeFile(pc::Pc& pc, int handle, std::string_view name);

// Writes `contents` to `temp`, flushes it, renames it over `path` and flushes the folder. A
// failure deletes `temp` and ends the program with a run-time error saying `what`.
void ReplaceRecordFile(pc::Pc& pc, const std::string& path, const std::string& temp, std::string_view contents,
                       const std::string& what);

}  // namespace wall
