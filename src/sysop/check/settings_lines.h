// The check of the configuration's settings, lines 1-15, as the session takes them.
#pragma once

#include <optional>

#include "door/session.h"
#include "host/host.h"
#include "pc/dos.h"
#include "pc/pc.h"
#include "sysop/check/config_lines.h"
#include "sysop/check/report.h"
#include "wall/wall.h"

namespace wall::check {

// Lines 6-15, read by the session's own reader, each checked for what a session makes of it;
// none when the file or its numbers cannot be read.
std::optional<WallConfig> CheckWallSettings(Report& report, host::Host& host, const pc::PcSettings& settings,
                                            const ConfigLines& config);
// Every line as written and as the session takes it, then what the file's shape does to them.
void ShowSettings(Report& report, const ConfigLines& config, const door::DoorConfig* door_config,
                  const std::optional<WallConfig>& wall_config, const pc::PcSettings& settings, pc::Dos& dos);

}  // namespace wall::check
