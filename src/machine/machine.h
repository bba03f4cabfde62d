// One run's machine services: the serial port driver's state over the PC stand-in.
#pragma once

#include "machine/com_port.h"
#include "pc/pc.h"

namespace machine {

struct Machine {
  explicit Machine(pc::Pc& p) : pc(p) {}
  pc::Pc& pc;
  ComPortState com;
};

}  // namespace machine
