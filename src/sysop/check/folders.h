// The check of the folders a session uses and of the wall's file in the door's folder.
#pragma once

#include <optional>
#include <string>

#include "door/session.h"
#include "pc/dos.h"
#include "sysop/check/check.h"
#include "sysop/check/config_lines.h"
#include "sysop/check/report.h"
#include "wall/wall.h"

namespace wall::check {

// The folders a session uses: the drop file's, the three of InterBBS mode, the door's own.
void CheckFolders(Report& report, pc::Dos& dos, const HostFacts& facts, const ConfigLines& config,
                  const door::DoorConfig* door_settings, const std::optional<WallConfig>& wall_config,
                  const std::string& drop_dir_source, bool inter_bbs);
// The wall: a session appends the caller's post to it and rewrites it, so the door's user
// must be able to write it (a missing one is made in the door's folder, checked above).
void CheckPostFile(Report& report, pc::Dos& dos, const HostFacts& facts);

}  // namespace wall::check
