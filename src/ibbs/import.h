// The import of inbound packets: the posts that other systems sent, moved from the inbound
// directory into the wall.
//
// The import does not write the wall itself: the application gives it a PostSink, the one
// way in, which appends a batch of posts and deletes their packets as one step under the
// wall's lock. So each post reaches the wall once and its packet goes only after the post
// is safely on disk: a full disk keeps the packet, a crash in between is finished by the
// next change of the wall, and two copies of the door importing the same folder at once
// take each packet once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "ibbs/packet.h"

namespace ibbs {

// A packet file that a post was read from.
struct PacketFile {
  std::string path;       // as the import opened it
  std::string host_path;  // where the host has it, to find it again from any directory
};

// The posts of one batch of packets, in order, and the packet of each post.
struct ImportBatch {
  std::vector<PacketPost> posts;
  std::vector<PacketFile> packets;
};

// What the application gives the import.
class PostSink {
 public:
  virtual ~PostSink() = default;
  // Locks the wall against every other copy of the door, calls `read_packets` to fill the
  // batch with the posts of the packets that are still there, appends the posts in order
  // and deletes their packets once the posts are on disk.
  virtual void AppendAndDelete(const std::function<void(ImportBatch&)>& read_packets) = 0;
};

// Packets taken in one step, at most. Each step reads the wall and its records whole and
// writes them anew, and they grow through an import until it trims the wall at the end, so
// fewer steps save much of a large import's time; each keeps the wall locked meanwhile.
inline constexpr std::size_t kBatchPackets = 2500;

// One entry of the inbound directory that is a packet.
struct InboundPacket {
  std::string name;  // as it is on disk
  std::int64_t modified_ns = 0;
  bool read_only = false;
};

// Sorts packets into the order they arrived: modification time, then name.
void SortByArrival(std::vector<InboundPacket>& packets);

// The packets in the inbound directory (ordinary files whose names IsPacketName takes,
// read-only ones included, hidden ones not), in the order they arrived. A directory that is
// missing, or is no directory, has none.
std::vector<InboundPacket> ListInboundPackets(pc::Dos& dos, std::string_view inbound_dir);

// Moves every inbound packet into the wall through the sink, in the order they arrived.
// Each field loses its escape sequences whole (WithoutEscapeSequences) and is then filtered
// as typed text is (door::PrintableText): nothing of a packet can act on a caller's terminal
// or break a record. Without packets the sink is not called
// and the wall is not touched. A packet that is gone (another copy of the door took it) is
// passed over, and so is one that is no ordinary file of the folder (a symbolic link, a FIFO,
// a device), which stays where it is unread; one that cannot be opened ends the import
// quietly, leaving it and those after it for the next run. A read-only packet, which could
// not be deleted, ends the program with run-time error 5 after the packets before it; its
// post is not imported. Returns the number of posts appended.
std::size_t ImportPackets(door::Door& door, std::string_view inbound_dir, PostSink& sink);

}  // namespace ibbs
