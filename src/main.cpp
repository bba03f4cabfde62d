// The composition: the settings from the command line and environment, the Linux host, one
// run of Wallnote, and the terminal given back before the exit code is returned; or, with
// --console, the sysop's console attached to a door that runs elsewhere.
#include <unistd.h>

#include <algorithm>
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
#include "host/terminal/cp437.h"
#include "host/line/line_settings.h"
#include "host/console/linux_console_client.h"
#include "host/linux_host.h"
#include "host/system/settings_check.h"
#include "pc/pc.h"
#include "pc/runtime.h"
#include "pc/shell_setting.h"
#include "sysop/check.h"
#include "sysop/export/wall_export.h"
#include "sysop/import.h"
#include "sysop/status.h"
#include "sysop/wall_command.h"
#include "wall/program.h"

extern char** environ;

namespace {

constexpr const char* kConsoleSetting = "WALLNOTE_CONSOLE";
constexpr const char* kConsoleOption = "--console";
constexpr const char* kVersionOption = "--version";
constexpr const char* kVersion = WALLNOTE_VERSION_TEXT;
constexpr int kUsageStatus = 1;

constexpr const char* kUsage =
    "usage: wallnote CONFIG-FILE [/L | IRQ] [IBBS]\n"
    "       wallnote CONFIG-FILE --import\n"
    "       wallnote CONFIG-FILE --list [IBBS]\n"
    "       wallnote CONFIG-FILE --remove N [N ...] [IBBS]\n"
    "       wallnote CONFIG-FILE --export json|html|ans [PATH] [IBBS]\n"
    "       wallnote CONFIG-FILE --check [IBBS]\n"
    "       wallnote CONFIG-FILE --status\n"
    "       wallnote --console PATH\n"
    "       wallnote --help | --version\n"
    "\n"
    "  CONFIG-FILE     the door's configuration file\n"
    "  /L              local logon: the sysop types the caller's name\n"
    "  IRQ             the serial port's interrupt line (0-15), in place of the drop file's\n"
    "  IBBS            InterBBS mode: share the wall with the systems in NODE.DAT\n"
    "  --import        import the inbound InterBBS packets into the wall and end, without a\n"
    "                  caller or a screen (for the mail program to run after it received\n"
    "                  files); exit code 0 when done, 1 when the configuration file or\n"
    "                  NODE.DAT cannot be used, a run-time error's code otherwise\n"
    "  --list          print the wall, oldest first, each post with its number\n"
    "  --remove N ...  take those posts off the wall (numbers as --list shows them)\n"
    "  --export FORMAT [PATH]  the wall as json, html (a web page) or ans (a logon\n"
    "                  bulletin), to PATH or to standard output\n"
    "                  These three need no caller or screen; exit code 0 when done, 1 when\n"
    "                  the configuration file cannot be opened or the command is refused\n"
    "                  (a number not on the wall, a wall that does not fit the mode, a\n"
    "                  PATH that is a link or read-only: nothing changed), a run-time\n"
    "                  error's code otherwise\n"
    "  --check         read the settings, the drop file, the folders, NODE.DAT (IBBS) and\n"
    "                  the WALLNOTE_ settings as a session would, change nothing, and print\n"
    "                  them with one line for each problem; exit code 0 when all is well,\n"
    "                  1 otherwise\n"
    "  --status        the InterBBS network as this system sees it, changing nothing: for\n"
    "                  each system of NODE.DAT the posts waiting for it (packets in the\n"
    "                  outbound, messages the mail program has not taken, the oldest's\n"
    "                  age) and the last post received from it (when, and its author);\n"
    "                  then what the import leaves in the inbound (links, FIFOs, names\n"
    "                  that are not packets); exit code 0 when done, 1 when the\n"
    "                  configuration file or NODE.DAT cannot be used\n"
    "  --status        the InterBBS network as this system sees it, changing nothing: for\n"
    "                  each system of NODE.DAT the posts waiting for it (packets in the\n"
    "                  outbound, messages the mail program has not taken, the oldest's\n"
    "                  age) and the last post received from it (when, and its author);\n"
    "                  then what the import leaves in the inbound (links, FIFOs, names\n"
    "                  that are not packets); exit code 0 when done, 1 when the\n"
    "                  configuration file or NODE.DAT cannot be used\n"
    "  --console PATH  the sysop's console: attaches to the door whose WALLNOTE_CONSOLE is\n"
    "                  PATH, shows its screen and status line and sends it the sysop's keys\n"
    "                  (F6, F7, F9, F10, HOME, ...); Ctrl-] detaches, the door goes on\n"
    "  --version       print the version and end\n"
    "\n"
    "Settings of the Linux host, from the environment:\n"
    "  WALLNOTE_DRIVE_<letter>=FOLDER  the host folder that a DOS drive letter names;\n"
    "                                  C: is / unless WALLNOTE_DRIVE_C says otherwise\n"
    "  WALLNOTE_COM<n>=LINE            what stands behind serial port COM<n> (1-4);\n"
    "                                  unset, the serial device /dev/ttyS<n-1>:\n"
    "      stdio             the caller on standard input and output; the sysop's\n"
    "                        screen is then kept in memory, not shown on the\n"
    "                        terminal (see WALLNOTE_CONSOLE)\n"
    "      fd:N              a connected socket on descriptor N, in telnet\n"
    "      fd:N:raw          the same socket with no telnet\n"
    "      tcp:ADDRESS:PORT  listen there and wait for one caller, then as fd:N\n"
    "                        (IPv6 in brackets: tcp:[::1]:2323; port 0: any free port)\n"
    "      connect:ADDRESS:PORT  connect to a port the BBS listens on (ENiGMA's\n"
    "                        socket doors), then as fd:N; :raw after it: no telnet\n"
    "      /dev/...          a serial device: raw 8N1, RTS/CTS, the port's speed\n"
    "                                  A DOOR32.SYS telnet caller is on COM1: unset, its\n"
    "                                  socket handle, or stdio when the handle is none;\n"
    "                                  a comm type 0 caller with a speed: unset, stdio\n"
    "  WALLNOTE_CHARSET=cp437|utf8|auto  the caller's character set (default cp437);\n"
    "                                  auto: utf8 for a stdio caller in a UTF-8 locale\n"
    "  WALLNOTE_WRAP=bbs|vt|auto       how the caller's terminal wraps at column 80\n"
    "                                  (default bbs, at once); vt for xterm, PuTTY and\n"
    "                                  their kin; auto asks the terminal at the start\n"
    "  WALLNOTE_UART<n>=8250|16450|16550a  the UART on the card of serial port COM<n>\n"
    "                                  (1-4; default 16550a, with its FIFOs on); the\n"
    "                                  caller and the sysop see the same on each\n"
    "  WALLNOTE_LOG=PATH               append one line per event to this log file\n"
    "  WALLNOTE_DROP_DIR=FOLDER        the drop file's folder, in place of line 2 of\n"
    "                                  the configuration (one configuration, every node)\n"
    "  WALLNOTE_EXPORT=PATH[:PATH...]  files rewritten after each change of the wall,\n"
    "                                  each in the format of its extension (.json,\n"
    "                                  .html or .htm, .ans)\n"
    "  WALLNOTE_CONSOLE=PATH           listen for the sysop's console on a Unix socket\n"
    "                                  at PATH (mode 0600: the door's user and root),\n"
    "                                  for wallnote --console PATH; unset, none\n"
    "  WALLNOTE_SHELL=on|/PATH         the shell of the sysop's Alt+D: on for COMSPEC,\n"
    "                                  else SHELL, else /bin/sh; or that program. Unset\n"
    "                                  or empty, Alt+D runs nothing: on Linux the door\n"
    "                                  cannot know who holds its terminal (a BBS may give\n"
    "                                  it a caller's pty), so turn it on only where that\n"
    "                                  is the sysop\n"
    "\n"
    "A local session (/L, or a drop file with speed 0) draws on the door's own terminal\n"
    "whatever WALLNOTE_COM<n> says; with no terminal and no console it ends at once with\n"
    "exit code 66 and one line on standard error.\n"
    "\n"
    "A setting with a value the door does not take ends it before the session, with one\n"
    "line on standard error and exit code 78.\n";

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
  pc::ApplyEnvironmentSettings(settings);
  return settings;
}

// WALLNOTE_EXPORT: paths separated by ":", each ending in an extension of a format.
std::string ExportSettingFailure(const std::string& name, std::string_view value) {
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t end = std::min(value.find(':', start), value.size());
    const std::string_view path = value.substr(start, end - start);
    if (!path.empty() && !wall::ExportFormatOfPath(path)) {
      return name + " names \"" + std::string(path) +
             "\": it takes paths separated by \":\", each ending in .json, .html, .htm or .ans";
    }
    start = end + 1;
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
wall::HostFacts CheckedHostFacts(const std::map<std::string, std::string>& environment) {
  const host::SettingChecks checks = DoorSettingChecks();
  wall::HostFacts facts;
  facts.door_user = host::EffectiveUserName();
  facts.setting_problems = host::UnknownSettingWarnings(environment, checks);
  for (std::string& failure : host::SettingFailures(environment, checks)) facts.setting_problems.push_back(failure);
  const host::ComLineChoices choices = host::LineChoicesFromEnvironment(environment);
  facts.line_behind = [choices](int com_number, const host::LineHint& hint) {
    return host::ExpectedLineChoice(choices, com_number, hint);
  };
  return facts;
}

// Takes the word off the command line; true when it was there.
bool TakeWord(pc::PcSettings& settings, const char* word) {
  auto& words = settings.arguments;
  const auto found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) return false;
  words.erase(found);
  return true;
}

// The door's console socket, when WALLNOTE_CONSOLE names one; a door that cannot listen
// there runs without it and says why.
void ListenForConsole(host::LinuxHost& host, const pc::PcSettings& settings) {
  const auto setting = settings.environment.find(kConsoleSetting);
  if (setting == settings.environment.end() || setting->second.empty()) return;
  std::string failure;
  if (!host.ListenForConsole(setting->second, failure)) {
    std::fprintf(stderr, "wallnote: %s: %s; running without the console\n", kConsoleSetting, failure.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], kVersionOption) == 0) {
    std::printf("wallnote %s\n", kVersion);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], kConsoleOption) == 0) {
    if (argc != 3) {
      std::fprintf(stderr, "wallnote: %s takes the path of a door's console: wallnote %s PATH\n", kConsoleOption,
                   kConsoleOption);
      return kUsageStatus;
    }
    host::InstallSignalHandlers();
    return host::RunConsoleClient(argv[2], STDIN_FILENO, STDOUT_FILENO);
  }
  pc::PcSettings settings = SettingsFromProcess(argc, argv);
  if (wall::IsCheckCommand(settings.arguments)) {  // says what is wrong with the settings, never refuses them
    host::InstallSignalHandlers();
    host::LinuxHost host(STDIN_FILENO, STDOUT_FILENO, false, nullptr, host::DefaultLineChoices());
    std::string report;
    const int code = wall::RunCheck(host, settings, CheckedHostFacts(settings.environment), report);
    host.Finish(host.LastPresented());
    std::fwrite(report.data(), 1, report.size(), stdout);
    return code;
  }
  if (!SettingsUsable(settings.environment)) return host::kBadSettingStatus;
  const bool import_only = TakeWord(settings, "--import");
  const bool wall_command = wall::IsWallCommand(settings.arguments);  // --list, --remove, --export
  const bool status_command = !wall_command && wall::IsStatusCommand(settings.arguments);
  const bool session = !import_only && !wall_command && !status_command;
  host::InstallSignalHandlers();
  host::LinuxHost host(STDIN_FILENO, STDOUT_FILENO, session, nullptr,
                       host::LineChoicesFromEnvironment(settings.environment));
  if (session) ListenForConsole(host, settings);  // an import or a command has no screen to show
  std::string error_line;
  std::string notice;
  std::string output;
  int code = 0;
  try {
    if (wall_command) {
      code = wall::RunWallCommand(host, std::move(settings), &output, &error_line, &notice);
    } else if (status_command) {
      code = wall::RunStatus(host, std::move(settings), &output, &error_line, &notice);
    } else {
      code = import_only ? wall::RunImport(host, std::move(settings), &error_line, &notice)
                         : wall::RunWallnote(host, std::move(settings), &error_line, &notice, wall::ExportAfterChange);
    }
  } catch (const std::exception& failure) {
    // a broken invariant: give the terminal back before saying so
    error_line = std::string("wallnote: internal error: ") + failure.what();
    code = pc::runtime_error::kInternalError;
  } catch (...) {
    error_line = "wallnote: internal error";
    code = pc::runtime_error::kInternalError;
  }
  // asked before Finish, which gives the terminal back and ends the console, and so leaves none
  const bool sysop_saw_the_screen = host.TerminalShown() || host.ConsoleAttached();
  host.Finish(host.LastPresented());
  if (!output.empty()) std::fwrite(output.data(), 1, output.size(), stdout);
  if (!error_line.empty()) std::fprintf(stderr, "%s\n", error_line.c_str());
  // Without a terminal nobody saw the door's last message on the local screen.
  if (!sysop_saw_the_screen && !notice.empty()) {
    std::string text;
    for (const char c : notice) {
      if (c != '\x07') text.push_back(c);
    }
    const std::string shown =
        host::Cp437ToUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::fprintf(stderr, "wallnote: %s\n", shown.c_str());
  }
  return code;
}
