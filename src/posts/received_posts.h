// The record of received posts, wnote.rcv beside the post file: what the import took, so that
// a packet that comes again (a mailer resends a file whose acknowledgement a broken session
// lost) is passed over instead of giving its post twice, and what the sysop's status tells of
// each system: when its last post arrived and who wrote it.
//
// One line per post taken, as DOS text: the second it arrived (DosSeconds), the FNV-1a hash
// of its four lines in hexadecimal, the packet's name, the sender's address (from the origin
// line, empty when it names none) and the author, separated by tabs, which no field holds.
// The first line is a tag. A line that does not read so is passed over and the record is told
// damaged; the next import writes it whole again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.h"

namespace wall {

inline constexpr std::string_view kReceivedPostsExtension = ".rcv";
inline constexpr const char* kReceivedPostsFileName = "wnote.rcv";
// The new record while it is written, beside it.
inline constexpr std::string_view kReceivedPostsTempExtension = ".rc$";
// A post is remembered at least this long after it arrived: a resent packet comes within
// hours, a system down for weeks resends what it had not seen acknowledged.
inline constexpr std::int64_t kReceivedKeepSeconds = 30LL * 86'400;

struct ReceivedPost {
  std::int64_t received_s = 0;  // DosSeconds of the import's clock
  std::uint64_t hash = 0;       // PostLinesHash of the four lines
  std::string packet;           // PacketKeyName of the file it came in
  std::string sender;           // ibbs::OriginAddressKey of its origin line
  std::string author;
};

// The hash of a post's four lines, as they came in the packet.
std::uint64_t PostLinesHash(std::string_view author, std::string_view line1, std::string_view line2,
                            std::string_view origin);
// A packet's name as its sender made it, in capitals: a mailer's NAME.WLN.1 is NAME.WLN.
std::string PacketKeyName(std::string_view file_name);

std::string FormatReceivedPosts(const std::vector<ReceivedPost>& posts);
// The posts of the record's bytes; `damaged` tells whether anything was passed over (a tag
// missing, a line that does not read, a last line cut short).
std::vector<ReceivedPost> ParseReceivedPosts(std::string_view bytes, bool& damaged);

// True when the record holds the post taken from a file of the same name with the same lines.
bool AlreadyReceived(const std::vector<ReceivedPost>& posts, const ReceivedPost& post);

// What a record keeps: every post that arrived within kReceivedKeepSeconds of `now_s`, and
// the newest post of each sender, however old, for the status. Order kept.
std::vector<ReceivedPost> KeptReceivedPosts(const std::vector<ReceivedPost>& posts, std::int64_t now_s);

// Reads the record at the DOS path; a missing record is an empty one. A read error ends the
// program with a run-time error.
std::vector<ReceivedPost> ReadReceivedPosts(pc::Pc& pc, const std::string& path, bool& damaged);
// Writes the record as safely as the post file: a new file beside it, flushed, renamed over
// it, and the folder flushed. A failure ends the program with a run-time error and leaves the
// old record.
void WriteReceivedPosts(pc::Pc& pc, const std::string& path, const std::vector<ReceivedPost>& posts);

}  // namespace wall
