/*
 * Builds a fresh WallRun, hooks in the change callback, drives the given sequence through the
 * run's end path and copies out the closing texts; the plain program is the same path with
 * MainSequence.
 */
#include "wall/program.h"

#include <memory>
#include <utility>

#include "wall/main_sequence.h"
#include "wall/wall_run.h"

namespace wall {

int RunWallSequence(host::Host& host, pc::PcSettings settings, const std::function<void(Wall&)>& sequence,
                    const std::function<void(Wall&)>& after_change, std::string* error_line, std::string* notice) {
  // The run's records live together and go away with the run.
  auto run = std::make_unique<WallRun>(host, std::move(settings));
  run->wall.after_change = after_change;
  const int exit_code = run->RunToEnd([&run, &sequence] { sequence(run->wall); });
  const pc::Runtime& runtime = run->door_run.pc.runtime;
  // Copied out while the run still exists: the WallRun that holds the runtime is destroyed on
  // return.
  if (error_line != nullptr) *error_line = runtime.ErrorLine();
  if (notice != nullptr) *notice = runtime.Notice();
  return exit_code;
}

int RunWallnote(host::Host& host, pc::PcSettings settings, std::string* error_line, std::string* notice,
                const std::function<void(Wall&)>& after_change) {
  return RunWallSequence(host, std::move(settings), MainSequence, after_change, error_line, notice);
}

}  // namespace wall
