/*
 * Turns a wall post into the text of a packet file and reads one back, and builds and takes apart
 * the packet names. PacketText and ReadOpened share one field order, the only thing that tells the
 * four lines apart. The names rest on DosSeconds, which counts from 1980 by way of day numbers
 * from 1970, and DosDateTimeOf reverses that count. Both read functions differ only in how they
 * open the file; ReadOpened then sorts the open errors, reads through BoundedLines and closes the
 * handle.
 */
#include "ibbs/packet.h"

#include "host/time_units.h"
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
constexpr std::size_t kNameDigits = 8;
// The LL keeps the product out of int: 36^6 is 2,176,782,336, just above the largest 32-bit signed
// value.
constexpr std::int64_t kNameSeconds = 36LL * 36 * 36 * 36 * 36 * 36;  // 69 years
using host::kSecondsPerDay;
using host::kSecondsPerHour;
using host::kSecondsPerMinute;

// Days from 1 January 1970 to the date of the Gregorian calendar (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(int year, int month, int day) {
  // January and February count to the year before, so a year starts in March and the leap day
  // falls at its end. For 1 January 1980 y is 1979, day_of_year 306, and the result 3652.
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so a negative year is shifted first to round down to its
  // 400-year era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t shifted_month = month > 2 ? month - 3 : month + 9;
  // Months from March on run in groups of five with 153 days; the formula gives the days before
  // the month, such as 31 for April (shifted month 1).
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146'097 + day_of_era - 719'468;
}

// The date of the Gregorian calendar that is the day from 1 January 1970 (H. Hinnant's algorithm).
void CivilFromDays(std::int64_t days, pc::DosDate& date) {
  const std::int64_t z = days + 719'468;
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t day_of_era = z - era * 146'097;
  // The leap days are taken out of the day count first, so that a plain division by 365 gives the
  // year even on the last day of a leap year.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  date.year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  date.month = static_cast<int>(month);
  date.day = static_cast<int>(day);
  // The remainder of a negative day count is negative, so 7 is added before the shift; Sunday is
  // 0. Day 3652, 1 January 1980, gives 2, a Tuesday.
  date.day_of_week = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1 January 1970 was a Thursday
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
  // The strict comparison asks for at least one character before the extension and keeps the
  // subtraction below from wrapping.
  return name.size() > kPacketExtension.size() &&
         SameIgnoringCase(name.substr(name.size() - kPacketExtension.size()), kPacketExtension);
}

}  // namespace

std::string PacketText(const PacketPost& post) {
  std::string text;
  // This order must stay the same as in ReadOpened, since a line carries no mark of its field.
  for (const ShortString* line : {&post.Author, &post.Line1, &post.Line2, &post.Origin}) {
    text += line->view();
    text += kLineEnd;
  }
  return text;
}

std::int64_t DosSeconds(const pc::DosDate& date, const pc::DosTime& time) {
  return (DaysFromCivil(date.year, date.month, date.day) - kEpochDays) * kSecondsPerDay +
         std::int64_t{time.hour} * kSecondsPerHour + time.minute * kSecondsPerMinute + time.second;
}

void DosDateTimeOf(std::int64_t dos_seconds, pc::DosDate& date, pc::DosTime& time) {
  std::int64_t days = dos_seconds / kSecondsPerDay;
  std::int64_t rest = dos_seconds % kSecondsPerDay;
  // A time before 1980 leaves a negative remainder, so a day is borrowed: -1 becomes day -1 and
  // the last second of it, 31 December 1979 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  CivilFromDays(days + kEpochDays, date);
  time = pc::DosTime{static_cast<int>(rest / kSecondsPerHour), static_cast<int>(rest % kSecondsPerHour / kSecondsPerMinute),
                     static_cast<int>(rest % kSecondsPerMinute), 0};
}

std::string PacketName(std::int64_t dos_seconds, int pair_code) {
  const auto base = static_cast<std::int64_t>(kSequenceDigits.size());
  // Adding the modulus brings a negative count into range too: -1 becomes 36^6 - 1, which gives
  // the digits ZZZZZZ.
  std::int64_t value = ((dos_seconds % kNameSeconds) + kNameSeconds) % kNameSeconds;
  // The pair code takes the place of exactly two base-36 digits, so it cannot spill into the six
  // digits of the time.
  value = value * kPacketPairCodes + ((pair_code % kPacketPairCodes) + kPacketPairCodes) % kPacketPairCodes;
  std::string name(kNameDigits, '0');
  // Filled from the right; value is below 36^8, so eight digits hold it, and small values keep
  // their leading zeros.
  for (std::size_t digit = kNameDigits; digit-- > 0; value /= base) {
    name[digit] = kSequenceDigits[static_cast<std::size_t>(value % base)];
  }
  name += kPacketExtension;
  return name;
}

std::optional<std::int64_t> PacketNameSeconds(std::string_view name) {
  // The length is checked first, so the fixed digit positions used below are all inside the name.
  if (name.size() != kNameDigits + kPacketExtension.size() || !EndsWithPacketExtension(name)) return std::nullopt;
  std::int64_t seconds = 0;
  for (std::size_t digit = 0; digit < kTimeDigits; ++digit) {
    const std::size_t value = kSequenceDigits.find(pc::UpperAscii(name[digit]));
    if (value == std::string_view::npos) return std::nullopt;
    seconds = seconds * static_cast<std::int64_t>(kSequenceDigits.size()) + static_cast<std::int64_t>(value);
  }
  // The pair digits do not count towards the seconds but must be valid: PacketNamePairCode relies
  // on this check when it looks them up without one.
  for (std::size_t digit = kTimeDigits; digit < kNameDigits; ++digit) {
    if (kSequenceDigits.find(pc::UpperAscii(name[digit])) == std::string_view::npos) return std::nullopt;
  }
  return seconds;
}

std::optional<int> PacketNamePairCode(std::string_view name) {
  if (!PacketNameSeconds(name).has_value()) return std::nullopt;
  const auto base = static_cast<int>(kSequenceDigits.size());
  return static_cast<int>(kSequenceDigits.find(pc::UpperAscii(name[kTimeDigits]))) * base +
         static_cast<int>(kSequenceDigits.find(pc::UpperAscii(name[kTimeDigits + 1])));
}

int PacketPairCode(int from_code, int to_code) {
  // The second addition lifts a negative difference: from 3 to 5 gives -2, then 1294, written ZY
  // in the name.
  return ((from_code - to_code) % kPacketPairCodes + kPacketPairCodes) % kPacketPairCodes;
}

bool IsPacketName(std::string_view name) {
  for (const char c : name) {
    // Compared as unsigned, since a byte from 0x80 up may be negative as a char and would pass for
    // a control byte.
    if (static_cast<std::uint8_t>(c) <= kLastControlByte) return false;
  }
  if (EndsWithPacketExtension(name)) return true;
  // NAME.WLN.N
  const std::size_t dot = name.find_last_of('.');
  // A name that ends in a dot has no number after it and is refused, as the digit loop below would
  // accept an empty suffix.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  for (const char c : name.substr(dot + 1)) {
    if (c < '0' || c > '9') return false;
  }
  return EndsWithPacketExtension(name.substr(0, dot));
}

namespace {

// The packet's post from the open that Dos::OpenOrdinaryFile or OpenOrdinaryHostFile made.
PacketReadResult ReadOpened(pc::Pc& pc, int open_error, int handle, bool not_a_file, std::string_view path,
                            PacketPost& post) {
  // Cleared before anything can fail, so the caller's old post does not survive a failed open, and
  // fields without a line stay empty.
  post = PacketPost{};
  if (open_error != 0) {
    if (not_a_file) return PacketReadResult::kNotAFile;
    const bool gone = open_error == re::kFileNotFound || open_error == re::kPathNotFound;
    return gone ? PacketReadResult::kGone : PacketReadResult::kUnreadable;
  }
  BoundedLines lines(pc.dos, handle, kPacketReadLimitBytes);
  std::string line;
  for (ShortString* field : {&post.Author, &post.Line1, &post.Line2, &post.Origin}) {
    if (!lines.Next(line, ShortString::kCapacity)) break;
    field->Assign(line);
  }
  int error = lines.Error();
  // Closed before the error is raised, because RunError ends the program. A read error takes
  // precedence over one from the close.
  const int close_error = pc.dos.Close(handle);
  if (error == 0) error = close_error;
  if (error != 0) pc.runtime.RunError(error, "cannot read the inbound packet " + std::string(path));
  return PacketReadResult::kRead;
}

}  // namespace

PacketReadResult ReadPacket(pc::Pc& pc, std::string_view path, PacketPost& post) {
  int handle = -1;
  bool not_a_file = false;
  const int error = pc.dos.OpenOrdinaryFile(path, handle, not_a_file);
  return ReadOpened(pc, error, handle, not_a_file, path, post);
}

PacketReadResult ReadListedPacket(pc::Pc& pc, const std::string& host_path, std::string_view path, PacketPost& post) {
  int handle = -1;
  bool not_a_file = false;
  // The file is opened by host_path alone; path serves only for the error text.
  const int error = pc.dos.OpenOrdinaryHostFile(host_path, handle, not_a_file);
  return ReadOpened(pc, error, handle, not_a_file, path, post);
}

}  // namespace ibbs
