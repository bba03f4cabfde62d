/*
 * Shows posts in coloured frames, in groups of four with a key pause between. ShowWall and
 * ShowWallFromPost both read the post file afresh into the shared PostTable and hand a range of it
 * to ShowPosts, which draws each entry through ShowPost and ShowPostHeader. They differ in the
 * starting entry and in when PostCount is set.
 */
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
  // The origin line is shown in InterBBS mode only, the same flag that picks the record length
  // when the file is read.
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
  // Written apart from the fill, so the rule keeps one character even when the fill is 0 for a
  // long author.
  door::DoorWriteLine(door, std::string(1, kDoubleRule));
}

namespace {

// Entries first..count-1 of PostTable, a key pause after every fourth shown.
void ShowPosts(Wall& wall, std::size_t first, std::size_t count) {
  // The number of the current post within its group. After the fourth it goes to 0 and the
  // increment makes it 1 again, so 9 posts pause after the 4th and 8th, and 8 posts pause after
  // the last one too.
  int shown = 1;
  for (std::size_t index = first; index < count; ++index) {
    ShowPost(wall, wall.PostTable[index]);
    if (shown == kPostsPerPause) {
      AnyKeyPause(wall);
      shown = 0;
    }
    ++shown;
  }
}

// Compares text alone, so two posts with the same author, lines and origin count as one and the
// same.
bool SamePost(const PostRecord& a, const PostRecord& b) {
  return a.Author.view() == b.Author.view() && a.Line1.view() == b.Line1.view() && a.Line2.view() == b.Line2.view() &&
         a.Origin.view() == b.Origin.view();
}

}  // namespace

void ShowWall(Wall& wall) {
  std::size_t count = 0;
  if (!ReadNewestPosts(wall.door.pc, RecordLines(wall.InterBbsMode), wall.PostTable, count)) return;
  ShowPosts(wall, 0, count);
  wall.PostCount = static_cast<std::int16_t>(count);
}

bool ShowWallFromPost(Wall& wall, const PostRecord& post) {
  std::size_t count = 0;
  if (!ReadNewestPosts(wall.door.pc, RecordLines(wall.InterBbsMode), wall.PostTable, count)) return false;
  wall.PostCount = static_cast<std::int16_t>(count);
  // One past the index looked at, searched from the newest back. With 5 posts and a match at index
  // 3 it stops at 4, and indexes 3 and 4 are shown. It reaches 0 when nothing matches or the wall
  // is empty.
  std::size_t first = count;
  while (first > 0 && !SamePost(wall.PostTable[first - 1], post)) --first;
  if (first == 0) return false;
  // Cleared only once the post is found, so a false return leaves the screen as it was.
  door::DoorClearScreen(wall.door);
  ShowPosts(wall, first - 1, count);
  return true;
}

void AnyKeyPause(Wall& wall) {
  door::DoorSetColor(wall.door, 12, 0);
  door::DoorWriteLine(wall.door, "                                 - Any Key -");
  door::DoorGetKey(wall.door);
}

}  // namespace wall
