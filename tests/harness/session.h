// The whole test harness in one include, for tests of the wall application: the temporary
// folder, the door-layer fixture and the whole-session fixtures. Tests of a lower layer
// include only their own part (harness/temp_folder.h for host and pc, harness/door_test.h for
// the door layer), so they link nothing above the layer they test.
#pragma once

#include "harness/door_test.h"
#include "harness/session_test.h"
#include "harness/temp_folder.h"
