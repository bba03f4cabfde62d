/*
 * Builds the door run first, because Wall keeps a reference to its door.
 */
#include "wall/wall_run.h"

#include <utility>

namespace wall {

WallRun::WallRun(host::Host& host, pc::PcSettings settings)
    : door_run(host, std::move(settings)), wall(door_run.door) {}

}  // namespace wall
