/*
 * Shows a fatal message locally, stores it as the log's reason, then halts.
 */
#include "door/door_error.h"

namespace door {

void DoorError(Door& door, std::string_view message) {
  door.pc.console.Write("\x07\x07");
  door.pc.console.Write(message);
  door.pc.console.WriteLine("");
  door.pc.runtime.SetNotice(message);
  door.pc.runtime.Halt(0);
}

}  // namespace door
