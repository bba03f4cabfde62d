/*
 * Runs the InterBBS import as an unattended sequence. Configuration, post rules and node list are
 * loaded first, then the existing posts are checked against the four-line record, and only after
 * that are inbound packets taken in. Halt ends the run on both outcomes. RunImport gives
 * RunWallSequence this sequence together with ExportAfterChange.
 */
#include "sysop/import.h"

#include <cstddef>
#include <utility>

#include "ibbs/node_list.h"
#include "pc/runtime.h"
#include "posts/post_records.h"
#include "posts/post_store.h"
#include "posts/wall_fit.h"
#include "sysop/export/wall_export.h"
#include "wall/config.h"
#include "wall/post_file.h"
#include "wall/post_rules.h"
#include "wall/program.h"

namespace wall {

void ImportSequence(Wall& wall) {
  door::Door& door = wall.door;
  door.session.DoorName = kDoorName;
  wall.Unattended = true;
  ReadWallConfig(wall);
  LoadPostRules(wall);
  wall.InterBbsMode = true;
  ibbs::LoadNodeList(door, wall.node_list, ibbs::SetupErrorPause::kNone);
  // A wall kept in normal mode would take a four-line record that no mode reads whole.
  ModeFitCheck fit(true);
  ForEachPost(door.pc, kInterBbsRecordLines, [&fit](std::size_t number, const PostRecord& post) { fit.Take(number, post); });
  if (!fit.Fits()) {
    door.pc.runtime.SetNotice(ImportMisfitReason(fit.FirstMisfit()));
    // Halt must not return here, or packets would be added to a wall that does not fit.
    door.pc.runtime.Halt(kImportRefusedExitCode);
  }
  ImportInboundPackets(wall);
  door.pc.runtime.Halt(0);
}

int RunImport(host::Host& host, pc::PcSettings settings, std::string* error_line, std::string* notice) {
  return RunWallSequence(host, std::move(settings), ImportSequence, ExportAfterChange, error_line, notice);
}

}  // namespace wall
