// The end-of-program procedure that hands the machine back to the BBS: colours reset, the
// serial port closed, the status-line rows cleared with the cursor left at row 24.
#pragma once

#include <functional>

#include "machine/machine.h"

namespace machine {

// Registers the shutdown as the program's one end-of-program procedure. `reset_colour` sets
// light grey on black on both screens (the door output's colour call, which lives above).
void RegisterDoorShutdown(Machine& machine, std::function<void()> reset_colour);

}  // namespace machine
