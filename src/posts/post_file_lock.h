// The lock on the post file: every reader holds a shared one, every change an exclusive one.
#pragma once

#include "pc/pc.h"

namespace wall {

// Opens the post file and locks it; retries while the file locked is no longer the one the
// name stands for (another copy renamed a rewrite over it meanwhile). False when it cannot
// be opened for reading; failures to open for a change or to lock end the program.
bool OpenLocked(pc::Pc& pc, bool for_change, int& handle);

}  // namespace wall
