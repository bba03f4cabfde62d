// One run's door layer: the session records, the interpreter state and the machine below.
#pragma once

#include "door/ansi_interpreter.h"
#include "door/screen_save.h"
#include "door/session.h"
#include "machine/machine.h"
#include "pc/pc.h"

namespace door {

struct Door {
  Door(pc::Pc& p, machine::Machine& m) : pc(p), machine(m) {}
  pc::Pc& pc;
  machine::Machine& machine;
  DoorSession session;
  DoorConfig config;
  AnsiState ansi;
  ScreenCopies screens;
  // A watchdog is ending the session: its message is being written.
  bool session_ending = false;
};

}  // namespace door
