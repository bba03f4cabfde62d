// Exporting the wall for a web site or a logon bulletin: the formats, the file written whole
// and safely, and the files of WALLNOTE_EXPORT rewritten after every change of the wall.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sysop/export/exported_wall.h"
#include "wall/wall.h"

namespace wall {

enum class ExportFormat { kJson, kHtml, kHtmlFragment, kAtom, kAns };

// The setting that names the files to rewrite after each change, separated by ":", each in
// the format its extension names (.json, .html or .htm, .atom, .ans).
inline constexpr const char* kExportSetting = "WALLNOTE_EXPORT";

// The paths of the setting's value, separated by ":"; an empty part (two ":" together, one
// at an end) is passed over.
std::vector<std::string_view> ExportPaths(std::string_view setting);

// "json", "html", "html-fragment", "atom" or "ans", in any case.
std::optional<ExportFormat> ExportFormatNamed(std::string_view word);
// The format of a file by its extension (a fragment has none: .html is a page).
std::optional<ExportFormat> ExportFormatOfPath(std::string_view path);

std::string FormatWall(const ExportedWall& wall, ExportFormat format);

// The wall as a session shows it (its newest posts), with the settings and the time of now.
// False (a reason in `failure`) when its records do not fit the mode.
bool GatherWall(Wall& wall, ExportedWall& exported, std::string& failure);

// Writes `bytes` to `path` whole: into a new file of a name of its own beside it (never one
// that is there, nor through a symbolic link), with the mode and group of the file it
// replaces, flushed, then renamed over it in one step and the folder flushed, so a reader
// sees the old file or a new one, and of writers at the same time the last rename wins.
// Nothing is made at `path` itself before the rename. Refuses a path that is a symbolic link,
// a read-only file, no ordinary file or in a missing folder. Returns the reason it did not
// write, empty when it did. Never ends the program.
std::string WriteExportFile(pc::Pc& pc, std::string_view path, std::string_view bytes);

// Rewrites the files of WALLNOTE_EXPORT from the wall as it now stands; an empty part of the
// list (two ":" together, one at an end) is passed over. A file that cannot be written is
// logged and passed over: the session and the wall go on unharmed.
void ExportAfterChange(Wall& wall);

}  // namespace wall
