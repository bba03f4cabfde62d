// The WALLNOTE_ settings, checked before anything starts: a value the door does not know
// ends it with one plain line that names the setting and what it takes, instead of a
// session run on a default the sysop did not ask for. Pure: reads the environment only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// sysexits' EX_CONFIG: the door was not started, a setting is wrong.
inline constexpr int kBadSettingStatus = 78;
inline constexpr std::string_view kSettingPrefix = "WALLNOTE_";

// One setting's check: the failure line for its value, or "" when the value is good.
struct SettingCheck {
  std::string name;     // the setting's name, or for a family the start of its names
  bool family = false;  // WALLNOTE_COM<n>, WALLNOTE_DRIVE_<letter>: `name` is their prefix
  std::function<std::string(const std::string& name, std::string_view value)> check;
};
using SettingChecks = std::vector<SettingCheck>;

// The settings of the Linux binding and of the door that the environment holds. A setting
// read by a layer above is added to this list by the composition.
SettingChecks LinuxSettingChecks();

// The failure line of each setting in `environment` that a check refuses, in name order; the
// value the line quotes and any other byte a terminal would act on as ShownValue and
// EscapedText (host/terminal/escaped_text.h) show them.
std::vector<std::string> SettingFailures(const std::map<std::string, std::string>& environment,
                                         const SettingChecks& checks);
// A line for each WALLNOTE_ name that no check knows, a typo such as WALLNOTE_CHARSTE: it is
// said, not refused, as the environment a BBS hands down may carry names of other versions.
std::vector<std::string> UnknownSettingWarnings(const std::map<std::string, std::string>& environment,
                                                const SettingChecks& checks);

}  // namespace host
