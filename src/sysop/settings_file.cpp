/*
 * Takes a settings file named as the first word into a run, or writes one for an old
 * configuration. FirstWordRead gets the bytes once, and both other paths work from that read;
 * door::IsFifteenLineForm tells the two kinds of file apart. ApplySettingsFile passes a settings
 * file to the resolver, with ValueFailure and BbsTypeOfDropFile as its callbacks, and puts the
 * result into the run's settings. SettingsFileOfConfiguration goes the other way and accepts the
 * fifteen-line form alone.
 */
#include "sysop/settings_file.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "door/config_form.h"
#include "door/startup.h"
#include "host/settings/migrated_settings.h"
#include "host/settings/setting_keys.h"

namespace wall {

namespace {

using Outcome = host::settings::FileRead::Outcome;

constexpr int kConfigurationLines = 15;

// An empty word or a single "-" is shorter than the prefix, compares unequal and is not an option.
bool IsOption(const std::string& word) { return word.compare(0, 2, "--") == 0; }

// A key checked as the same WALLNOTE_ setting is; the BBS type as the door knows the types.
std::string ValueFailure(const host::SettingChecks& checks, std::string_view key, std::string_view value) {
  // This key is judged by the door's own table: a type is good when it has a drop file.
  if (key == "bbs_type") {
    if (!door::DropFileOfBbsType(value).empty()) return "";
    return "\"bbs_type\" is \"" + std::string(value) + "\": it takes " + door::BbsTypeKeywords();
  }
  const std::string variable = host::settings::VariableOfKey(key);
  for (const host::SettingCheck& check : checks) {
    // A family check covers the variables that begin with its name, another check just its exact
    // name. The first check that matches decides, so the order of the list counts.
    const bool named = check.family ? variable.compare(0, check.name.size(), check.name) == 0 : variable == check.name;
    if (!named) continue;
    std::string failure = check.check(variable, value);
    // the line names the key as the file writes it
    if (failure.compare(0, variable.size(), variable) == 0) {
      // Only the leading name is exchanged: the variable's name followed by " is too long" becomes
      // the quoted key followed by " is too long".
      failure = "\"" + std::string(key) + "\"" + failure.substr(variable.size());
    }
    return failure;
  }
  // A key that no check covers passes without a complaint.
  return "";
}

bool SameLetters(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads `b` as far as `a` runs. The casts matter
  // too: std::toupper is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The BBS type whose drop file has this name (any letter case), "" for none.
std::string BbsTypeOfDropFile(std::string_view name) {
  const std::string words = door::BbsTypeKeywords();
  for (std::size_t start = 0; start < words.size();) {
    // For the last word find gives npos, which min brings down to the size. With "AB, CD" the
    // words end at 2 and 6, and the next start, 8, ends the loop.
    const std::size_t end = std::min(words.find(", ", start), words.size());
    const std::string type = words.substr(start, end - start);
    if (SameLetters(door::DropFileOfBbsType(type), name)) return type;
    start = end + 2;
  }
  return "";
}

}  // namespace

host::settings::FileRead FirstWordRead(const pc::PcSettings& settings) {
  if (settings.arguments.empty() || IsOption(settings.arguments.front())) return {};
  return host::settings::ReadSettingsBytes(settings.arguments.front());
}

host::settings::Resolved ApplySettingsFile(pc::PcSettings& settings, const host::settings::FileRead& read,
                                           const host::SettingChecks& checks) {
  host::settings::Resolved resolved;
  if (read.outcome == Outcome::kRefused) {
    // `read` must come from these same settings, since front() needs a first word to be there.
    resolved.problems.push_back(settings.arguments.front() + " " + read.failure);
    return resolved;
  }
  if (read.outcome != Outcome::kRead || door::IsFifteenLineForm(read.bytes)) return resolved;
  host::settings::ResolveRequest request;
  request.path = settings.arguments.front();
  request.text = read.bytes;
  request.arguments = settings.arguments;
  request.environment = settings.environment;
  request.check = [&checks](std::string_view key, std::string_view value) { return ValueFailure(checks, key, value); };
  request.bbs_type_of_drop_file = BbsTypeOfDropFile;
  resolved = host::settings::ResolveSettings(request);
  settings.arguments = resolved.arguments;
  settings.environment = resolved.environment;
  // The resolved arguments are already in place, so the configuration is served under the first
  // word of the new command line. This happens whether or not there are problems; the caller finds
  // those in the result.
  settings.served_files[settings.arguments.front()] = resolved.configuration;
  return resolved;
}

bool WantsSettingsFile(const std::vector<std::string>& arguments) {
  // The first word is passed over as the configuration's name; an empty list must not be stepped
  // into.
  return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                   host::settings::kSettingsFileOption) != arguments.end();
}

bool SettingsFileOfConfiguration(const pc::PcSettings& settings, const host::settings::FileRead& read,
                                 std::string& text, std::string& failure) {
  const std::string option(host::settings::kSettingsFileOption);
  if (settings.arguments.empty() || IsOption(settings.arguments.front())) {
    failure = option + " follows the configuration file: wallnote OLD.cfg " + option;
    return false;
  }
  const std::string& name = settings.arguments.front();
  if (read.outcome != Outcome::kRead) {
    failure = name + " " + (read.outcome == Outcome::kRefused ? read.failure : std::string("cannot be found"));
    return false;
  }
  if (!door::IsFifteenLineForm(read.bytes)) {
    failure = name + " is a settings file already";
    return false;
  }
  // `text` is written on this path alone; a false return leaves it as it was and fills `failure`.
  text = host::settings::MigratedSettingsFile(name, door::ConfigurationLines(read.bytes, kConfigurationLines),
                                              settings.environment);
  return true;
}

}  // namespace wall
