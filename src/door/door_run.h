// One run of the door layer: the PC stand-in, the machine services over it and the door's
// records, made together when the run starts and dropped together when it ends. The program
// builds it inside the application's run, and the door-layer tests build it alone.
#pragma once

#include <functional>

#include "door/door.h"
#include "host/host.h"
#include "machine/machine.h"
#include "pc/pc.h"

namespace door {

class DoorRun {
 public:
  DoorRun(host::Host& host, pc::PcSettings settings);
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  // Runs `body` through the program's one end path (pc::RunToEnd): an end inside it, the
  // shutdown once, the last screen presented. Returns the exit code.
  int RunToEnd(const std::function<void()>& body);

  pc::Pc pc;
  machine::Machine machine;
  Door door;
};

}  // namespace door
