// Packet files: one wall post as four DOS text lines (author, two message lines, origin),
// written to the outbound directory for another system and read from the inbound directory
// when one arrives. Nothing in a packet names its sender but the origin line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos.h"
#include "pc/short_string.h"

namespace ibbs {

using pc::ShortString;

struct PacketPost {
  ShortString Author;
  ShortString Line1;
  ShortString Line2;
  ShortString Origin;
};

inline constexpr std::string_view kPacketExtension = ".WLN";
inline constexpr int kPacketLines = 4;
// The two digits of a packet's name that tell its sender and destination apart: 36 * 36 codes.
inline constexpr int kPacketPairCodes = 36 * 36;

// The four lines, each followed by CR LF, and nothing after them.
std::string PacketText(const PacketPost& post);

// Seconds from 1 January 1980 00:00, where DOS dates begin, to the date and time (negative
// before it).
std::int64_t DosSeconds(const pc::DosDate& date, const pc::DosTime& time);
// The date and time of a count of DosSeconds.
void DosDateTimeOf(std::int64_t dos_seconds, pc::DosDate& date, pc::DosTime& time);

// The name of a packet: eight base-36 digits (0-9, A-Z) and ".WLN", an 8.3 name in capitals
// that every peer imports. The first six are the second `dos_seconds`, taken modulo 36^6
// seconds (69 years) so that a name of one system comes back only after that; the last two
// are `pair_code` (0 to kPacketPairCodes - 1), which differs for every sender into one
// inbound and for every destination of one sender (see PacketPairCode). So systems that
// save in the same second never give one inbound two files of one name: a mailer takes a
// file whose name, size and time equal one it holds for a file it has, and the sender's
// copy would be deleted as sent. 5 March 1995 14:07:09 with pair code 0 gives 7X41VX00.WLN.
std::string PacketName(std::int64_t dos_seconds, int pair_code);

// The seconds that a name made by PacketName carries (modulo 36^6), or nothing for a name
// of another form.
std::optional<std::int64_t> PacketNameSeconds(std::string_view name);
// The pair code that a name made by PacketName carries, or nothing for a name of another form.
std::optional<int> PacketNamePairCode(std::string_view name);

// The pair code of a packet from the system whose address code is `from_code` to the one
// whose code is `to_code` (address codes 0 to kPacketPairCodes - 1): their difference modulo
// kPacketPairCodes. For one destination it is another code for every sender, and for one
// sender another for every destination, as long as the systems' address codes differ.
int PacketPairCode(int from_code, int to_code);

// True for the names an inbound packet has: NAME.WLN, the extension in any case, and the
// NAME.WLN.1, NAME.WLN.2 ... that a mailer gives a file whose name was taken in its inbound.
// Names with control bytes are never packets.
bool IsPacketName(std::string_view name);

enum class PacketReadResult {
  kRead,
  kGone,        // no file of that name, or no folder (another copy of the door imported it)
  kNotAFile,    // a symbolic link, a FIFO, a device: left where it is, never read
  kUnreadable,  // there, but it cannot be opened
};

// A packet is read no further than this: its four lines are short, and a huge file (a sparse
// one of gigabytes) must not hold the door.
inline constexpr std::int64_t kPacketReadLimitBytes = 64 * 1024;

// Reads a packet file's first four lines by the text-file rules, each cut to 255 characters
// (the rest of a longer line skipped); lines missing at the end read as empty, lines after
// the fourth are not read, nor anything past kPacketReadLimitBytes. Only an ordinary file is
// opened (Dos::OpenOrdinaryFile): what a link names is never read. A read error after the
// file was opened ends the program with a run-time error.
PacketReadResult ReadPacket(pc::Pc& pc, std::string_view path, PacketPost& post);
// ReadPacket for a packet that a listing of its folder found: `host_path` is the folder's host
// path and the name as it is on disk (Dos::OpenOrdinaryHostFile), `path` names it in an error.
PacketReadResult ReadListedPacket(pc::Pc& pc, const std::string& host_path, std::string_view path, PacketPost& post);

}  // namespace ibbs
