// Any bytes as an inbound packet and as NODE.DAT. A packet reads as at most four lines of at
// most 255 characters with no line end in them, and after the import's filters nothing that
// could act on a terminal is left. A node list is either read, with at most 50 lines, every
// line after the first an address that takes apart as it classifies (and the first one too
// when others follow), or refused with its exit code 1 and a message naming the problem.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/escape_sequences.h"
#include "host/fake_host.h"
#include "ibbs/node_list.h"
#include "ibbs/packet.h"
#include "machine/machine.h"
#include "pc/line_ends.h"
#include "pc/pc.h"
#include "pc/runtime.h"
#include "scratch_folder.h"

namespace {

using fuzzing::Require;

constexpr std::uint8_t kLastControlByte = 0x1F;
constexpr std::uint8_t kDelete = 0x7F;

struct Run {
  Run() {
    pc::PcSettings settings;
    settings.working_directory = fuzzing::ScratchFolder().string();
    pc = std::make_unique<pc::Pc>(host, std::move(settings));
    machine = std::make_unique<machine::Machine>(*pc);
    door = std::make_unique<door::Door>(*pc, *machine);
    pc->console.Window(1, 1, 80, 23);
  }
  host::FakeHost host;
  std::unique_ptr<pc::Pc> pc;
  std::unique_ptr<machine::Machine> machine;
  std::unique_ptr<door::Door> door;
};

// A line holds no CR and no Ctrl-Z, and an LF only as its first character (the LF right
// after a CR LF, which the text-file rule takes for a character of the next line).
bool HasLineEnd(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte == pc::kCarriageReturn || byte == pc::kEndOfText || (byte == pc::kLineFeed && at > 0)) return true;
  }
  return false;
}

bool Printable(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte <= kLastControlByte || byte == kDelete) return false;
  }
  return true;
}

void ReadAsPacket(std::string_view bytes) {
  fuzzing::WriteFile("IN/fuzz.wln", bytes);
  Run run;
  ibbs::PacketPost post;
  Require(ibbs::ReadPacket(*run.pc, "IN\\fuzz.wln", post) == ibbs::PacketReadResult::kRead);
  for (const pc::ShortString* line : {&post.Author, &post.Line1, &post.Line2, &post.Origin}) {
    Require(line->size() <= pc::ShortString::kCapacity);
    Require(!HasLineEnd(line->view()));
    const std::string kept = door::ForeignText(line->view());
    Require(kept.size() <= line->size());
    Require(Printable(kept));
  }
}

void ReadAsNodeList(std::string_view bytes) {
  fuzzing::WriteFile(ibbs::kNodeListFileName, bytes);
  Run run;
  ibbs::NodeList list;
  try {
    ibbs::LoadNodeList(*run.door, list);
  } catch (const pc::ProgramHalt& halt) {
    Require(halt.exit_code == 1);
    Require(!run.pc->runtime.Notice().empty());
    return;
  }
  Require(list.Count >= 0 && list.Count <= ibbs::kNodeListCapacity);
  for (std::int16_t n = 0; n < list.Count; ++n) {
    const std::string_view line = list.Lines[static_cast<std::size_t>(n)].view();
    Require(!HasLineEnd(line));
    if (n == 0 && list.Count == 1) continue;
    Require(ibbs::ClassifyNodeLine(line) == ibbs::NodeLineKind::kAddress);
    const ibbs::NodeAddress address = ibbs::ParseNodeAddress(line);
    const std::string written = std::string(address.ZoneText.view()) + ":" + std::to_string(address.Net) + "/" +
                                std::to_string(address.Node);
    Require(ibbs::ClassifyNodeLine(written) == ibbs::NodeLineKind::kAddress);
    Require(ibbs::ParseNodeAddress(written).Net == address.Net && ibbs::ParseNodeAddress(written).Node == address.Node);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadAsPacket(bytes);
  ReadAsNodeList(bytes);
  // One line of any bytes, taken apart.
  const ibbs::NodeAddress address = ibbs::ParseNodeAddress(bytes.substr(0, pc::ShortString::kCapacity));
  Require(address.ZoneText.size() <= pc::ShortString::kCapacity);
  return 0;
}
