// The check of the sysop's own screens: the title file as a session would read and draw it
// (what of it is cut, and why one that cannot be shown is not), the low-level line and the
// wall after a save.
#pragma once

#include "pc/dos.h"
#include "pc/pc.h"
#include "sysop/check/report.h"

namespace wall::check {

void CheckSysopScreens(Report& report, pc::Dos& dos, const pc::PcSettings& settings);

}  // namespace wall::check
