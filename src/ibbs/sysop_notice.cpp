/*
 * Shows the message and records it as the run's notice before the optional delay, since the halt
 * at the end does not return.
 */
#include "ibbs/sysop_notice.h"

#include "door/output.h"

namespace ibbs {

void TellSysopAndEnd(door::Door& door, std::string_view message, SetupErrorPause pause) {
  door::DoorWriteLine(door, "");
  door::DoorWriteLine(door, message);
  door::DoorWriteLine(door, "");
  door.pc.runtime.SetNotice(message);
  if (pause == SetupErrorPause::kPause) door.pc.Delay(kSetupErrorPause_ms);
  door.pc.runtime.Halt(kSetupErrorExitCode);
}

}  // namespace ibbs
