/*
 * Holds the small text helpers with which the checks name paths, users and settings.
 */
#include "sysop/check/report.h"

#include "door/startup.h"

namespace wall::check {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string PathShown(const pc::PathState& state) { return state.host_path; }

std::string DoorUser(const HostFacts& facts) {
  return facts.door_user.empty() ? std::string("the door's user") : "the door's user (" + facts.door_user + ")";
}

std::string DropDirSource(const pc::PcSettings& settings) {
  const auto setting = settings.environment.find(door::kDropDirSetting);
  if (setting != settings.environment.end() && !setting->second.empty()) return door::kDropDirSetting;
  return "DropFileDir (line 2)";
}

std::string WithHostPath(std::string message, std::string_view dos_path, const std::string& host_path) {
  const std::string upper = pc::UpperAscii(dos_path);
  // Looks for the path in upper case and replaces its first occurrence only. The test for empty is
  // needed because find places an empty string at 0, which would put the host path in front of the
  // message.
  if (const std::size_t at = message.find(upper); !upper.empty() && at != std::string::npos) {
    message.replace(at, upper.size(), host_path);
  }
  return message;
}

}  // namespace wall::check
