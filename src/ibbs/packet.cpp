#include "ibbs/packet.h"

#include "ibbs/text_lines.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace ibbs {

namespace {

namespace re = pc::runtime_error;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSequenceDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::uint8_t kLastControlByte = 0x1F;
constexpr int kTwoDigits = 100;

void AppendTwoDigits(std::string& text, int value) {
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (pc::UpperAscii(a[i]) != pc::UpperAscii(b[i])) return false;
  }
  return true;
}

bool EndsWithPacketExtension(std::string_view name) {
  return name.size() > kPacketExtension.size() &&
         SameIgnoringCase(name.substr(name.size() - kPacketExtension.size()), kPacketExtension);
}

}  // namespace

std::string PacketText(const PacketPost& post) {
  std::string text;
  for (const ShortString* line : {&post.Author, &post.Line1, &post.Line2, &post.Origin}) {
    text += line->view();
    text += kLineEnd;
  }
  return text;
}

std::string PacketName(const pc::DosTime& time, int sequence) {
  std::string name;
  AppendTwoDigits(name, time.hour % kTwoDigits);
  AppendTwoDigits(name, time.minute % kTwoDigits);
  AppendTwoDigits(name, time.second % kTwoDigits);
  if (sequence > 0) {
    const auto base = static_cast<int>(kSequenceDigits.size());
    name += kSequenceDigits[static_cast<std::size_t>(sequence / base % base)];
    name += kSequenceDigits[static_cast<std::size_t>(sequence % base)];
  }
  name += kPacketExtension;
  return name;
}

bool IsPacketName(std::string_view name) {
  for (const char c : name) {
    if (static_cast<std::uint8_t>(c) <= kLastControlByte) return false;
  }
  if (EndsWithPacketExtension(name)) return true;
  // NAME.WLN.N
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  for (const char c : name.substr(dot + 1)) {
    if (c < '0' || c > '9') return false;
  }
  return EndsWithPacketExtension(name.substr(0, dot));
}

PacketReadResult ReadPacket(pc::Pc& pc, std::string_view path, PacketPost& post) {
  post = PacketPost{};
  int handle = -1;
  bool not_a_file = false;
  if (const int error = pc.dos.OpenOrdinaryFile(path, handle, not_a_file); error != 0) {
    if (not_a_file) return PacketReadResult::kNotAFile;
    const bool gone = error == re::kFileNotFound || error == re::kPathNotFound;
    return gone ? PacketReadResult::kGone : PacketReadResult::kUnreadable;
  }
  BoundedLines lines(pc.dos, handle, kPacketReadLimitBytes);
  std::string line;
  for (ShortString* field : {&post.Author, &post.Line1, &post.Line2, &post.Origin}) {
    if (!lines.Next(line, ShortString::kCapacity)) break;
    field->Assign(line);
  }
  int error = lines.Error();
  const int close_error = pc.dos.Close(handle);
  if (error == 0) error = close_error;
  if (error != 0) pc.runtime.RunError(error, "cannot read the inbound packet " + std::string(path));
  return PacketReadResult::kRead;
}

}  // namespace ibbs
