/*
 * Lists the WALLNOTE_ variables of the session's environment, passes on the problems the host
 * found in them and tests whether the log can be written. ShowHostSettings writes the list and the
 * terminal advice first, then the host's problems. The log test stands last because it returns
 * early, when no log is set or when its file exists, and would cut off whatever came after it.
 */
#include "sysop/check/host_settings.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "door/late_wrap.h"
#include "host/line/utf8_line.h"
#include "host/terminal/escaped_text.h"
#include "pc/event_log.h"
#include "sysop/check/terminal_advice.h"

namespace wall::check {

namespace {

constexpr std::string_view kSettingPrefix = "WALLNOTE_";

// What the wrap and charset settings do for the common terminals of a caller with ANSI.
void ShowTerminalAdvice(Report& report, const std::map<std::string, std::string>& environment) {
  // An unset variable reads as empty text, so the advice treats the two alike.
  const auto value = [&](std::string_view name) {
    const auto found = environment.find(std::string(name));
    return found == environment.end() ? std::string() : found->second;
  };
  report.Line("");
  report.Line("The caller's terminal (WALLNOTE_WRAP, WALLNOTE_CHARSET)");
  for (const std::string& line : TerminalAdvice(value(door::kWrapSettingName), value(host::kCharsetSettingName))) {
    report.Line("  " + line);
  }
}

}  // namespace

void ShowHostSettings(Report& report, const pc::PcSettings& settings, const HostFacts& facts, pc::Dos& dos) {
  report.Line("");
  report.Line("WALLNOTE_ settings");
  bool any = false;
  for (const auto& [name, value] : settings.environment) {
    if (name.compare(0, kSettingPrefix.size(), kSettingPrefix) != 0) continue;
    report.Line("  " + host::ShownValue(name) + "=" + host::ShownValue(value));
    any = true;
  }
  if (!any) report.Line("  (none: every port on its /dev/ttyS device, drive C: the host's root, no log)");
  ShowTerminalAdvice(report, settings.environment);
  for (const std::string& problem : facts.setting_problems) report.Problem(problem);
  const auto log = settings.environment.find(std::string(pc::EventLog::kSettingName));
  if (log == settings.environment.end() || log->second.empty()) return;
  pc::PathState file;
  dos.Examine(log->second, file);
  const std::string name(pc::EventLog::kSettingName);
  // A file that exists is judged by itself. Its folder matters only when the file is missing, as
  // the log would then have to be made there.
  if (file.kind != pc::PathKind::kMissing) {
    if (!file.writable) report.Problem("the door's user cannot append to " + file.host_path + " (" + name + ")");
    return;
  }
  const std::size_t slash = log->second.find_last_of('/');
  // A name without a slash belongs to the current folder, ".". The max keeps the root's slash:
  // "/wall.log" has its slash at 0 and gives "/" instead of an empty path, while
  // "/var/log/wall.log" gives "/var/log".
  const std::string folder_path = slash == std::string::npos ? std::string(".") : log->second.substr(0, std::max<std::size_t>(slash, 1));
  pc::PathState folder;
  dos.Examine(folder_path, folder);
  if (folder.kind != pc::PathKind::kFolder || !folder.writable) {
    report.Problem(name + " names " + file.host_path + ", whose folder is missing or not writable: the door would "
                   "run without a log");
  }
}

}  // namespace wall::check
