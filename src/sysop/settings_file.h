// The settings file named first on the command line, taken into the settings of a run: the
// fifteen lines it stands for served as the configuration file the door reads, its settings
// in the environment, and --node and --drop taken off the command line. And the settings file
// that stands for an old configuration (`wallnote OLD.cfg --settings-file`).
#pragma once

#include <string>
#include <vector>

#include "host/settings/resolved_settings.h"
#include "host/settings/settings_file.h"
#include "host/system/settings_check.h"
#include "pc/pc.h"

namespace wall {

// What the first word names, when the host has it; nothing is read for an option, and a path
// the host does not have is left to the door, which takes it as a DOS path as it always has.
host::settings::FileRead FirstWordRead(const pc::PcSettings& settings);

// Resolves a settings file that `read` holds into `settings`, each WALLNOTE_ key checked by its
// check of `checks`; a fifteen-line configuration, or a path the host does not have, leaves
// `settings` as it is and gives no problem. A file the host refused is one problem.
host::settings::Resolved ApplySettingsFile(pc::PcSettings& settings, const host::settings::FileRead& read,
                                           const host::SettingChecks& checks);

// True when a word after the first is --settings-file.
bool WantsSettingsFile(const std::vector<std::string>& arguments);
// The settings file that stands for the fifteen-line configuration `read` holds and the
// environment of `settings`; false with `failure` said when there is no such configuration.
bool SettingsFileOfConfiguration(const pc::PcSettings& settings, const host::settings::FileRead& read,
                                 std::string& text, std::string& failure);

}  // namespace wall
