/*
 * Sends one post to the other systems of the node list, as a packet file and a netmail message for
 * each. DistributePost reads the clock once, then for each destination creates the packet, turns
 * its host path into the message's subject and looks for a free message number. Packet names come
 * from the second and a code mixed from both addresses; a taken name moves on to the next second.
 * CheckOutboundDir belongs before this, as it turns down folders whose packet paths a subject
 * cannot hold.
 */
#include "ibbs/distribution.h"

#include <array>
#include <string>

#include "door/door_log.h"
#include "ibbs/file_names.h"
#include "ibbs/sysop_notice.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace ibbs {

namespace {

namespace re = pc::runtime_error;

constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::size_t kYearTextDigits = 4;
constexpr std::size_t kCenturyDigits = 2;
constexpr int kYearsPerCentury = 100;

constexpr std::int64_t kNetWeight = 611;   // prime to 1296, so nets next to each other lie far apart
// Shares no factor with 1296 either, so zones 0 to 1295 each shift a node's code by a different
// amount.
constexpr std::int64_t kZoneWeight = 997;

// Creates a packet of its own for the destination and writes the post into it; returns its
// DOS path.
std::string WritePacket(door::Door& door, std::string_view outbound_dir, std::int64_t dos_seconds,
                        const NodeAddress& from, const NodeAddress& to, const std::string& text) {
  pc::Pc& pc = door.pc;
  std::string path;
  // The lambda leaves its latest candidate in path, so once a name is taken, path is the packet
  // just created.
  const std::string name = TakePacketName(dos_seconds, from, to, [&](const std::string& candidate) {
    path = InFolder(outbound_dir, candidate);
    int handle = -1;
    if (const int error = pc.dos.CreateNew(path, handle); error != 0) {
      // Access denied can mean a taken name or a folder that refuses new files. Only the first is
      // worth another name; the second ends the program at once instead of running through 3600
      // names.
      if (error == re::kAccessDenied && NameTaken(pc.dos, path)) return false;
      pc.runtime.RunError(error, "cannot create the outbound packet " + path);
    }
    int error = pc.dos.Write(handle, text.data(), text.size());
    // The handle is closed even after a failed write, and the write's error is the one reported if
    // both fail. The packet is then deleted, so that no partial one is left under a packet name.
    const int close_error = pc.dos.Close(handle);
    if (error == 0) error = close_error;
    if (error != 0) {
      pc.dos.Delete(path);
      pc.runtime.RunError(error, "cannot write the outbound packet " + path);
    }
    return true;
  });
  if (name.empty()) {
    pc.runtime.RunError(re::kAccessDenied, "every packet name of the hour after this second is taken in " +
                                               std::string(outbound_dir));
  }
  return path;
}

// The zone as a number: its decimal digits, 0 for a zone of other text.
std::int64_t ZoneNumber(std::string_view zone_text) {
  std::int64_t zone = 0;
  for (const char c : zone_text) {
    if (c < '0' || c > '9') return 0;
    // Reduced at each digit, so a long zone text cannot overflow. The code is the same as for the
    // full number, since AddressNameCode reduces by the same modulus.
    zone = (zone * 10 + (c - '0')) % kPacketPairCodes;
  }
  return zone;
}

}  // namespace

int AddressNameCode(const NodeAddress& address) {
  // With 1296 codes, zone 1, net 2, node 3 gives 3 + 1222 + 997 = 2222, which is code 926.
  const std::int64_t mixed = std::int64_t{address.Node} + kNetWeight * address.Net + kZoneWeight * ZoneNumber(address.ZoneText.view());
  // The second reduction lifts a negative remainder into range: -1 becomes 1295.
  return static_cast<int>((mixed % kPacketPairCodes + kPacketPairCodes) % kPacketPairCodes);
}

std::string TakePacketName(std::int64_t dos_seconds, const NodeAddress& from, const NodeAddress& to,
                           const std::function<bool(const std::string& name)>& make) {
  const int pair_code = PacketPairCode(AddressNameCode(from), AddressNameCode(to));
  for (int second = 0; second < kPacketNameTries; ++second) {
    const std::string name = PacketName(dos_seconds + second, pair_code);
    if (make(name)) return name;
  }
  return std::string();
}

ShortString PadTwoDigits(std::uint16_t value) {
  std::string text = std::to_string(value);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return ShortString(text);
}

ShortString FidoDateTime(const pc::DosDate& date, const pc::DosTime& time) {
  const std::string year = std::to_string(date.year);
  // A four-digit year gives its last two digits as text, 1995 as "95"; a year of another length
  // goes through the remainder, 12005 as "05".
  const std::string year_digits =
      year.size() == kYearTextDigits ? year.substr(kCenturyDigits, kCenturyDigits)
                                     : std::string(PadTwoDigits(static_cast<std::uint16_t>(date.year % kYearsPerCentury)).view());
  // A month outside 1 to 12 is written as "Jan", which keeps the index inside the table.
  const std::size_t month = static_cast<std::size_t>(date.month >= 1 && date.month <= 12 ? date.month - 1 : 0);
  ShortString text = PadTwoDigits(static_cast<std::uint16_t>(date.day));
  text += " ";
  text += kMonthNames[month];
  text += " ";
  text += year_digits;
  text += "  ";
  text += PadTwoDigits(static_cast<std::uint16_t>(time.hour));
  text += ":";
  text += PadTwoDigits(static_cast<std::uint16_t>(time.minute));
  text += ":";
  text += PadTwoDigits(static_cast<std::uint16_t>(time.second));
  return text;
}

ShortString SubjectText(std::string_view packet_host_path) {
  ShortString subject;
  subject.Assign(packet_host_path, kSubjectCapacity);
  return subject;
}

OutboundProblem OutboundPathProblem(std::string_view host_folder) {
  if (host_folder.find_first_of(" \t") != std::string_view::npos) return OutboundProblem::kBlank;
  std::size_t longest = host_folder.size() + kLongestPacketNameBytes;
  // The slash that joins folder and name counts too: a folder of 58 characters without one needs
  // 58 + 12 + 1 = 71 and just fits, 59 is too long.
  if (host_folder.empty() || host_folder.back() != '/') ++longest;
  return longest > kSubjectCapacity ? OutboundProblem::kTooLong : OutboundProblem::kNone;
}

void CheckOutboundDir(door::Door& door, std::string_view outbound_dir, const NodeList& list) {
  if (list.Count < 2) return;
  switch (OutboundPathProblem(door.pc.dos.HostPath(outbound_dir))) {
    case OutboundProblem::kNone: return;
    // TellSysopAndEnd ends the program, so this case needs no break before the next.
    case OutboundProblem::kBlank:
      TellSysopAndEnd(door, "The SysOp's outbound directory must not have a blank for Inter-BBS Support!");
    case OutboundProblem::kTooLong:
      TellSysopAndEnd(door, "The SysOp's outbound directory is too long for Inter-BBS Support!");
  }
}

void DistributePost(door::Door& door, std::string_view outbound_dir, std::string_view netmail_dir,
                    const NodeList& list, const PacketPost& post) {
  pc::Pc& pc = door.pc;
  const pc::DosDate date = pc.dos.GetDate();
  const pc::DosTime time = pc.dos.GetTime();
  const ShortString date_time = FidoDateTime(date, time);
  if (list.Count < 2) return;
  const std::string text = PacketText(post);
  std::int16_t number = NextMessageNumber(pc.dos, netmail_dir);
  const std::int64_t dos_seconds = DosSeconds(date, time);
  const NodeAddress own = ParseNodeAddress(list.OwnAddress());
  std::string first_packet;
  for (std::int16_t k = 1; k < list.Count; ++k) {
    const std::string_view destination = list.Lines[static_cast<std::size_t>(k)].view();
    // The packet is complete before its message is written, so the message names a file that is
    // already there.
    const std::string packet = WritePacket(door, outbound_dir, dos_seconds, own, ParseNodeAddress(destination), text);
    if (first_packet.empty()) first_packet = packet;
    const ShortString subject = SubjectText(pc.dos.HostPath(packet));
    // attempt only counts the tries, one for each number in the range, so after a wrap the lower
    // numbers are tried too before the program gives up. It is an int because it must pass 32767.
    for (int attempt = kFirstMessageNumber;; ++attempt) {
      if (attempt > kLastMessageNumber) {
        pc.runtime.RunError(re::kAccessDenied, "no message number is free in " + std::string(netmail_dir));
      }
      const std::string path = InFolder(netmail_dir, std::to_string(number) + std::string(kMessageExtension));
      const MessageWriteResult result =
          WriteFileAttachMessage(door, path, list, destination, subject.view(), date_time.view());
      // Moves on whether the number was used or found taken, so it is not tried again for the next
      // message. The test comes before the addition, which would not fit 16 bits at 32767.
      number = number >= kLastMessageNumber ? kFirstMessageNumber : static_cast<std::int16_t>(number + 1);
      if (result == MessageWriteResult::kWritten) break;
    }
  }
  door::LogPacketDistributed(door, pc.dos.HostPath(first_packet), list.Count - 1);
}

}  // namespace ibbs
