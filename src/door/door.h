// One run's door layer: the session records, the interpreter state and the machine below.
#pragma once

#include <string>

#include "door/ansi_interpreter.h"
#include "door/caller_keys.h"
#include "door/late_wrap.h"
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
  // Why the session ends, for the sysop's log, when the code that ends it knows (a
  // watchdog's message, the end of the main sequence); empty otherwise.
  std::string end_reason;
  // The caller's stream rewritten for a terminal that wraps late.
  LateWrapState late_wrap;
  // The line of the drop file where text stood in place of a number, when that ended its
  // reading (0 otherwise), for the sysop's check to name.
  int drop_file_bad_number_line = 0;
  // The caller's keys between one press and the next.
  CallerKeyState caller_keys;
  // A colour has been sent to the caller: the first clear of the screen comes after one.
  bool colour_sent = false;
};

}  // namespace door
