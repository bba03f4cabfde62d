#include "wall/sysop_screens.h"

#include <algorithm>
#include <string>

#include "door/output.h"
#include "wall/screen_settings.h"
#include "wall/wall_screen.h"

namespace wall {

namespace {
constexpr int kBackground = 0;
}  // namespace

void ShowLowLevelText(Wall& wall) {
  std::string text = LowLevelText(SettingValue(wall.door.pc.settings, kLowLevelTextSetting));
  if (text.empty()) return;
  // the check refuses a longer line; cut all the same, so that it never wraps
  text.resize(std::min(text.size(), kMostLowLevelTextBytes));
  door::DoorSetColor(wall.door, wall.config.MessageColor, kBackground);
  door::DoorWriteLine(wall.door, text);
}

void ShowWallAfterSave(Wall& wall) {
  const bool wanted = ParseShowAfterSave(SettingValue(wall.door.pc.settings, kShowAfterSaveSetting)).value_or(false);
  if (!wanted || !wall.SavedPost) return;
  if (ShowWallFromPost(wall, *wall.SavedPost)) AnyKeyPause(wall);
}

}  // namespace wall
