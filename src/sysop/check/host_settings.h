// The check of the WALLNOTE_ settings: each as given, what the host refuses or does not know,
// and whether the log named there can be written.
#pragma once

#include "pc/dos.h"
#include "pc/pc.h"
#include "sysop/check/check.h"
#include "sysop/check/report.h"

namespace wall::check {

void ShowHostSettings(Report& report, const pc::PcSettings& settings, const HostFacts& facts, pc::Dos& dos);

}  // namespace wall::check
