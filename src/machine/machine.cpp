/*
 * Registers a receive routine that captures this object by its address.
 */
#include "machine/machine.h"

namespace machine {

Machine::Machine(pc::Pc& p) : pc(p) {
  com.HandlerAddress = pc.cpu.vectors.PlaceRoutine([this] { ComReceiveInterrupt(*this); });
}

}  // namespace machine
