// Multitasker detection and the release of idle time to it.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace machine {

// The multitasker the door runs under, in the order detection tries them.
enum class MultitaskerKind : std::int16_t {
  kNone = 0,
  kDesqview = 1,
  kWindowsEnhanced = 2,  // Windows in enhanced mode
  kOs2Version20 = 3,     // an OS/2 2.0 DOS session
  kOs2Version21 = 4,     // an OS/2 2.1 or later DOS session
};

// Tries DESQview, Windows in enhanced mode, OS/2 2.0 and OS/2 2.1+ in that order through the
// software interrupts; returns the first kind found, or kNone.
MultitaskerKind DetectMultitasker(pc::Pc& pc);
// Gives the rest of the time slice back to the multitasker of the given kind; nothing for
// kNone or a value outside the kinds.
void ReleaseTimeSlice(pc::Pc& pc, MultitaskerKind kind);

}  // namespace machine
