#include "ibbs/import.h"

#include <algorithm>
#include <optional>

#include "door/escape_sequences.h"
#include "door/input.h"
#include "ibbs/file_names.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace ibbs {

namespace {

namespace re = pc::runtime_error;

// The count of packets is the one bound a batch needs: a post is four fields of at most 255
// bytes, however long the lines of its packet, so a full batch holds about a megabyte.
static_assert(kBatchPackets * kPacketLines * ShortString::kCapacity <= 1024 * 1024);

void Filter(ShortString& line) { line.Assign(door::ForeignText(line.view())); }

}  // namespace

void SortByArrival(std::vector<InboundPacket>& packets) {
  std::stable_sort(packets.begin(), packets.end(), [](const InboundPacket& a, const InboundPacket& b) {
    if (a.modified_ns != b.modified_ns) return a.modified_ns < b.modified_ns;
    return a.name < b.name;
  });
}

std::vector<InboundPacket> ListInboundPackets(pc::Dos& dos, std::string_view inbound_dir) {
  std::vector<InboundPacket> packets;
  pc::FindData found;
  for (int error = dos.FindFirst(InFolder(inbound_dir, "*"), 0, found); error == 0; error = dos.FindNext(found)) {
    if (!IsPacketName(found.name)) continue;
    InboundPacket packet;
    packet.name = found.name;
    packet.modified_ns = found.modified_ns;
    packet.read_only = (found.attributes & pc::attribute::kReadOnly) != 0;
    packets.push_back(std::move(packet));
  }
  SortByArrival(packets);
  return packets;
}

std::size_t ImportPackets(door::Door& door, std::string_view inbound_dir, PostSink& sink) {
  pc::Pc& pc = door.pc;
  const std::vector<InboundPacket> packets = ListInboundPackets(pc.dos, inbound_dir);
  if (packets.empty()) return 0;
  // Each packet's host path, for the sink: the folder's once, then the name as it is on disk.
  std::string host_folder = pc.dos.HostPath(inbound_dir);
  if (host_folder.empty() || host_folder.back() != '/') host_folder += '/';
  std::size_t next = 0;
  std::size_t imported = 0;
  bool stopped = false;
  std::optional<std::string> read_only;
  while (next < packets.size() && !stopped) {
    sink.AppendAndDelete([&](ImportBatch& batch) {
      while (next < packets.size() && batch.posts.size() < kBatchPackets) {
        const InboundPacket& packet = packets[next];
        const std::string path = InFolder(inbound_dir, packet.name);
        if (packet.read_only) {
          read_only = path;
          stopped = true;
          return;
        }
        PacketPost post;
        const PacketReadResult result = ReadPacket(pc, path, post);
        if (result == PacketReadResult::kUnreadable) {
          stopped = true;
          return;
        }
        ++next;
        // Another copy took it; or it is no file of its own to take: it stays, unread.
        if (result == PacketReadResult::kGone || result == PacketReadResult::kNotAFile) continue;
        for (ShortString* line : {&post.Author, &post.Line1, &post.Line2, &post.Origin}) Filter(*line);
        batch.posts.push_back(post);
        batch.packets.push_back(PacketFile{path, host_folder + packet.name});
        ++imported;
      }
    });
  }
  if (read_only.has_value()) {
    pc.runtime.RunError(re::kAccessDenied,
                        "the inbound packet " + *read_only + " is read-only and cannot be deleted: its post is not imported");
  }
  return imported;
}

}  // namespace ibbs
