/*
 * Binds the receive handler to this Machine, so it must stay put.
 */
#include "machine/machine.h"

namespace machine {

Machine::Machine(pc::Pc& p) : pc(p) {
  com.handler_address = pc.cpu.vectors.PlaceRoutine([this] { ComReceiveInterrupt(*this); });
}

}  // namespace machine
