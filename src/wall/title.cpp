#include "wall/title.h"

#include "door/output.h"
#include "wall/title_pieces.h"
#include "wall/wall_screen.h"

namespace wall {

void ShowTitle(Wall& wall) {
  door::Door& door = wall.door;
  door::DoorClearScreen(door);
  // The pieces carry their own escape codes and go out as they are, with or without graphics.
  for (const TitlePiece& piece : TitlePieces()) {
    if (piece.ends_line) {
      door::DoorWriteLine(door, piece.text);
    } else {
      door::DoorWrite(door, piece.text);
    }
  }
  door::DoorWriteLine(door, "");
  door::DoorWriteLine(door, "");
  AnyKeyPause(wall);
}

}  // namespace wall
