#include "sysop/check/check.h"

#include <algorithm>
#include <optional>
#include <string>

#include "door/door_error.h"
#include "door/startup.h"
#include "host/line/utf8_line.h"
#include "pc/event_log.h"
#include "sysop/check/config_lines.h"
#include "sysop/check/door_layer.h"
#include "sysop/check/folders.h"
#include "sysop/check/host_settings.h"
#include "sysop/check/node_file.h"
#include "sysop/check/reader_run.h"
#include "sysop/check/report.h"
#include "sysop/check/settings_lines.h"
#include "sysop/commands.h"

namespace wall {

bool IsCheckCommand(const std::vector<std::string>& arguments) {
  // The first word is the configuration file's name and is skipped, so `--check` alone gives
  // false. An empty list has no first word to skip, and adding 1 to its begin would run past the
  // end.
  return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), kCheckWord) != arguments.end();
}

int RunCheck(host::Host& outer, const pc::PcSettings& given, const HostFacts& facts, std::string& output) {
  pc::PcSettings settings = given;
  // The check's runs log nothing: a log named there is looked at, not made.
  settings.environment.erase(std::string(pc::EventLog::kSettingName));
  check::CheckHost host(outer);
  check::Report report(host::LocaleIsUtf8(given.environment));
  bool inter_bbs = false;
  for (std::size_t i = 0; i < settings.arguments.size(); ++i) {
    const std::string& word = settings.arguments[i];
    if (IsInterBbsWord(word)) inter_bbs = true;
    if (i > 0 && word != kCheckWord && !IsInterBbsWord(word)) {
      report.Problem(WordDoesNotBelong(report.Quoted(word), CommandNamed(kCheckWord)));
    }
  }
  // Everything below takes the first word as the file's name through front(), which needs a list
  // that is not empty. Problems gathered so far are dropped for the usage line.
  if (settings.arguments.empty() || settings.arguments.front() == kCheckWord) {
    output = "wallnote: --check follows the configuration file: " + UsageLine(CommandNamed(kCheckWord)) + "\n";
    return kCheckFoundProblems;
  }

  // A run of its own holds the DOS services that look at the files and folders.
  check::ConfigLines config;
  // The callback fills `config` from inside the run; if the reader never gets that far, `config`
  // keeps its defaults and counts as not opened.
  const check::ReaderRun files = check::RunReader(host, settings, [&config, &settings](Wall& wall) {
    config = check::ReadConfigLines(wall, settings.arguments.front());
  });
  // This refers into the records of `files`, so `files` must live as long as `dos` is used.
  pc::Dos& dos = files.records->door_run.pc.dos;

  // A termination signal ends the check, not only the reader it came in.
  const auto ended = [&host] { return host.Signal() != 0; };
  // `output` stays untouched here: signal 15 gives 128 + 15 = 143.
  if (ended()) return check::kSignalExitBase + host.Signal();
  const check::ReaderRun door_config =
      check::RunReader(host, settings, [](Wall& wall) { door::ReadDoorConfig(wall.door); });
  const bool config_lines_read = door_config.finished || door_config.exit_code == door::kNoTerminalExitCode ||
                                 !check::Contains(door_config.notice, "Error in configuration file");
  const std::optional<WallConfig> wall_config = check::CheckWallSettings(report, host, settings, config);
  if (ended()) return check::kSignalExitBase + host.Signal();
  // the door lines as the door layer read them, when it could
  const door::DoorConfig* door_settings =
      config.opened && config_lines_read ? &door_config.records->door_run.door.config : nullptr;
  if (!facts.settings_file.empty()) {
    report.Line("Settings file " + report.Quoted(settings.arguments.front()) + ", as the door takes it");
    for (const std::string& line : facts.settings_file) report.Line("  " + line);
    report.Line("It stands for the fifteen lines of a configuration file, which the door reads as these:");
  }
  check::ShowSettings(report, config, door_settings, wall_config, settings, dos);
  report.Line("");
  report.Line(std::string("Mode: ") + (inter_bbs ? "InterBBS (IBBS)" : "this BBS alone (no IBBS)"));
  check::CheckDoorLayer(report, door_config, settings, facts, config, dos);

  check::CheckFolders(report, dos, facts, config, door_settings, wall_config, check::DropDirSource(settings),
                      inter_bbs);
  check::CheckPostFile(report, dos, facts);

  if (inter_bbs) check::CheckNodeList(report, host, settings, wall_config, dos);
  if (ended()) return check::kSignalExitBase + host.Signal();
  // This takes `given`, not `settings`: the event log's setting was erased from the copy and would
  // go unmentioned.
  check::ShowHostSettings(report, given, facts, dos);
  const bool clean = report.Clean();
  output = report.Finish();
  return clean ? kCheckPassed : kCheckFoundProblems;
}

}  // namespace wall
