// Multitasker detection and the release of idle time to it.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace machine {

// Tries DESQview, Windows in enhanced mode, OS/2 2.0 and OS/2 2.1+ in that order through the
// software interrupts; returns the first kind found (1-4), or 0 for none.
std::int16_t DetectMultitasker(pc::Pc& pc);
// Gives the rest of the time slice back to the multitasker of the given kind.
void ReleaseTimeSlice(pc::Pc& pc, std::int16_t kind);

}  // namespace machine
