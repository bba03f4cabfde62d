// The check of NODE.DAT in InterBBS mode, as the session's own reader takes it.
#pragma once

#include <optional>

#include "host/host.h"
#include "pc/dos.h"
#include "pc/pc.h"
#include "sysop/check/report.h"
#include "wall/wall.h"

namespace wall::check {

// This system's address and the other systems, or why the session would not take the file.
void CheckNodeList(Report& report, host::Host& host, const pc::PcSettings& settings,
                   const std::optional<WallConfig>& wall_config, pc::Dos& dos);

}  // namespace wall::check
