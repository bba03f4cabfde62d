// FidoNet netmail file-attach messages, the stored-message form of FTS-0001: one file per
// message in the netmail directory, named by its number (2.msg, 3.msg ...). Each asks the
// BBS's mail program to send one packet file to one system and to delete the message and
// the file once they are sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string>
#include <string_view>

#include "door/door.h"
#include "ibbs/node_list.h"

namespace ibbs {

// The header's size and fields (all 16-bit fields little-endian; string fields are the text
// then NUL bytes to the end of the field).
inline constexpr std::size_t kMessageHeaderBytes = 190;
inline constexpr std::size_t kNameFieldBytes = 36;
inline constexpr std::size_t kSubjectFieldBytes = 72;
inline constexpr std::size_t kDateTimeFieldBytes = 20;
inline constexpr std::string_view kMessageUserName = "Wallnote";

// FTS-0001 attribute bits.
inline constexpr std::uint16_t kAttributePrivate = 0x0001;
inline constexpr std::uint16_t kAttributeFileAttached = 0x0010;
inline constexpr std::uint16_t kAttributeKillSent = 0x0080;
inline constexpr std::uint16_t kAttributeLocal = 0x0100;
inline constexpr std::uint16_t kFileAttachAttributes =
    kAttributePrivate | kAttributeFileAttached | kAttributeKillSent | kAttributeLocal;

// Message numbers are 16-bit signed. Mail programs keep their high-water mark in 1.msg and
// never send it, so the door's messages start at 2.
inline constexpr std::int16_t kFirstMessageNumber = 2;
inline constexpr std::int16_t kLastMessageNumber = 32767;
inline constexpr std::string_view kMessageExtension = ".msg";

// The number a directory entry's name stands for: its characters before the first ".",
// converted as node numbers are (ConvertNodeNumber). 0 when they do not convert and for a
// number outside 1..32767, which no message of the door can have.
std::int16_t MessageNumberOf(std::string_view file_name);

// The next free message number in the directory: one more than the highest number of its
// *.msg files (ordinary files, read-only ones included), and at least 2. A missing directory
// gives 2. The directory is read once.
std::int16_t NextMessageNumber(pc::Dos& dos, std::string_view directory);

// The message's bytes: the 190-byte header (from and to "Wallnote", the subject, the date
// and time, the nets and nodes of both addresses, attributes 0x0191), then the body: 0x01
// "INTL " destination, blank, origin, CR; 0x01 "FLAGS KFS" CR. Each address in the INTL line
// is the zone text as written, ":", the net, "/", the node. A subject or date longer than its
// field is cut to the field.
std::string FileAttachMessageBytes(const NodeAddress& destination, const NodeAddress& own,
                                   std::string_view subject, std::string_view date_time);

enum class MessageWriteResult {
  kWritten,
  kNameTaken,  // a file of that name is there (another copy of the door wrote it)
};

// Creates the message file, only where no file of that name is, and writes the message for
// the destination node line, from the own address (line 1 of the list). Any failure but a
// name taken ends the program with a run-time error.
MessageWriteResult WriteFileAttachMessage(door::Door& door, std::string_view path, const NodeList& list,
                                          std::string_view destination_line, std::string_view subject,
                                          std::string_view date_time);

// A message of the door read back (for the sysop's status): where it goes and when it was
// written. Nothing for bytes that are no file-attach message from Wallnote to Wallnote with
// an INTL line.
struct DoorMessage {
  std::string destination;               // AddressKey of the INTL line's destination
  std::optional<std::int64_t> written_s;  // DosSeconds of its date-time field, when it reads
};
std::optional<DoorMessage> ParseDoorMessage(std::string_view bytes);

// The seconds (DosSeconds) of an FTS-0001 date-time text, "05 Mar 95  14:07:09" (years 80-99
// are 19xx, the others 20xx); nothing for another text.
std::optional<std::int64_t> FidoDateTimeSeconds(std::string_view text);

}  // namespace ibbs
