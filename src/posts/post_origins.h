// The record of where each post came from, wnote.org beside the post file: for every post,
// when it reached this wall (saved here or imported), the address of the system it came from,
// and for a post saved here the caller's name from the drop file, the handle used and the
// node. The sysop's own record; wnote.dat keeps its format.
//
// The wall itself carries no mark of a post, so the record knows a post by its content (the
// hash of its lines as the wall holds them) and its place. Each change writes the record, as
// safely as the wall, before the wall changes: the wall as it was (`before`) and as the change
// makes it (`after`), every post listed. So whether a crash comes before or after the wall's
// own step, the wall is one of the two lists and each post gets its own facts. A wall changed
// outside the door (by hand, by an older version) is matched by content only where that is
// sure: a post unique in the wall and in the record, in the same order as the others found;
// a post the record cannot tell apart gets nothing. A post without facts shows no date.
//
// As DOS text lines, fields separated by tabs (no field holds one): a tag with the format's
// version, the wall's host path, "before" and "after" each with its count and then one line
// per post, and an end line with the FNV-1a hash of every byte before it, so a record that
// is cut or damaged is passed over whole. Pure: bytes in, facts out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "posts/post_record.h"
#include "posts/post_records.h"

namespace wall {

inline constexpr std::string_view kPostOriginsExtension = ".org";
inline constexpr const char* kPostOriginsFileName = "wnote.org";
// The new record while it is written, beside it.
inline constexpr std::string_view kPostOriginsTempExtension = ".or$";
// The format this version writes; a record of a later one is left as it is and not used.
inline constexpr int kPostOriginsVersion = 1;
// A post dated further than this ahead of the clock has a date that cannot be right.
inline constexpr std::int64_t kFutureSlackS = 5 * 60;

enum class PostArrival { kSavedHere, kImported };

// What the record knows of one post.
struct PostOrigin {
  PostArrival arrival = PostArrival::kSavedHere;
  std::int64_t reached_utc_s = 0;  // seconds since 1970 UTC
  std::int64_t utc_offset_s = 0;   // the local zone's offset from UTC then, for local display
  std::string origin_address;      // the system it came from; "" when not known
  // A post saved here: the caller's name from the drop file, the author it went out under
  // (the handle, or that name), and the node ("" when the drop file names none).
  std::string caller_name;
  std::string handle;
  std::string node;
};
bool operator==(const PostOrigin& a, const PostOrigin& b);

// One post of a wall as the record lists it.
struct RecordedPost {
  std::uint64_t hash = 0;            // PostRecordHash
  std::optional<PostOrigin> origin;  // nothing when not known
};

struct PostOriginRecord {
  std::string wall_path;  // the host path of the post file it was written for
  std::vector<RecordedPost> before;
  std::vector<RecordedPost> after;
};

// A moment given as seconds since 1970 in some zone as "YYYY-MM-DD HH:MM:SS" of that zone.
std::string TimeText(std::int64_t seconds);
// When the post reached the wall, in the local time of then, "YYYY-MM-DD HH:MM".
std::string ReachedLocalText(const PostOrigin& origin);

// The hash of a post's lines as a reader of the wall takes them (the origin only in
// InterBBS mode).
std::uint64_t PostRecordHash(const PostRecord& post, int record_lines);

// The hashes of the posts of a wall's bytes, given in pieces of any size, as a reader of the
// wall takes them (up to a Ctrl-Z).
class PostHashes {
 public:
  explicit PostHashes(int record_lines);
  PostHashes(const PostHashes&) = delete;
  PostHashes& operator=(const PostHashes&) = delete;
  void Feed(std::string_view bytes);
  // The physical end; the hashes, oldest post first.
  std::vector<std::uint64_t> Finish();

 private:
  int record_lines_;
  PostRecord record_;
  std::vector<std::uint64_t> hashes_;
  PostRecordReader reader_;
  bool ended_ = false;
};

std::string FormatPostOrigins(const PostOriginRecord& record);

enum class PostOriginsReading {
  kRead,     // a whole record of this format
  kDamaged,  // cut short, changed, or not a record: nothing of it is used
  kNewer,    // written by a later version: not used, and not replaced
};
PostOriginsReading ParsePostOrigins(std::string_view bytes, PostOriginRecord& record);

// What the record tells of each post of the wall at `wall_path` whose hashes are `hashes`,
// oldest first. A record for another wall tells nothing, unless its list is this wall's
// exactly (the two were moved together). Facts dated more than kFutureSlackS after `now_utc_s`
// are passed over.
std::vector<std::optional<PostOrigin>> MatchPostOrigins(const PostOriginRecord& record, std::string_view wall_path,
                                                        std::span<const std::uint64_t> hashes,
                                                        std::int64_t now_utc_s);

}  // namespace wall
