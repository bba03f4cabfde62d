#include "wall/program.h"

#include <exception>
#include <memory>

#include "door/door.h"
#include "machine/machine.h"
#include "wall/main_sequence.h"
#include "wall/wall.h"

namespace wall {

int RunWallnote(host::Host& host, pc::PcSettings settings, std::string* error_line, std::string* notice) {
  // The run's records live together and go away with the run.
  auto machine_pc = std::make_unique<pc::Pc>(host, std::move(settings));
  pc::Pc& pc = *machine_pc;
  auto machine = std::make_unique<machine::Machine>(pc);
  auto door = std::make_unique<door::Door>(pc, *machine);
  auto application = std::make_unique<Wall>(*door);
  try {
    try {
      MainSequence(*application);
    } catch (const std::exception& failure) {
      pc.runtime.RunError(pc::runtime_error::kInternalError, failure.what());
    }
  } catch (const pc::ProgramHalt&) {
  }
  pc.runtime.RunExitProcedures();
  pc.Present();
  if (error_line != nullptr) *error_line = pc.runtime.ErrorLine();
  if (notice != nullptr) *notice = pc.runtime.Notice();
  return pc.runtime.ExitCode();
}

}  // namespace wall
