// One whole run of the program: the door layer's run with the wall application's records on
// top, made when the run starts and dropped when it ends. The program entry and the
// whole-session tests build it the same way, so each run starts from fresh state.
#pragma once

#include <functional>

#include "door/door_run.h"
#include "host/host.h"
#include "pc/pc.h"
#include "wall/wall.h"

namespace wall {

class WallRun {
 public:
  WallRun(host::Host& host, pc::PcSettings settings);
  WallRun(const WallRun&) = delete;
  WallRun& operator=(const WallRun&) = delete;

  // Runs `body` through the program's one end path; returns the exit code.
  int RunToEnd(const std::function<void()>& body) { return door_run.RunToEnd(body); }

  door::DoorRun door_run;
  Wall wall;
};

}  // namespace wall
