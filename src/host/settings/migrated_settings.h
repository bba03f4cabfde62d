// The settings file that stands for a fifteen-line configuration and the WALLNOTE_ settings
// in force, with comments: what `wallnote OLD.cfg --settings-file` prints. Pure.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace host::settings {

inline constexpr std::string_view kSettingsFileOption = "--settings-file";

// `lines` are the configuration's fifteen lines as the door reads them; `old_name` names it
// in the comments.
std::string MigratedSettingsFile(const std::string& old_name, const std::vector<std::string>& lines,
                                 const std::map<std::string, std::string>& environment);

}  // namespace host::settings
