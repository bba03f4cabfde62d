/*
 * Builds a file-attach message in memory and writes it to a file that must not exist yet.
 * NextMessageNumber scans the directory and proposes a number but reserves nothing, so two copies
 * of the door can be given the same one. WriteFileAttachMessage settles that through CreateNew,
 * and kNameTaken tells its caller that the name is in use. The layout of the header rests on the
 * order of the PutField and PutWord calls alone.
 */
#include "ibbs/netmail.h"

#include <algorithm>

#include "ibbs/file_names.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace ibbs {

namespace {

namespace re = pc::runtime_error;

constexpr char kKludgeMark = '\x01';
constexpr char kCarriageReturn = '\r';
constexpr std::uint16_t kByteBits = 8;
constexpr std::uint16_t kLowByte = 0xFF;

// Adds exactly field_bytes bytes, so the fields behind it keep their offsets. "Wallnote" in a
// 36-byte field is followed by 28 NULs; a text that fills its field gets none.
void PutField(std::string& bytes, std::string_view text, std::size_t field_bytes) {
  const std::string_view kept = text.substr(0, std::min(text.size(), field_bytes));
  bytes += kept;
  bytes.append(field_bytes - kept.size(), '\0');
}

// Low byte first: 0x0191 goes out as 0x91, 0x01.
void PutWord(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value & kLowByte);
  bytes += static_cast<char>(value >> kByteBits);
}

void PutWord(std::string& bytes, std::int16_t value) { PutWord(bytes, static_cast<std::uint16_t>(value)); }

std::string AddressText(const NodeAddress& address) {
  return std::string(address.ZoneText.view()) + ":" + std::to_string(address.Net) + "/" + std::to_string(address.Node);
}

}  // namespace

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
  // 32767 + 1 does not fit the type, so numbering starts over at 2, even if 2.msg is there;
  // creating that file then gives kNameTaken.
  if (highest >= kLastMessageNumber) return kFirstMessageNumber;
  return std::max<std::int16_t>(static_cast<std::int16_t>(highest + 1), kFirstMessageNumber);
}

std::string FileAttachMessageBytes(const NodeAddress& destination, const NodeAddress& own,
                                   std::string_view subject, std::string_view date_time) {
  // The string fields take 36 + 36 + 72 + 20 = 164 bytes and the 13 words 26 more, which makes the
  // 190 of the header.
  std::string bytes;
  bytes.reserve(kMessageHeaderBytes + 64);
  PutField(bytes, kMessageUserName, kNameFieldBytes);  // from
  PutField(bytes, kMessageUserName, kNameFieldBytes);  // to
  PutField(bytes, subject, kSubjectFieldBytes);
  PutField(bytes, date_time, kDateTimeFieldBytes);
  PutWord(bytes, std::uint16_t{0});  // times read
  PutWord(bytes, destination.Node);
  PutWord(bytes, own.Node);
  PutWord(bytes, std::uint16_t{0});  // cost
  // The nets go origin first, while the nodes above go destination first.
  PutWord(bytes, own.Net);
  PutWord(bytes, destination.Net);
  for (int word = 0; word < 4; ++word) PutWord(bytes, std::uint16_t{0});  // fill: zones and points
  PutWord(bytes, std::uint16_t{0});  // reply to
  PutWord(bytes, kFileAttachAttributes);
  PutWord(bytes, std::uint16_t{0});  // next reply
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
  const std::string bytes = FileAttachMessageBytes(ParseNodeAddress(destination_line),
                                                   ParseNodeAddress(list.OwnAddress()), subject, date_time);
  int handle = -1;
  if (const int error = pc.dos.CreateNew(path, handle); error != 0) {
    // Access denied alone does not prove that the name is in use, so the directory is asked as
    // well.
    if (error == re::kAccessDenied && NameTaken(pc.dos, path)) return MessageWriteResult::kNameTaken;
    pc.runtime.RunError(error, "cannot create the netmail message " + std::string(path));
  }
  int error = pc.dos.Write(handle, bytes.data(), bytes.size());
  // Closed even after a failed write, and before the delete below; if both calls fail, the error
  // of the write is the one reported.
  const int close_error = pc.dos.Close(handle);
  if (error == 0) error = close_error;
  if (error != 0) {
    // Half a message must not be sent.
    pc.dos.Delete(path);
    pc.runtime.RunError(error, "cannot write the netmail message " + std::string(path));
  }
  return MessageWriteResult::kWritten;
}

}  // namespace ibbs
