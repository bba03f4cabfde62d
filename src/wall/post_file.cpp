/*
 * Puts posts into the post file, takes old ones out, and builds the entries for the record of
 * origins. Single changes go straight to ChangePostFile. Inbound packets take a longer path:
 * ImportInboundPackets hands a WallPostSink to ibbs::ImportPackets, and the sink judges each post,
 * compares it with the record of received posts and queues its packet for deletion. The sink also
 * counts the posts taken, and that count decides whether the wall is trimmed, logged and marked as
 * changed.
 */
#include "wall/post_file.h"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "door/door_log.h"
#include "door/output.h"
#include "ibbs/import.h"
#include "ibbs/node_list.h"
#include "ibbs/packet.h"
#include "posts/post_store.h"
#include "posts/received_posts.h"
#include "wall/post_rules.h"

namespace wall {

void AppendPost(Wall& wall, std::string_view author, std::string_view line1, std::string_view line2,
                std::string_view origin) {
  PostRecord post;
  post.Author = author;
  post.Line1 = line1;
  post.Line2 = line2;
  post.Origin = origin;
  ChangePostFile(wall.door.pc, &post, RecordLines(wall.InterBbsMode), kNeverTrim);
}

PostOrigin SavedHereOrigin(Wall& wall, const PostRecord& post) {
  pc::Pc& pc = wall.door.pc;
  PostOrigin origin;
  origin.arrival = PostArrival::kSavedHere;
  origin.reached_utc_s = pc.dos.UtcSeconds();
  origin.utc_offset_s = pc.dos.UtcOffsetS();
  if (wall.InterBbsMode) origin.origin_address = ibbs::AddressKey(wall.node_list.OwnAddress());
  // Kept beside the handle, so a post that went out under a handle still leads back to the
  // session's user name.
  origin.caller_name = wall.door.session.UserName.str();
  origin.handle = post.Author.str();
  if (wall.door.session.NodeNumber > 0) origin.node = std::to_string(wall.door.session.NodeNumber);
  return origin;
}

PostOrigin ImportedOrigin(pc::Pc& pc, const PostRecord& post) {
  PostOrigin origin;
  origin.arrival = PostArrival::kImported;
  origin.reached_utc_s = pc.dos.UtcSeconds();
  origin.utc_offset_s = pc.dos.UtcOffsetS();
  origin.origin_address = ibbs::OriginAddressKey(post.Origin.view());
  return origin;
}

// With no post to append, kAlwaysTrim makes the change a removal alone.
void TrimOldestPost(Wall& wall) {
  ChangePostFile(wall.door.pc, nullptr, RecordLines(wall.InterBbsMode), kAlwaysTrim);
}

namespace {

// The wall as the import sees it: each batch of packets goes in through one locked change
// that appends their posts and then deletes them. A packet whose post the record of received
// posts holds (the same name, the same lines) is deleted without its post, and logged.
class WallPostSink : public ibbs::PostSink {
 public:
  explicit WallPostSink(Wall& wall) : wall_(wall) {}
  // The first callback fills record, taken and damaged, and the second writes from them, so they
  // live out here and the callbacks must run in that order.
  void AppendAndDelete(const std::function<void(ibbs::ImportBatch&)>& read_packets) override {
    pc::Pc& pc = wall_.door.pc;
    std::vector<ReceivedPost> record;
    std::vector<ReceivedPost> taken;
    bool damaged = false;
    const std::int64_t now_s = ibbs::DosSeconds(pc.dos.GetDate(), pc.dos.GetTime());
    AppendPostsConsuming(
        pc, kInterBbsRecordLines,
        [&](std::vector<PostRecord>& posts, std::vector<ConsumedFile>& files) {
          record = ReadReceivedPosts(pc, PathsOf(pc).received, damaged);
          if (damaged) {
            pc.log.Write("record of received posts damaged file=" + pc::EventLog::Quoted(kReceivedPostsFileName) +
                         " (what could not be read is passed over)");
          }
          // Name and hash count together: a packet name used again for other lines is a new post.
          // Each post taken joins the set as well, so a repeat within one batch is caught too.
          std::set<std::pair<std::string, std::uint64_t>> seen;
          for (const ReceivedPost& old : record) seen.emplace(old.packet, old.hash);
          ibbs::ImportBatch batch;
          read_packets(batch);
          for (std::size_t n = 0; n < batch.posts.size(); ++n) {
            ibbs::PacketPost& packet = batch.posts[n];
            ibbs::PacketFile& file = batch.packets[n];
            // Refused by the sysop's rules (and logged): its packet goes, its post never comes.
            if (JudgeImportedPost(wall_, packet, file.host_path) != ImportVerdict::kTaken) {
              files.push_back(ConsumedFile{std::move(file.path), std::move(file.host_path)});
              continue;
            }
            ReceivedPost received;
            received.received_s = now_s;
            received.hash = PostLinesHash(packet.Author.view(), packet.Line1.view(), packet.Line2.view(),
                                          packet.Origin.view());
            // The name after the last backslash; with none, find_last_of gives npos, npos + 1
            // wraps to 0 and the whole path is the name.
            received.packet = PacketKeyName(file.path.substr(file.path.find_last_of('\\') + 1));
            received.sender = ibbs::OriginAddressKey(packet.Origin.view());
            received.author = packet.Author.str();
            if (!seen.emplace(received.packet, received.hash).second) {
              pc.log.Write("packet received before passed over file=" + pc::EventLog::Quoted(file.host_path) +
                           " author=" + pc::EventLog::Quoted(received.author));
            } else {
              PostRecord post;
              post.Author = packet.Author;
              post.Line1 = packet.Line1;
              post.Line2 = packet.Line2;
              post.Origin = packet.Origin;
              posts.push_back(post);
              taken.push_back(std::move(received));
            }
            // Reached for repeats as well as new posts, so both kinds of packet are deleted. The
            // paths are moved out here, so everything that reads them stands above.
            files.push_back(ConsumedFile{std::move(file.path), std::move(file.host_path)});
          }
        },
        [&](const PostFilePaths& paths) {
          // A damaged record is rewritten even when no post was taken, which drops the part that
          // could not be read.
          if (taken.empty() && !damaged) return;
          record.insert(record.end(), taken.begin(), taken.end());
          WriteReceivedPosts(pc, paths.received, KeptReceivedPosts(record, now_s));
        },
        [&](const PostRecord& post) { return ImportedOrigin(pc, post); });
    // Refused and repeated posts are not counted.
    appended_ += taken.size();
  }
  // The posts appended so far.
  std::size_t Appended() const { return appended_; }

 private:
  Wall& wall_;
  std::size_t appended_ = 0;
};

}  // namespace

std::size_t ImportInboundPackets(Wall& wall) {
  WallPostSink sink(wall);
  ibbs::ImportPackets(wall.door, wall.config.InboundDir.view(), sink);
  const std::size_t imported = sink.Appended();
  // With nothing appended, the post file isn't trimmed here, even if it already holds more than
  // MaxPosts posts.
  if (imported > 0) {
    TrimPostFileTo(wall.door.pc, kInterBbsRecordLines, wall.config.MaxPosts);
    door::LogPacketsImported(wall.door, static_cast<int>(imported));
    WallChanged(wall);
  }
  return imported;
}

}  // namespace wall
