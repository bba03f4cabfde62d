/*
 * Builds pc, machine and door in that order, each needing the ones before it.
 */
#include "door/door_run.h"

#include <utility>

namespace door {

DoorRun::DoorRun(host::Host& host, pc::PcSettings settings)
    : pc(host, std::move(settings)), machine(pc), door(pc, machine) {}

int DoorRun::RunToEnd(const std::function<void()>& body) { return pc::RunToEnd(pc, body); }

}  // namespace door
