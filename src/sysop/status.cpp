/*
 * Builds the text of --status. RunStatus starts the run, and StatusSequence checks the words,
 * reads the configuration and NODE.DAT and hands over to StatusText. That class first gathers
 * packets, netmail and received posts into three maps, then goes through the node list and looks
 * up what belongs to each system. The inbound directory is told at the end. A folder that cannot
 * be listed becomes a problem line and the rest of the status still follows, whereas a wrong word
 * or an unusable configuration ends the run.
 */
#include "sysop/status.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "host/line/utf8_line.h"
#include "host/terminal/cp437.h"
#include "host/time_units.h"
#include "ibbs/distribution.h"
#include "ibbs/file_names.h"
#include "ibbs/netmail.h"
#include "ibbs/node_list.h"
#include "ibbs/packet.h"
#include "pc/event_log.h"
#include "pc/runtime.h"
#include "posts/post_file_rewrite.h"
#include "posts/received_posts.h"
#include "sysop/commands.h"
#include "sysop/export/wall_export.h"
#include "wall/config.h"
#include "wall/program.h"

namespace wall {

namespace {

namespace re = pc::runtime_error;

using host::kSecondsPerDay;
using host::kSecondsPerHour;
using host::kSecondsPerMinute;
// The seconds in packet names start again after this many, 78,364,164,096. The LL keeps the
// product in 64 bits; a 32-bit int would overflow at the sixth factor.
constexpr std::int64_t kNameRound_s = 36LL * 36 * 36 * 36 * 36 * 36;
// A message of the door is short; its header and INTL line are all that is read of a file.
constexpr std::size_t kMessageReadBytes = 512;

// What waits for one system: how many, and since when the oldest.
struct Waiting {
  int count = 0;
  std::optional<std::int64_t> oldest_s;
  void Take(std::optional<std::int64_t> written_s) {
    ++count;
    // Something without a known time is counted but leaves the oldest time alone, so a count above
    // zero may come with no age.
    if (written_s && (!oldest_s || *written_s < *oldest_s)) oldest_s = written_s;
  }
};

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string AgeText(std::int64_t age_s) {
  // A time ahead of the clock is told as 0 seconds.
  if (age_s < 0) age_s = 0;
  if (age_s < kSecondsPerMinute) return Plural(static_cast<int>(age_s), "second", "seconds");
  if (age_s < kSecondsPerHour) return Plural(static_cast<int>(age_s / kSecondsPerMinute), "minute", "minutes");
  // Hours run up to two days and divisions cut the rest off: 47 hours 59 minutes is "47 hours", 48
  // hours is "2 days", so "1 day" does not occur.
  if (age_s < 2 * kSecondsPerDay) return Plural(static_cast<int>(age_s / kSecondsPerHour), "hour", "hours");
  return Plural(static_cast<int>(age_s / kSecondsPerDay), "day", "days");
}

std::string DateTimeText(std::int64_t dos_seconds) {
  pc::DosDate date;
  pc::DosTime time;
  ibbs::DosDateTimeOf(dos_seconds, date, time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day, time.hour,
                time.minute, time.second);
  return text;
}

// Why ListFolder could not read a folder, for the sysop.
std::string FolderProblem(const char* what, std::string_view folder, int error) {
  return std::string("the ") + what + " directory " + std::string(folder) +
         (error == re::kPathNotFound || error == re::kFileNotFound
              ? " is missing"
              : " cannot be read (DOS error " + std::to_string(error) + ")");
}

// Why the import leaves an inbound entry where it is; empty for a packet it takes.
std::string LeftBecause(const pc::FolderEntry& entry) {
  // The first reason that fits is the one told, so a folder with a packet's name is still "a
  // folder". The name is looked at only for an ordinary file with no further links.
  switch (entry.kind) {
    case pc::EntryKind::kSymbolicLink: return "a symbolic link";
    case pc::EntryKind::kFifo: return "a FIFO";
    case pc::EntryKind::kFolder: return "a folder";
    case pc::EntryKind::kOther: return "a device or socket";
    case pc::EntryKind::kFile: break;
  }
  if (entry.link_count > 1) return "a file with " + std::to_string(entry.link_count) + " links (a hard link)";
  if (!ibbs::IsPacketName(entry.name)) return "not a packet name";
  if (entry.name.front() == '.') return "a hidden file";
  return std::string();
}

bool HasMessageExtension(std::string_view name) {
  // The name must be longer than the extension, so a file called by the extension alone does not
  // count.
  return name.size() > ibbs::kMessageExtension.size() &&
         pc::UpperAscii(name.substr(name.size() - ibbs::kMessageExtension.size())) ==
             pc::UpperAscii(ibbs::kMessageExtension);
}

// The door's message in the file, when it is one.
std::optional<ibbs::DoorMessage> ReadDoorMessage(pc::Dos& dos, const std::string& path) {
  int handle = -1;
  bool not_a_file = false;
  if (dos.OpenOrdinaryFile(path, handle, not_a_file) != 0) return std::nullopt;
  std::string bytes(kMessageReadBytes, '\0');
  std::size_t got = 0, total = 0;
  // A read may bring fewer bytes than asked, so it goes on until the buffer is full, the file ends
  // or a read fails. What came before a failure is still parsed.
  while (total < bytes.size() && dos.Read(handle, bytes.data() + total, bytes.size() - total, got) == 0 && got > 0) {
    total += got;
  }
  dos.Close(handle);
  // Cuts off the unused zero bytes, so the parser sees just what the file held.
  bytes.resize(total);
  return ibbs::ParseDoorMessage(bytes);
}

// Good for one call of Make: the maps and the text are not cleared, so a second call would count
// everything waiting again and add to the old text.
class StatusText {
 public:
  explicit StatusText(Wall& wall) : wall_(wall), pc_(wall.door.pc) {
    utf8_ = host::LocaleIsUtf8(pc_.settings.environment);
    // The clock is read once, so the ages in one status are measured from the same moment.
    now_s_ = ibbs::DosSeconds(pc_.dos.GetDate(), pc_.dos.GetTime());
  }

  std::string Make() {
    const ibbs::NodeList& list = wall_.node_list;
    text_ += "InterBBS status of " + Shown(list.OwnAddress()) + " (line 1 of NODE.DAT), " + DateTimeText(now_s_) + "\n";
    // These three fill the maps and must come before the loop, which only looks things up.
    ReadOutbound();
    ReadNetmail();
    ReadRecord();
    if (list.Count < 2) text_ += "NODE.DAT names no other system: posts are sent nowhere\n";
    const int own_code = ibbs::AddressNameCode(ibbs::ParseNodeAddress(list.OwnAddress()));
    for (std::int16_t k = 1; k < list.Count; ++k) {
      const std::string_view line = list.Lines[static_cast<std::size_t>(k)].view();
      // The destinations of messages and the senders of received posts must have the form
      // AddressKey gives, or the lookups below find nothing.
      const std::string key = ibbs::AddressKey(line);
      const int pair = ibbs::PacketPairCode(own_code, ibbs::AddressNameCode(ibbs::ParseNodeAddress(line)));
      text_ += "\n" + Shown(line) + "\n";
      // A system with nothing waiting has no entry yet; operator[] makes one with count 0, which
      // is told as nothing.
      TellWaiting(packets_[pair], messages_[key]);
      TellReceived(key);
    }
    for (const std::string& problem : problems_) text_ += "\nproblem: " + problem + "\n";
    TellInbound();
    return text_;
  }

 private:
  // Takes CP437 text, as the wall and NODE.DAT hold it, and converts it only when the locale is
  // UTF-8.
  std::string Shown(std::string_view cp437) const {
    if (utf8_) return host::Cp437ToUtf8(cp437);
    return std::string(cp437);
  }

  void ReadOutbound() {
    const std::string_view folder = wall_.config.OutboundDir.view();
    std::vector<pc::FolderEntry> entries;
    if (const int error = pc_.dos.ListFolder(folder, entries); error != 0) {
      problems_.push_back(FolderProblem("outbound", folder, error) + ": its packets are not counted");
      return;
    }
    for (const pc::FolderEntry& entry : entries) {
      if (entry.kind != pc::EntryKind::kFile) continue;
      const std::optional<int> pair = ibbs::PacketNamePairCode(entry.name);
      if (!pair) continue;
      // The name's second, taken modulo the names' round, as the clock's now is.
      const std::int64_t named_s = *ibbs::PacketNameSeconds(entry.name);
      // % keeps the sign of a negative number, so the round is added and % taken again to land in
      // 0 to kNameRound_s - 1.
      const std::int64_t now_round_s = (now_s_ % kNameRound_s + kNameRound_s) % kNameRound_s;
      // Works across the start of a new round: a name 10 seconds before its end, seen 5 seconds
      // into the next, gives 15. A name 3 seconds ahead gives the round less 3, more than half of
      // it, and becomes 0 below.
      std::int64_t age_s = ((now_round_s - named_s) % kNameRound_s + kNameRound_s) % kNameRound_s;
      if (age_s > kNameRound_s / 2) age_s = 0;  // a name of a second to come: another line saved in this one
      // Stored as a full clock time, not an age, so that TellWaiting can compare it with the time
      // written in a message.
      packets_[*pair].Take(now_s_ - age_s);
    }
  }

  void ReadNetmail() {
    const std::string_view folder = wall_.config.NetmailDir.view();
    std::vector<pc::FolderEntry> entries;
    if (const int error = pc_.dos.ListFolder(folder, entries); error != 0) {
      problems_.push_back(FolderProblem("netmail", folder, error) + ": its messages are not counted");
      return;
    }
    for (const pc::FolderEntry& entry : entries) {
      if (entry.kind != pc::EntryKind::kFile || !HasMessageExtension(entry.name)) continue;
      const std::optional<ibbs::DoorMessage> message = ReadDoorMessage(pc_.dos, ibbs::InFolder(folder, entry.name));
      // A file that cannot be opened or is not the door's message is passed over. A message for a
      // system missing from NODE.DAT is gathered but not told, as Make asks for listed systems
      // only.
      if (message) messages_[message->destination].Take(message->written_s);
    }
  }

  void ReadRecord() {
    bool damaged = false;
    for (ReceivedPost& post : ReadReceivedPosts(pc_, PathsOf(pc_).received, damaged)) {
      const auto found = last_.find(post.sender);
      // Of two posts received in the same second, the one later in the record wins. The map finds
      // its place by the sender before the move assignment empties the post.
      if (found == last_.end() || found->second.received_s <= post.received_s) last_[post.sender] = std::move(post);
    }
    // The posts that could be read are kept, and the damage is told besides.
    if (damaged) {
      problems_.push_back(std::string(kReceivedPostsFileName) +
                          " is damaged: what could not be read of it is not told (the next import writes it whole)");
    }
  }

  void TellWaiting(const Waiting& packets, const Waiting& messages) {
    if (packets.count == 0 && messages.count == 0) {
      text_ += "  waiting: nothing\n";
      return;
    }
    text_ += "  waiting: " + Plural(packets.count, "packet", "packets") + " in the outbound, " +
             Plural(messages.count, "message", "messages") + " the mail program has not taken";
    std::optional<std::int64_t> oldest = packets.oldest_s;
    // The older of the two times is told; when just one side has a time, that one is used.
    if (messages.oldest_s && (!oldest || *messages.oldest_s < *oldest)) oldest = messages.oldest_s;
    if (oldest) text_ += "; the oldest " + AgeText(now_s_ - *oldest) + " old";
    text_ += "\n";
  }

  void TellReceived(const std::string& key) {
    // An address without a key must not match a record whose sender is empty.
    const auto found = key.empty() ? last_.end() : last_.find(key);
    if (found == last_.end()) {
      text_ += "  last post received: none, it has sent nothing yet\n";
      return;
    }
    text_ += "  last post received: " + DateTimeText(found->second.received_s) + ", by \"" + Shown(found->second.author) +
             "\"\n";
  }

  void TellInbound() {
    const std::string_view folder = wall_.config.InboundDir.view();
    std::vector<pc::FolderEntry> entries;
    if (const int error = pc_.dos.ListFolder(folder, entries); error != 0) {
      // Written straight into the text, since Make has already told the gathered problems by now.
      text_ += "\nproblem: " + FolderProblem("inbound", folder, error) + "\n";
      return;
    }
    std::vector<std::string> left;
    int packets = 0;
    for (const pc::FolderEntry& entry : entries) {
      const std::string reason = LeftBecause(entry);
      if (reason.empty()) {
        ++packets;
      } else {
        // Kept aside because the line with the counts has to come before the entries.
        left.push_back("  " + Shown(entry.name) + ": " + reason + "\n");
      }
    }
    text_ += "\ninbound " + std::string(folder) + ": " + Plural(packets, "packet", "packets") +
             " for the next import; " + (left.empty() ? "nothing that the import leaves\n" : Plural(static_cast<int>(left.size()), "entry", "entries") + " that the import leaves where they are:\n");
    for (const std::string& entry : left) text_ += entry;
  }

  Wall& wall_;
  pc::Pc& pc_;
  bool utf8_ = false;
  std::int64_t now_s_ = 0;
  std::string text_;
  std::vector<std::string> problems_;
  std::map<int, Waiting> packets_;             // by pair code
  std::map<std::string, Waiting> messages_;    // by destination
  std::map<std::string, ReceivedPost> last_;  // by sender
};

[[noreturn]] void Refuse(door::Door& door, const std::string& reason) {
  // The notice must be set first: Halt ends the run and nothing after it is reached.
  door.pc.runtime.SetNotice(reason);
  door.pc.runtime.Halt(1);
}

}  // namespace

bool IsStatusCommand(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), kStatusWord) != arguments.end();
}

void StatusSequence(Wall& wall, std::string& output) {
  door::Door& door = wall.door;
  door.session.DoorName = kDoorName;
  // Set before ReadWallConfig, which otherwise pauses on a blank configuration.
  wall.Unattended = true;
  const std::vector<std::string>& arguments = door.pc.settings.arguments;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != kStatusWord && !IsInterBbsWord(arguments[i])) {
      Refuse(door, WordDoesNotBelong("\"" + arguments[i] + "\"", CommandNamed(kStatusWord)));
    }
  }
  ReadWallConfig(wall);
  // The status concerns the network, so the mode is on whether or not an IBBS word was typed.
  wall.InterBbsMode = true;
  ibbs::LoadNodeList(door, wall.node_list, ibbs::SetupErrorPause::kNone);
  // The text is stored before Halt, in a string that belongs to RunStatus and so outlives the
  // sequence.
  output = StatusText(wall).Make();
  door.end_reason = "normal end";
  door.pc.runtime.Halt(0);
}

int RunStatus(host::Host& host, pc::PcSettings settings, std::string* output, std::string* error_line,
              std::string* notice) {
  settings.environment.erase(std::string(pc::EventLog::kSettingName));
  settings.environment.erase(kExportSetting);
  std::string printed;
  // No function for a changed wall is passed, unlike in RunWallCommand. After a refusal `printed`
  // is still empty, and that is what the caller gets.
  const int code = RunWallSequence(
      host, std::move(settings), [&printed](Wall& wall) { StatusSequence(wall, printed); }, nullptr, error_line, notice);
  if (output != nullptr) *output = std::move(printed);
  return code;
}

}  // namespace wall
