// The checks of the WALLNOTE_ settings read above the Linux binding.
#include "sysop/door_settings.h"

#include <string>
#include <string_view>

#include "door/startup.h"
#include "pc/shell_setting.h"
#include "sysop/export/wall_export.h"
#include "wall/post_rules.h"
#include "wall/screen_settings.h"

namespace wall {

namespace {

// WALLNOTE_EXPORT: paths separated by ":", each ending in an extension of a format.
std::string ExportSettingFailure(const std::string& name, std::string_view value) {
  for (const std::string_view path : wall::ExportPaths(value)) {
    if (!wall::ExportFormatOfPath(path)) {
      return name + " names \"" + std::string(path) +
             "\": it takes paths separated by \":\", each ending in .json, .html, .htm, .atom or .ans";
    }
  }
  return "";
}

}  // namespace

host::SettingChecks SettingChecksAboveTheHost() {
  host::SettingChecks checks;
  checks.push_back({std::string(pc::kShellSettingName), false, [](const std::string&, std::string_view value) {
                      return pc::ParseShellSetting(value).failure;
                    }});
  checks.push_back({door::kDropDirSetting, false, [](const std::string&, std::string_view) { return std::string(); }});
  checks.push_back({wall::kExportSetting, false, [](const std::string& name, std::string_view value) {
                      return ExportSettingFailure(name, value);
                    }});
  // The sysop's lists: a path each, read (and refused when unusable) by the session and --check.
  for (const wall::ListSetting& list : wall::kListSettings) {
    checks.push_back({list.setting, false, [](const std::string&, std::string_view) { return std::string(); }});
  }
  // the title file is looked at by --check; a session that cannot show it shows the banner
  checks.push_back({wall::kTitleSetting, false, [](const std::string&, std::string_view) { return std::string(); }});
  checks.push_back({wall::kLowLevelTextSetting, false, wall::LowLevelTextFailure});
  checks.push_back({wall::kShowAfterSaveSetting, false, wall::ShowAfterSaveFailure});
  return checks;
}

}  // namespace wall
