// One run's machine services: the serial port driver's state over the PC stand-in.
#pragma once

#include "machine/com_port.h"
#include "pc/pc.h"

namespace machine {

struct Machine {
  // Places the serial port's receive handler in the program's code.
  explicit Machine(pc::Pc& p);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  pc::Pc& pc;
  ComPortState com;
};

}  // namespace machine
