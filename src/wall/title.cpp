#include "wall/title.h"

#include <optional>
#include <string>

#include "door/ansi_art.h"
#include "door/output.h"
#include "wall/screen_settings.h"
#include "wall/title_file.h"
#include "wall/title_pieces.h"
#include "wall/wall_screen.h"

namespace wall {

namespace {

constexpr int kTitleFirstRow = 1;  // the clear homes the cursor

// The sysop's title when the setting names one that can be shown; a file that cannot is
// logged, and the built-in banner stands in for it.
std::optional<door::AnsiArt> SysopTitle(Wall& wall) {
  const std::string_view path = SettingValue(wall.door.pc.settings, kTitleSetting);
  if (path.empty()) return std::nullopt;
  TitleFile title = ReadTitleFile(wall.door.pc.dos, path);
  if (!title.failure.empty()) {
    wall.door.pc.log.Write(std::string(kTitleSetting) + " " + title.host_path + " is " + title.failure +
                           ": the built-in title is shown");
  }
  return std::move(title.art);
}

}  // namespace

void ShowTitle(Wall& wall) {
  door::Door& door = wall.door;
  const std::optional<door::AnsiArt> sysop_title = SysopTitle(wall);
  door::DoorClearScreen(door);
  if (sysop_title) {
    door::DoorWriteArt(door, *sysop_title, kTitleFirstRow);
  } else {
    // The pieces carry their own escape codes and go out as they are, with or without graphics.
    for (const TitlePiece& piece : TitlePieces()) {
      if (piece.ends_line) {
        door::DoorWriteLine(door, piece.text);
      } else {
        door::DoorWrite(door, piece.text);
      }
    }
  }
  door::DoorWriteLine(door, "");
  door::DoorWriteLine(door, "");
  AnyKeyPause(wall);
}

}  // namespace wall
