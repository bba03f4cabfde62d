// The outbound distribution of a new post: for every other system of the node list, one
// packet file in the outbound directory and one netmail message that attaches it.
//
// Every message has a packet of its own, since the mail program deletes an attached file
// once its message is sent (kill-file-sent) and systems are sent to at different times.
// Packets and messages are created only where no file of the name is, so a packet still
// waiting to be sent is never overwritten and two copies of the door distributing at once
// never write the same message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "ibbs/netmail.h"
#include "ibbs/node_list.h"
#include "ibbs/packet.h"

namespace ibbs {

// The value's decimal text, with a "0" in front when it is one character long; values of
// 100 and more keep all their digits.
ShortString PadTwoDigits(std::uint16_t value);

// The date and time as FTS-0001 writes them, 19 characters: day, month ("Jan" ... "Dec"),
// the last two digits of the year, two blanks, hh:mm:ss (5 March 1995 14:07:09 gives
// "05 Mar 95  14:07:09").
ShortString FidoDateTime(const pc::DosDate& date, const pc::DosTime& time);

// A subject is read as a list of file names separated by blanks and ends in a NUL within
// its 72-byte field, so it names one packet of at most 71 characters without a blank.
inline constexpr std::size_t kSubjectCapacity = kSubjectFieldBytes - 1;
// The length of a packet name, TTTTTTPP.WLN.
inline constexpr std::size_t kLongestPacketNameBytes = 12;

// A system's code for the names of its packets (0 to kPacketPairCodes - 1): node, net and
// zone mixed so that the systems of one net, numbered from 0 to 1295, all get codes of their
// own, and so do small nets of a zone with the same node numbers.
int AddressNameCode(const NodeAddress& address);

// Tries the names of packets from `from` to `to` saved at `dos_seconds`, from that second
// on, until `make` takes one (it returns false for a name that is taken), at most
// kPacketNameTries; returns the name taken, or empty. A second that is taken is one of
// another post of the same system (a second line saving at once); a later second's name
// is still its own.
inline constexpr int kPacketNameTries = 3600;
std::string TakePacketName(std::int64_t dos_seconds, const NodeAddress& from, const NodeAddress& to,
                           const std::function<bool(const std::string& name)>& make);

// The subject of a message: the packet's path as the host finds the file (the mail program
// opens it by that path), cut to 71 characters.
ShortString SubjectText(std::string_view packet_host_path);

enum class OutboundProblem {
  kNone,
  kBlank,    // a blank in the path: the subject would name two files
  kTooLong,  // a packet's path would not fit in the subject
};
// Whether packets in the outbound folder (its host path) can be named in a subject.
OutboundProblem OutboundPathProblem(std::string_view host_folder);

// At start-up in InterBBS mode, when there are systems to send to: an outbound directory
// whose packets no subject can name is told to the sysop, who must mend it before posts
// are lost (TellSysopAndEnd: exit code 1).
void CheckOutboundDir(door::Door& door, std::string_view outbound_dir, const NodeList& list);

// Sends the post to the systems on lines 2 to Count of the list, in that order. One reading
// of the date and time names the packets (PacketName, the pair code of this system and the
// destination; a name that is taken, the next second's) and dates the messages. The netmail directory is
// read once for the highest message number; each message takes the next number, and the
// one after when another program took it meanwhile (after 32767, the free numbers from 2).
// A packet or message that cannot be made ends the program with a run-time error; what was
// made for the systems before stays.
void DistributePost(door::Door& door, std::string_view outbound_dir, std::string_view netmail_dir,
                    const NodeList& list, const PacketPost& post);

}  // namespace ibbs
