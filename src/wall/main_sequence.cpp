/*
 * Runs one caller's visit from door start-up to the closing Halt, passing settings, mode, node
 * list and the caller's answer along in the shared Wall.
 */
#include "wall/main_sequence.h"

#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "ibbs/distribution.h"
#include "ibbs/node_list.h"
#include "wall/config.h"
#include "wall/post_dialog.h"
#include "wall/post_file.h"
#include "wall/post_rules.h"
#include "wall/sysop_screens.h"
#include "wall/title.h"
#include "wall/wall_screen.h"

namespace wall {

void MainSequence(Wall& wall) {
  door::Door& door = wall.door;
  door::DoorStartup(door);
  door.session.DoorName = kDoorName;
  ReadWallConfig(wall);
  // Needed before the import below, which judges each inbound post by these rules.
  LoadPostRules(wall);
  for (const std::string& word : door.pc.settings.arguments) {
    if (IsInterBbsWord(word)) wall.InterBbsMode = true;
  }
  if (wall.InterBbsMode) {
    ibbs::LoadNodeList(door, wall.node_list);
    ibbs::CheckOutboundDir(door, wall.config.OutboundDir.view(), wall.node_list);
    ImportInboundPackets(wall);
  }
  ShowTitle(wall);
  ShowWall(wall);
  if (wall.LevelTooLow) {
    ShowLowLevelText(wall);
    AnyKeyPause(wall);
  }
  AskToPost(wall);
  // AskToPost returns at once for a caller below the level and leaves WantsToPost untouched, so it
  // is cleared here.
  if (wall.LevelTooLow) wall.WantsToPost = false;
  if (wall.WantsToPost) PostEntryDialog(wall);
  ShowWallAfterSave(wall);
  door.end_reason = "normal end";
  door.pc.runtime.Halt(0);
}

}  // namespace wall
