#include "wall/post_file.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "door/door_log.h"
#include "door/output.h"
#include "ibbs/import.h"
#include "wall/main_sequence.h"
#include "wall/post_frame.h"
#include "wall/post_store.h"
#include "wall/wall_export.h"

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

void AppendPost(Wall& wall, std::string_view author, std::string_view line1, std::string_view line2,
                std::string_view origin) {
  PostRecord post;
  post.Author = author;
  post.Line1 = line1;
  post.Line2 = line2;
  post.Origin = origin;
  ChangePostFile(wall.door.pc, &post, RecordLines(wall.InterBbsMode), kNeverTrim);
}

void TrimOldestPost(Wall& wall) {
  ChangePostFile(wall.door.pc, nullptr, RecordLines(wall.InterBbsMode), kAlwaysTrim);
}

namespace {

// The wall as the import sees it: each batch of packets goes in through one locked change
// that appends their posts and then deletes them.
class WallPostSink : public ibbs::PostSink {
 public:
  explicit WallPostSink(Wall& wall) : wall_(wall) {}
  void AppendAndDelete(const std::function<void(ibbs::ImportBatch&)>& read_packets) override {
    AppendPostsConsuming(wall_.door.pc, kInterBbsRecordLines,
                         [&](std::vector<PostRecord>& posts, std::vector<ConsumedFile>& files) {
                           ibbs::ImportBatch batch;
                           read_packets(batch);
                           for (const ibbs::PacketPost& packet : batch.posts) {
                             PostRecord post;
                             post.Author = packet.Author;
                             post.Line1 = packet.Line1;
                             post.Line2 = packet.Line2;
                             post.Origin = packet.Origin;
                             posts.push_back(post);
                           }
                           for (ibbs::PacketFile& packet : batch.packets) {
                             files.push_back(ConsumedFile{std::move(packet.path), std::move(packet.host_path)});
                           }
                         });
  }

 private:
  Wall& wall_;
};

}  // namespace

std::size_t ImportInboundPackets(Wall& wall) {
  WallPostSink sink(wall);
  const std::size_t imported = ibbs::ImportPackets(wall.door, wall.config.InboundDir.view(), sink);
  if (imported > 0) {
    TrimPostFileTo(wall.door.pc, kInterBbsRecordLines, wall.config.MaxPosts);
    door::LogPacketsImported(wall.door, static_cast<int>(imported));
    ExportAfterChange(wall);
  }
  return imported;
}

}  // namespace wall
