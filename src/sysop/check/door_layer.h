// The check of door lines 1-5 and the drop file, as the session's own reader reads them.
#pragma once

#include "pc/dos.h"
#include "pc/pc.h"
#include "sysop/check/check.h"
#include "sysop/check/config_lines.h"
#include "sysop/check/reader_run.h"
#include "sysop/check/report.h"

namespace wall::check {

// The drop file and the session it would start: the caller, the port and the line behind it.
void CheckDoorLayer(Report& report, const ReaderRun& run, const pc::PcSettings& settings, const HostFacts& facts,
                    const ConfigLines& config, pc::Dos& dos);

}  // namespace wall::check
