// The composition: the settings from the command line and environment, the Linux host, one
// run of Wallnote, and the terminal given back before the exit code is returned; or, with
// --console, the sysop's console attached to a door that runs elsewhere.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "door/startup.h"
#include "host/console/linux_console_client.h"
#include "host/line/line_settings.h"
#include "host/linux_host.h"
#include "host/system/settings_check.h"
#include "host/terminal/cp437.h"
#include "pc/pc.h"
#include "pc/runtime.h"
#include "pc/shell_setting.h"
#include "sysop/check/check.h"
#include "sysop/commands.h"
#include "sysop/settings_file.h"
#include "sysop/export/wall_export.h"

// POSIX leaves this declaration to the program: a null-terminated array of NAME=value strings.
extern char** environ;

namespace {

constexpr const char* kConsoleSetting = "WALLNOTE_CONSOLE";
constexpr const char* kConsoleOption = "--console";
constexpr const char* kVersionOption = "--version";
constexpr const char* kVersion = WALLNOTE_VERSION_TEXT;
// Returned when --console comes with anything but one path; a request for help returns 0.
constexpr int kUsageStatus = 1;

// Looks at all arguments after the program name, so a help request wins wherever it stands, even
// after --console.
bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

pc::PcSettings SettingsFromProcess(int argc, char** argv) {
  pc::PcSettings settings;
  for (int i = 1; i < argc; ++i) settings.arguments.emplace_back(argv[i]);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    settings.environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  settings.working_directory = error ? std::string("/") : here.string();
  return settings;
}

// WALLNOTE_EXPORT: paths separated by ":", each ending in an extension of a format.
std::string ExportSettingFailure(const std::string& name, std::string_view value) {
  for (const std::string_view path : wall::ExportPaths(value)) {
    if (!wall::ExportFormatOfPath(path)) {
      return name + " names \"" + std::string(path) +
             "\": it takes paths separated by \":\", each ending in .json, .html, .htm or .ans";
    }
  }
  return "";
}

// Every WALLNOTE_ setting the door reads, with its check.
host::SettingChecks DoorSettingChecks() {
  host::SettingChecks checks = host::LinuxSettingChecks();
  // a setting read above the host adds its check here
  checks.push_back({std::string(pc::kShellSettingName), false, [](const std::string&, std::string_view value) {
                      return pc::ParseShellSetting(value).failure;
                    }});
  checks.push_back({door::kDropDirSetting, false, [](const std::string&, std::string_view) { return std::string(); }});
  checks.push_back({wall::kExportSetting, false, [](const std::string& name, std::string_view value) {
                      return ExportSettingFailure(name, value);
                    }});
  return checks;
}

// Says each setting the door does not take and each WALLNOTE_ name it does not know, one
// line each; false when a setting is refused.
bool SettingsUsable(const std::map<std::string, std::string>& environment) {
  const host::SettingChecks checks = DoorSettingChecks();
  for (const std::string& warning : host::UnknownSettingWarnings(environment, checks)) {
    std::fprintf(stderr, "wallnote: %s\n", warning.c_str());
  }
  const std::vector<std::string> failures = host::SettingFailures(environment, checks);
  for (const std::string& failure : failures) std::fprintf(stderr, "wallnote: %s\n", failure.c_str());
  return failures.empty();
}

// What the check learns of the Linux host: the settings it refuses or does not know, and the
// line behind each port as the session would open it (a handle the drop file names taken for
// the BBS's socket, which it is once the BBS starts the door).
wall::HostFacts CheckedHostFacts(const std::map<std::string, std::string>& environment,
                                 const host::settings::Resolved& settings_file) {
  const host::SettingChecks checks = DoorSettingChecks();
  wall::HostFacts facts;
  facts.settings_file = settings_file.sources;
  facts.setting_problems = settings_file.problems;
  facts.door_user = host::EffectiveUserName();
  for (std::string& warning : host::UnknownSettingWarnings(environment, checks)) facts.setting_problems.push_back(warning);
  for (std::string& failure : host::SettingFailures(environment, checks)) facts.setting_problems.push_back(failure);
  const host::ComLineChoices choices = host::LineChoicesFromEnvironment(environment);
  facts.line_behind = [choices](int com_number, const host::LineHint& hint) {
    return host::ExpectedLineChoice(choices, com_number, hint);
  };
  return facts;
}

// The door's console socket, when WALLNOTE_CONSOLE names one; a door that cannot listen
// there runs without it and says why.
void ListenForConsole(host::LinuxHost& host, const pc::PcSettings& settings) {
  const auto setting = settings.environment.find(kConsoleSetting);
  // An empty value counts the same as an unset variable: no socket and no message.
  if (setting == settings.environment.end() || setting->second.empty()) return;
  std::string failure;
  if (!host.ListenForConsole(setting->second, failure)) {
    std::fprintf(stderr, "wallnote: %s: %s; running without the console\n", kConsoleSetting, failure.c_str());
  }
}

// The door's last message, code page 437 text without its bells, on standard error.
void ShowNotice(const std::string& notice) {
  std::string text;
  for (const char c : notice) {
    if (c != '\x07') text.push_back(c);
  }
  const std::string shown = host::Cp437ToUtf8(text);
  std::fprintf(stderr, "wallnote: %s\n", shown.c_str());
}

// Runs the command on the Linux host and shows what it hands back once the host is finished:
// its output, a run-time error's line, and the door's last message when the sysop saw no
// screen.
int RunOnLinux(const wall::Command& command, pc::PcSettings settings, const host::settings::Resolved& settings_file) {
  if (command.settings_checked && !SettingsUsable(settings.environment)) return host::kBadSettingStatus;
  const wall::HostFacts facts =
      command.host_facts ? CheckedHostFacts(settings.environment, settings_file) : wall::HostFacts{};
  host::InstallSignalHandlers();
  // the check says what is wrong with the line settings, so it opens the host with none
  host::LinuxHost host(STDIN_FILENO, STDOUT_FILENO, command.session_host, nullptr,
                       command.settings_checked ? host::LineChoicesFromEnvironment(settings.environment)
                                                : host::DefaultLineChoices());
  if (command.session_host) ListenForConsole(host, settings);  // an import or a command has no screen to show
  wall::CommandOutput out;
  int code = 0;
  try {
    code = command.run(host, std::move(settings), facts, out);
  } catch (const std::exception& failure) {
    // a broken invariant: give the terminal back before saying so
    out.error_line = std::string("wallnote: internal error: ") + failure.what();
    code = pc::runtime_error::kInternalError;
  } catch (...) {
    out.error_line = "wallnote: internal error";
    code = pc::runtime_error::kInternalError;
  }
  // asked before Finish, which gives the terminal back and ends the console, and so leaves none
  const bool sysop_saw_the_screen = host.TerminalShown() || host.ConsoleAttached();
  host.Finish(host.LastPresented());
  if (!out.output.empty()) std::fwrite(out.output.data(), 1, out.output.size(), stdout);
  if (!out.error_line.empty()) std::fprintf(stderr, "%s\n", out.error_line.c_str());
  // Without a terminal nobody saw the door's last message on the local screen.
  if (!sysop_saw_the_screen && !out.notice.empty()) ShowNotice(out.notice);
  return code;
}

// The options without a configuration file: --console PATH.
int RunConsole(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "wallnote: %s takes the path of a door's console: wallnote %s PATH\n", kConsoleOption,
                 kConsoleOption);
    return kUsageStatus;
  }
  host::InstallSignalHandlers();
  return host::RunConsoleClient(argv[2], STDIN_FILENO, STDOUT_FILENO);
}

// wallnote OLD.cfg --settings-file: the settings file that stands for the configuration and
// the environment in force, on standard output.
int PrintSettingsFile(const pc::PcSettings& settings, const host::settings::FileRead& read) {
  std::string text;
  std::string failure;
  if (!wall::SettingsFileOfConfiguration(settings, read, text, failure)) {
    std::fprintf(stderr, "wallnote: %s\n", failure.c_str());
    return kUsageStatus;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(wall::HelpText().c_str(), stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], kVersionOption) == 0) {
    std::printf("wallnote %s\n", kVersion);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], kConsoleOption) == 0) return RunConsole(argc, argv);
  pc::PcSettings settings = SettingsFromProcess(argc, argv);
  const host::settings::FileRead first_word = wall::FirstWordRead(settings);
  if (wall::WantsSettingsFile(settings.arguments)) return PrintSettingsFile(settings, first_word);
  const host::settings::Resolved settings_file = wall::ApplySettingsFile(settings, first_word, DoorSettingChecks());
  pc::ApplyEnvironmentSettings(settings);
  const wall::Command& command = wall::ChosenCommand(settings.arguments);
  // the check reports the settings file's problems among its own, but not a file it could
  // not read, which it would only fail to read again; nothing else starts
  const bool unread = first_word.outcome == host::settings::FileRead::Outcome::kRefused;
  if (!settings_file.problems.empty() && (!command.host_facts || unread)) {
    for (const std::string& problem : settings_file.problems) std::fprintf(stderr, "wallnote: %s\n", problem.c_str());
    return host::kBadSettingStatus;
  }
  return RunOnLinux(command, std::move(settings), settings_file);
}
