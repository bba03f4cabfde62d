#include "wall/wall_screen.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/input.h"
#include "door/output.h"
#include "posts/post_records.h"
#include "posts/post_store.h"
#include "wall/post_frame.h"

namespace wall {

namespace {

constexpr int kPostsPerPause = 4;
constexpr int kBackground = 0;

void SetColor(Wall& wall, int foreground) { door::DoorSetColor(wall.door, foreground, kBackground); }

// One post in its frame, in the configured colours.
void ShowPost(Wall& wall, const PostRecord& post) {
  ShowPostHeader(wall, post.Author.view());
  SetColor(wall, wall.config.MessageColor);
  door::DoorWriteLine(wall.door, post.Line1.view());
  door::DoorWriteLine(wall.door, post.Line2.view());
  if (wall.InterBbsMode) door::DoorWriteLine(wall.door, post.Origin.view());
  SetColor(wall, wall.config.BoxColor);
  door::DoorWriteLine(wall.door, std::string(kClosingRuleBytes, kDoubleRule));
}

}  // namespace

void ShowPostHeader(Wall& wall, std::string_view author) {
  door::Door& door = wall.door;
  SetColor(wall, wall.config.BoxColor);
  door::DoorWrite(door, std::string(kLeadRuleBytes, kDoubleRule) + " ");
  SetColor(wall, wall.config.FromLabelColor);
  door::DoorWrite(door, kFromLabel);
  SetColor(wall, wall.config.AuthorColor);
  door::DoorWrite(door, author);
  door::DoorWrite(door, " ");
  SetColor(wall, wall.config.BoxColor);
  const std::size_t fill = HeaderFillBytes(author.size());
  door::DoorWrite(door, std::string(fill, kDoubleRule));
  door::DoorWriteLine(door, std::string(1, kDoubleRule));
}

void ShowWall(Wall& wall) {
  std::size_t count = 0;
  if (!ReadNewestPosts(wall.door.pc, RecordLines(wall.InterBbsMode), wall.PostTable, count)) return;
  int shown = 1;
  for (std::size_t index = 0; index < count; ++index) {
    ShowPost(wall, wall.PostTable[index]);
    if (shown == kPostsPerPause) {
      AnyKeyPause(wall);
      shown = 0;
    }
    ++shown;
  }
  wall.PostCount = static_cast<std::int16_t>(count);
}

void AnyKeyPause(Wall& wall) {
  door::DoorSetColor(wall.door, 12, 0);
  door::DoorWriteLine(wall.door, "                                 - Any Key -");
  door::DoorGetKey(wall.door);
}

}  // namespace wall
