#include "ibbs/import.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "door/escape_sequences.h"
#include "door/input.h"
#include "ibbs/file_names.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace ibbs {

namespace {

namespace re = pc::runtime_error;

// The count of packets is the one bound a batch needs: a post is four fields of at most 255
// bytes, however long the lines of its packet, so a full batch holds about 2.5 megabytes.
static_assert(kBatchPackets * kPacketLines * ShortString::kCapacity <= 3 * 1024 * 1024);

void Filter(ShortString& line) { line.Assign(door::ForeignText(line.view())); }

}  // namespace

void SortByArrival(std::vector<InboundPacket>& packets) {
  std::stable_sort(packets.begin(), packets.end(), [](const InboundPacket& a, const InboundPacket& b) {
    // The name settles equal times, so the order does not depend on how the folder lists its
    // files.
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

namespace {

// The inbound packets in the order they arrived, taken into batches until they are all
// taken or one stops the import.
class PacketQueue {
 public:
  PacketQueue(pc::Pc& pc, std::string_view inbound_dir, std::vector<InboundPacket> packets)
      : pc_(pc), inbound_dir_(inbound_dir), packets_(std::move(packets)), host_folder_(pc.dos.HostPath(inbound_dir)) {
    // Each packet's host path, for the sink: the folder's once, then the name as it is on disk.
    if (host_folder_.empty() || host_folder_.back() != '/') host_folder_ += '/';
  }

  bool Done() const { return stopped_ || next_ >= packets_.size(); }
  std::size_t Imported() const { return imported_; }
  // The DOS path of a read-only packet that stopped the import.
  const std::optional<std::string>& ReadOnly() const { return read_only_; }

  void Fill(ImportBatch& batch) {
    while (next_ < packets_.size() && batch.posts.size() < kBatchPackets) {
      if (!Take(batch)) {
        stopped_ = true;
        return;
      }
    }
  }

 private:
  // The next packet into the batch, or passed over; false when it stops the import.
  bool Take(ImportBatch& batch) {
    const InboundPacket& packet = packets_[next_];
    const std::string path = InFolder(inbound_dir_, packet.name);
    if (packet.read_only) {
      read_only_ = path;
      return false;
    }
    std::string host_path = host_folder_ + packet.name;
    PacketPost post;
    const PacketReadResult result = ReadListedPacket(pc_, host_path, path, post);
    if (result == PacketReadResult::kUnreadable) return false;
    ++next_;
    // Another copy took it; or it is no file of its own to take: it stays, unread.
    if (result == PacketReadResult::kGone || result == PacketReadResult::kNotAFile) return true;
    for (ShortString* line : {&post.Author, &post.Line1, &post.Line2, &post.Origin}) Filter(*line);
    batch.posts.push_back(post);
    batch.packets.push_back(PacketFile{path, std::move(host_path)});
    ++imported_;
    return true;
  }

  pc::Pc& pc_;
  std::string_view inbound_dir_;
  std::vector<InboundPacket> packets_;
  std::string host_folder_;
  std::size_t next_ = 0;
  std::size_t imported_ = 0;
  bool stopped_ = false;
  std::optional<std::string> read_only_;
};

}  // namespace

std::size_t ImportPackets(door::Door& door, std::string_view inbound_dir, PostSink& sink) {
  pc::Pc& pc = door.pc;
  std::vector<InboundPacket> packets = ListInboundPackets(pc.dos, inbound_dir);
  if (packets.empty()) return 0;
  PacketQueue queue(pc, inbound_dir, std::move(packets));
  while (!queue.Done()) sink.AppendAndDelete([&queue](ImportBatch& batch) { queue.Fill(batch); });
  if (queue.ReadOnly().has_value()) {
    pc.runtime.RunError(re::kAccessDenied, "the inbound packet " + *queue.ReadOnly() +
                                               " is read-only and cannot be deleted: its post is not imported");
  }
  return queue.Imported();
}

}  // namespace ibbs
