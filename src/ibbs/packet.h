// Packet files: one wall post as four DOS text lines (author, two message lines, origin),
// written to the outbound directory for another system and read from the inbound directory
// when one arrives. Nothing in a packet names its sender but the origin line.
#pragma once

#include <cstdint>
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
// Names for the packets of one second: TTTTTT.WLN, then TTTTTT01.WLN to TTTTTTZZ.WLN.
inline constexpr int kPacketNamesPerSecond = 36 * 36;

// The four lines, each followed by CR LF, and nothing after them.
std::string PacketText(const PacketPost& post);

// The name of a packet made at the date and time. A mail program keeps its copy of a packet
// under the packet's name until it is sent, and a copy of the same name would take its place,
// so a name must not come back while a system can be down: it is the second of the save,
// counted from 1 January 1980 00:00 and written as six base-36 digits (0-9, A-Z), which come
// back only after 36^6 seconds, 69 years (5 March 1995 14:07:09 gives 7X41VX.WLN). `sequence`
// 1 to kPacketNamesPerSecond - 1 adds two more digits (01-09, 0A-0Z, 10 ... ZZ), eight in
// all, for the further packets of the same second. Every name is an 8.3 name in capitals.
std::string PacketName(const pc::DosDate& date, const pc::DosTime& time, int sequence);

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

}  // namespace ibbs
