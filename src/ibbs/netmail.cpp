/*
 * Builds and reads back the stored netmail messages that ask a mail program to send a packet file.
 * Writing goes from two node lines, parsed into addresses, to one string of header and body, which
 * is then put into a newly created file. The caller picks the file's number beforehand and has to
 * be ready for that name to be taken by the time of the write. Reading is the reverse path: it
 * checks the fixed fields first, then finds the destination in the body, so both halves depend on
 * the same field sizes and order.
 */
#include "ibbs/netmail.h"

#include <algorithm>
#include <array>

#include "ibbs/file_names.h"
#include "ibbs/packet.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace ibbs {

namespace {

namespace re = pc::runtime_error;

constexpr char kKludgeMark = '\x01';
constexpr char kCarriageReturn = '\r';
constexpr std::uint16_t kByteBits = 8;
constexpr std::uint16_t kLowByte = 0xFF;

// Always adds exactly field_bytes bytes, which keeps every later field at its fixed offset. Text
// that fills the field, or is cut to it, has no NUL after it, so a reader must stop at the field's
// end too.
void PutField(std::string& bytes, std::string_view text, std::size_t field_bytes) {
  const std::string_view kept = text.substr(0, std::min(text.size(), field_bytes));
  bytes += kept;
  bytes.append(field_bytes - kept.size(), '\0');
}

// Low byte first: 870 is 0x0366 and goes out as 0x66, 0x03.
void PutWord(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value & kLowByte);
  bytes += static_cast<char>(value >> kByteBits);
}

// Keeps the bit pattern of a negative number: -1 becomes 0xFF 0xFF.
void PutWord(std::string& bytes, std::int16_t value) { PutWord(bytes, static_cast<std::uint16_t>(value)); }

std::string AddressText(const NodeAddress& address) {
  return std::string(address.ZoneText.view()) + ":" + std::to_string(address.Net) + "/" + std::to_string(address.Node);
}

}  // namespace

// A name without a "." is converted whole, since substr with npos takes everything. "12.msg" gives
// 12, while "-3.msg" and "notes.msg" give 0 and so never raise the highest number found.
std::int16_t MessageNumberOf(std::string_view file_name) {
  const std::optional<std::int16_t> number = ConvertNodeNumber(file_name.substr(0, file_name.find('.')));
  return number.has_value() && *number > 0 ? *number : 0;
}

std::int16_t NextMessageNumber(pc::Dos& dos, std::string_view directory) {
  std::int16_t highest = 0;
  pc::FindData found;
  for (int error = dos.FindFirst(InFolder(directory, "*" + std::string(kMessageExtension)), 0, found); error == 0;
       error = dos.FindNext(found)) {
    highest = std::max(highest, MessageNumberOf(found.name));
  }
  // There is no number after 32767, so numbering starts again at 2. That name may be in use, which
  // the write then reports as kNameTaken instead of overwriting the file.
  if (highest >= kLastMessageNumber) return kFirstMessageNumber;
  // With no numbered file, or only 1.msg, the sum would be 1 or 2; the lower bound keeps 1.msg out
  // of use.
  return std::max<std::int16_t>(static_cast<std::int16_t>(highest + 1), kFirstMessageNumber);
}

// The order of these calls is the file format: the fields carry no tags, and ParseDoorMessage
// reads them by offset. The text fields take 164 bytes and the thirteen words 26, which makes the
// 190 of the header.
std::string FileAttachMessageBytes(const NodeAddress& destination, const NodeAddress& own,
                                   std::string_view subject, std::string_view date_time) {
  std::string bytes;
  bytes.reserve(kMessageHeaderBytes + 64);
  PutField(bytes, kMessageUserName, kNameFieldBytes);  // from
  PutField(bytes, kMessageUserName, kNameFieldBytes);  // to
  PutField(bytes, subject, kSubjectFieldBytes);
  PutField(bytes, date_time, kDateTimeFieldBytes);
  // The type is spelled out because a plain 0 would fit both PutWord overloads equally and not
  // compile.
  PutWord(bytes, std::uint16_t{0});  // times read
  // The nodes go destination first, but the nets below go own first; the format has them in these
  // opposite orders.
  PutWord(bytes, destination.Node);
  PutWord(bytes, own.Node);
  PutWord(bytes, std::uint16_t{0});  // cost
  PutWord(bytes, own.Net);
  PutWord(bytes, destination.Net);
  for (int word = 0; word < 4; ++word) PutWord(bytes, std::uint16_t{0});  // fill: zones and points
  PutWord(bytes, std::uint16_t{0});  // reply to
  PutWord(bytes, kFileAttachAttributes);
  PutWord(bytes, std::uint16_t{0});  // next reply
  // The zones are left zero in the header, so this line is the one place where the message carries
  // them.
  bytes += kKludgeMark;
  bytes += "INTL " + AddressText(destination) + " " + AddressText(own);
  bytes += kCarriageReturn;
  bytes += kKludgeMark;
  bytes += "FLAGS KFS";
  bytes += kCarriageReturn;
  return bytes;
}

MessageWriteResult WriteFileAttachMessage(door::Door& door, std::string_view path, const NodeList& list,
                                          std::string_view destination_line, std::string_view subject,
                                          std::string_view date_time) {
  pc::Pc& pc = door.pc;
  // Parsing reports nothing: a part that does not convert becomes 0, so the destination line
  // should have been classified as an address before.
  const std::string bytes = FileAttachMessageBytes(ParseNodeAddress(destination_line),
                                                   ParseNodeAddress(list.OwnAddress()), subject, date_time);
  int handle = -1;
  if (const int error = pc.dos.CreateNew(path, handle); error != 0) {
    // Access denied can mean a taken name or a folder that refuses new files. Only the first can
    // be cured by trying another number, so it is returned and the other ends the program.
    if (error == re::kAccessDenied && NameTaken(pc.dos, path)) return MessageWriteResult::kNameTaken;
    pc.runtime.RunError(error, "cannot create the netmail message " + std::string(path));
  }
  int error = pc.dos.Write(handle, bytes.data(), bytes.size());
  // Closed even after a failed write, so that the file is not open when it is deleted. A failure
  // at the close counts as a failed write, but the write's own error comes first.
  const int close_error = pc.dos.Close(handle);
  if (error == 0) error = close_error;
  if (error != 0) {
    // Half a message must not be sent.
    pc.dos.Delete(path);
    pc.runtime.RunError(error, "cannot write the netmail message " + std::string(path));
  }
  return MessageWriteResult::kWritten;
}

namespace {

// 2 * 36 + 72 = 144, just past the two names and the subject.
constexpr std::size_t kDateTimeOffset = 2 * kNameFieldBytes + kSubjectFieldBytes;
// The 164 bytes of text fields and the eleven words before the attributes: 164 + 22 = 186.
constexpr std::size_t kAttributeOffset = 186;
// The mark is part of the search text, so a plain "INTL " elsewhere in the body does not match.
// The hex escape ends before the "I", which is no hex digit.
constexpr std::string_view kIntlKludge = "\x01INTL ";
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The first two-digit year taken as 19xx: 80 gives 1980 and 79 gives 2079.
constexpr int kCenturyPivot = 80;

// The offset must not be past the end of the bytes, or substr throws; ParseDoorMessage checks the
// size before its first call. A field without a NUL is returned at its full length.
std::string_view Field(std::string_view bytes, std::size_t offset, std::size_t length) {
  const std::string_view field = bytes.substr(offset, length);
  return field.substr(0, field.find('\0'));
}

std::optional<int> TwoDigits(std::string_view text) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return std::nullopt;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

}  // namespace

std::optional<std::int64_t> FidoDateTimeSeconds(std::string_view text) {
  // dd Mmm yy  hh:mm:ss
  if (text.size() != 19 || text[2] != ' ' || text[6] != ' ' || text.substr(9, 2) != "  " || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  // The month must match in case as well: "Mar" is found at index 2 and becomes month 3, "MAR" is
  // not found.
  const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(3, 3));
  const std::optional<int> day = TwoDigits(text.substr(0, 2)), year = TwoDigits(text.substr(7, 2)),
                           hour = TwoDigits(text.substr(11, 2)), minute = TwoDigits(text.substr(14, 2)),
                           second = TwoDigits(text.substr(17, 2));
  if (month == kMonths.end() || !day || !year || !hour || !minute || !second) return std::nullopt;
  pc::DosDate date;
  date.year = *year + (*year >= kCenturyPivot ? 1900 : 2000);
  date.month = static_cast<int>(month - kMonths.begin()) + 1;
  date.day = *day;
  return DosSeconds(date, pc::DosTime{*hour, *minute, *second, 0});
}

std::optional<DoorMessage> ParseDoorMessage(std::string_view bytes) {
  // A message of exactly 190 bytes has no body and so no INTL line. Passing this test also puts
  // all the header offsets used below in range.
  if (bytes.size() <= kMessageHeaderBytes) return std::nullopt;
  if (Field(bytes, 0, kNameFieldBytes) != kMessageUserName || Field(bytes, kNameFieldBytes, kNameFieldBytes) != kMessageUserName) {
    return std::nullopt;
  }
  // Each byte goes through an unsigned type first: where char is signed, 0x91 would otherwise
  // widen to a negative number and set all the high bits.
  const auto attributes = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[kAttributeOffset]) |
                                                     static_cast<std::uint8_t>(bytes[kAttributeOffset + 1]) << kByteBits);
  // Just this one bit is required, so a message whose other attributes differ from those written
  // here is still recognised.
  if ((attributes & kAttributeFileAttached) == 0) return std::nullopt;
  const std::string_view body = bytes.substr(kMessageHeaderBytes);
  const std::size_t intl = body.find(kIntlKludge);
  if (intl == std::string_view::npos) return std::nullopt;
  std::string_view line = body.substr(intl + kIntlKludge.size());
  // The destination ends at the first blank or carriage return. npos is the largest value, so min
  // also works when one of them is absent: "9:870/12 9:870/1" gives "9:870/12".
  line = line.substr(0, std::min(line.find(kCarriageReturn), line.find(' ')));
  DoorMessage message;
  message.destination = AddressKey(line);
  if (message.destination.empty()) return std::nullopt;
  // A date that cannot be read leaves this empty but does not reject the message.
  message.written_s = FidoDateTimeSeconds(Field(bytes, kDateTimeOffset, kDateTimeFieldBytes));
  return message;
}

}  // namespace ibbs
