#include "wall/program.h"

#include <functional>
#include <memory>
#include <utility>

#include "wall/main_sequence.h"
#include "pc/event_log.h"
#include "wall/moderation.h"
#include "wall/network_status.h"
#include "wall/wall_export.h"
#include "wall/wall_run.h"

namespace wall {

namespace {

int RunSequence(host::Host& host, pc::PcSettings settings, const std::function<void(Wall&)>& sequence,
                std::string* error_line, std::string* notice) {
  // The run's records live together and go away with the run.
  auto run = std::make_unique<WallRun>(host, std::move(settings));
  run->wall.after_change = ExportAfterChange;
  const int exit_code = run->RunToEnd([&run, &sequence] { sequence(run->wall); });
  const pc::Runtime& runtime = run->door_run.pc.runtime;
  if (error_line != nullptr) *error_line = runtime.ErrorLine();
  if (notice != nullptr) *notice = runtime.Notice();
  return exit_code;
}

}  // namespace

int RunWallnote(host::Host& host, pc::PcSettings settings, std::string* error_line, std::string* notice) {
  return RunSequence(host, std::move(settings), MainSequence, error_line, notice);
}

int RunImport(host::Host& host, pc::PcSettings settings, std::string* error_line, std::string* notice) {
  return RunSequence(host, std::move(settings), ImportSequence, error_line, notice);
}

int RunWallCommand(host::Host& host, pc::PcSettings settings, std::string* output, std::string* error_line,
                   std::string* notice) {
  std::string printed;
  const int code = RunSequence(
      host, std::move(settings), [&printed](Wall& wall) { WallCommandSequence(wall, printed); }, error_line, notice);
  if (output != nullptr) *output = std::move(printed);
  return code;
}

int RunStatus(host::Host& host, pc::PcSettings settings, std::string* output, std::string* error_line,
              std::string* notice) {
  settings.environment.erase(std::string(pc::EventLog::kSettingName));
  settings.environment.erase(kExportSetting);
  std::string printed;
  const int code = RunSequence(
      host, std::move(settings), [&printed](Wall& wall) { StatusSequence(wall, printed); }, error_line, notice);
  if (output != nullptr) *output = std::move(printed);
  return code;
}

}  // namespace wall
