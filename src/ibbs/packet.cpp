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

constexpr std::size_t kTimeDigits = 6;
constexpr std::int64_t kNameSeconds = 36LL * 36 * 36 * 36 * 36 * 36;  // 69 years
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kSecondsPerHour = 3'600;
constexpr std::int64_t kSecondsPerMinute = 60;

// Days from 1 January 1970 to the date of the Gregorian calendar (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(int year, int month, int day) {
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t shifted_month = month > 2 ? month - 3 : month + 9;
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146'097 + day_of_era - 719'468;
}

// 1 January 1980, where DOS dates begin.
constexpr std::int64_t kEpochDays = DaysFromCivil(1980, 1, 1);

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

std::string PacketName(const pc::DosDate& date, const pc::DosTime& time, int sequence) {
  const std::int64_t seconds = (DaysFromCivil(date.year, date.month, date.day) - kEpochDays) * kSecondsPerDay +
                               std::int64_t{time.hour} * kSecondsPerHour + time.minute * kSecondsPerMinute + time.second;
  const auto base = static_cast<std::int64_t>(kSequenceDigits.size());
  std::int64_t value = ((seconds % kNameSeconds) + kNameSeconds) % kNameSeconds;
  std::string name(kTimeDigits, '0');
  for (std::size_t digit = kTimeDigits; digit-- > 0; value /= base) {
    name[digit] = kSequenceDigits[static_cast<std::size_t>(value % base)];
  }
  if (sequence > 0) {
    const auto sequence_base = static_cast<int>(base);
    name += kSequenceDigits[static_cast<std::size_t>(sequence / sequence_base % sequence_base)];
    name += kSequenceDigits[static_cast<std::size_t>(sequence % sequence_base)];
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
