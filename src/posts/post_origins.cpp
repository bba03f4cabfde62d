/*
 * Writes and reads the text of the origins record, hashes the posts of a wall, and decides which
 * recorded facts belong to which post. PostHashes turns the wall's bytes into one hash per post,
 * and MatchPostOrigins compares that list with the two lists that ParsePostOrigins took from the
 * record. It tries a whole-list match first and falls back to matching single posts by content.
 * The order of fields in AppendList and ParsePost must stay the same, as no field carries a name.
 */
#include "posts/post_origins.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

#include "pc/pc.h"
#include "posts/post_import_journal.h"
#include "posts/post_records.h"
#include "posts/received_posts.h"
#include "posts/record_fields.h"

namespace wall {

namespace {

constexpr std::string_view kTag = "Wallnote post origins ";
constexpr std::string_view kWallLine = "wall";
constexpr std::string_view kBeforeLine = "before";
constexpr std::string_view kAfterLine = "after";
constexpr std::string_view kEndLine = "end";
constexpr std::string_view kSavedHere = "saved";
constexpr std::string_view kImported = "imported";
// The hash, the arrival word, two times and four texts. A field added in AppendList needs this
// count and ParsePost changed with it, or each post with facts makes the record read as damaged.
constexpr std::size_t kOriginFields = 8;

// Fields pass through PrintableField on their way out, which is why MatchPostOrigins puts the
// wall's path through it too before comparing it with the stored one.
void AppendLine(std::string& text, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) text += kRecordFieldSeparator;
    first = false;
    text += PrintableField(field);
  }
  text += kDosLineEnd;
}

void AppendList(std::string& text, std::string_view name, const std::vector<RecordedPost>& posts) {
  AppendLine(text, {name, std::to_string(posts.size())});
  for (const RecordedPost& post : posts) {
    // A post without facts is written as its hash alone, and ParsePost tells the two forms apart
    // by the number of fields.
    if (!post.origin.has_value()) {
      AppendLine(text, {HashField(post.hash)});
      continue;
    }
    const PostOrigin& o = *post.origin;
    AppendLine(text, {HashField(post.hash), o.arrival == PostArrival::kSavedHere ? kSavedHere : kImported,
                      std::to_string(o.reached_utc_s), std::to_string(o.utc_offset_s), o.origin_address, o.node,
                      o.handle, o.caller_name});
  }
}

bool ParsePost(std::string_view line, RecordedPost& post) {
  const std::vector<std::string_view> fields = SplitFields(line);
  if (!ParseHashField(fields[0], post.hash)) return false;
  if (fields.size() == 1) return true;
  if (fields.size() != kOriginFields) return false;
  PostOrigin origin;
  if (fields[1] == kSavedHere) {
    origin.arrival = PostArrival::kSavedHere;
  } else if (fields[1] == kImported) {
    origin.arrival = PostArrival::kImported;
  } else {
    return false;
  }
  if (!ParseNumberField(fields[2], origin.reached_utc_s) || !ParseNumberField(fields[3], origin.utc_offset_s)) return false;
  origin.origin_address = std::string(fields[4]);
  origin.node = std::string(fields[5]);
  origin.handle = std::string(fields[6]);
  origin.caller_name = std::string(fields[7]);
  post.origin = std::move(origin);
  return true;
}

// Reads "name<TAB>count" and that many posts from the lines at `at`.
bool ParseList(const std::vector<std::string_view>& lines, std::size_t& at, std::string_view name,
               std::vector<RecordedPost>& posts) {
  if (at >= lines.size()) return false;
  const std::vector<std::string_view> head = SplitFields(lines[at++]);
  std::int64_t count = 0;
  if (head.size() != 2 || head[0] != name || !ParseNumberField(head[1], count) || count < 0) return false;
  // Checked before the resize, so a count larger than the lines left neither allocates for posts
  // that are not there nor lets the loop read past the end. With 10 lines and `at` at 3, a count
  // of 8 is refused.
  if (static_cast<std::uint64_t>(count) > lines.size() - at) return false;
  posts.resize(static_cast<std::size_t>(count));
  for (RecordedPost& post : posts) {
    // Leaves `at` just past this list, where the next ParseList call starts or where the caller
    // checks that no lines remain.
    if (!ParsePost(lines[at++], post)) return false;
  }
  return true;
}

bool SameHashes(const std::vector<RecordedPost>& posts, std::span<const std::uint64_t> hashes) {
  // The sizes must be compared first, because std::equal takes no end for the second range and
  // would run past it if the hashes were fewer.
  return posts.size() == hashes.size() &&
         std::equal(posts.begin(), posts.end(), hashes.begin(),
                    [](const RecordedPost& post, std::uint64_t hash) { return post.hash == hash; });
}

std::vector<std::optional<PostOrigin>> OriginsOf(const std::vector<RecordedPost>& posts) {
  std::vector<std::optional<PostOrigin>> origins;
  for (const RecordedPost& post : posts) origins.push_back(post.origin);
  return origins;
}

// Where each hash stands in a list: its place, or none when it stands there more than once.
std::map<std::uint64_t, std::optional<std::size_t>> UniquePlaces(std::span<const std::uint64_t> hashes) {
  std::map<std::uint64_t, std::optional<std::size_t>> places;
  for (std::size_t n = 0; n < hashes.size(); ++n) {
    const auto [found, added] = places.emplace(hashes[n], n);
    // The entry stays in the map with no place, so a third copy cannot make the hash look unique
    // again. Hashes {7, 9, 7} give 9 the place 1 and 7 none.
    if (!added) found->second.reset();
  }
  return places;
}

std::vector<std::uint64_t> HashesOf(const std::vector<RecordedPost>& posts) {
  std::vector<std::uint64_t> hashes;
  for (const RecordedPost& post : posts) hashes.push_back(post.hash);
  return hashes;
}

// A wall changed outside the door: a post whose content stands once in the wall and once in
// each list of the record, with the same facts in both, and whose place keeps the order of
// the other posts found (one that moved past another cannot be told from a new copy).
std::vector<std::optional<PostOrigin>> MatchByContent(const PostOriginRecord& record,
                                                      std::span<const std::uint64_t> hashes) {
  const auto in_wall = UniquePlaces(hashes);
  const std::vector<std::uint64_t> after_hashes = HashesOf(record.after);
  const std::vector<std::uint64_t> before_hashes = HashesOf(record.before);
  const auto in_after = UniquePlaces(after_hashes);
  const auto in_before = UniquePlaces(before_hashes);
  // (place in the wall, place in the after list), in the wall's order
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t n = 0; n < hashes.size(); ++n) {
    // Each hash of the wall was put into in_wall above, so at() finds it; an empty value means the
    // post stands there more than once.
    if (!in_wall.at(hashes[n]).has_value()) continue;
    const auto after = in_after.find(hashes[n]);
    if (after == in_after.end() || !after->second.has_value()) continue;
    const std::optional<PostOrigin>& origin = record.after[*after->second].origin;
    if (!origin.has_value()) continue;
    const auto before = in_before.find(hashes[n]);
    // A post missing from the before list passes, as it arrived with the recorded change. One that
    // stands there must be unique and carry equal facts, or it is unclear which facts are its own.
    if (before != in_before.end() &&
        (!before->second.has_value() || record.before[*before->second].origin != origin)) {
      continue;
    }
    found.emplace_back(n, *after->second);
  }
  // A pair is kept when no pair before it in the wall comes later in the list, and none after
  // it comes earlier.
  std::vector<std::size_t> latest_before(found.size(), 0);
  // Holds the smallest list place among the later pairs, with the maximum meaning that there are
  // none. latest_before holds the largest place among the earlier pairs plus one, so that 0 can
  // mean none.
  std::vector<std::size_t> earliest_after(found.size(), std::numeric_limits<std::size_t>::max());
  for (std::size_t k = 1; k < found.size(); ++k) latest_before[k] = std::max(latest_before[k - 1], found[k - 1].second + 1);
  // The decrement happens in the test, so the body sees k from size - 1 down to 1, and an empty or
  // single-entry list skips it.
  for (std::size_t k = found.size(); k-- > 1;) {
    earliest_after[k - 1] = std::min(earliest_after[k], found[k].second);
  }
  std::vector<std::optional<PostOrigin>> origins(hashes.size());
  for (std::size_t k = 0; k < found.size(); ++k) {
    const auto [place, listed] = found[k];
    // For list places 2, 0, 3 in wall order, latest_before is 0, 3, 3 and earliest_after is 0, 3,
    // maximum. The first two cross each other and both lose their facts, since either may be the
    // one that moved; the third is kept.
    const bool crossed = latest_before[k] > listed + 1 || earliest_after[k] < listed;
    if (!crossed) origins[place] = record.after[listed].origin;
  }
  return origins;
}

}  // namespace

// MatchByContent relies on this to see whether both lists agree on a post, so a field added to
// PostOrigin must be compared here too.
bool operator==(const PostOrigin& a, const PostOrigin& b) {
  return a.arrival == b.arrival && a.reached_utc_s == b.reached_utc_s && a.utc_offset_s == b.utc_offset_s &&
         a.origin_address == b.origin_address && a.caller_name == b.caller_name && a.handle == b.handle &&
         a.node == b.node;
}

std::string TimeText(std::int64_t seconds) {
  constexpr std::int64_t kSecondsPerDay = 86'400;
  constexpr std::int64_t kUsPerSecond = 1'000'000;
  std::int64_t in_day = seconds % kSecondsPerDay;
  // The remainder of a negative number is negative in C++, so a time before 1970 is moved into the
  // day: -1 becomes 86399, which prints as 23:59:59.
  if (in_day < 0) in_day += kSecondsPerDay;
  const pc::DosDate date = pc::DateOfLocalTime(seconds * kUsPerSecond);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60));
  return text;
}

std::string ReachedLocalText(const PostOrigin& origin) {
  // Ten characters of date, a space and five of time, which cuts off the seconds.
  constexpr std::size_t kMinuteChars = 16;
  return TimeText(origin.reached_utc_s + origin.utc_offset_s).substr(0, kMinuteChars);
}

std::uint64_t PostRecordHash(const PostRecord& post, int record_lines) {
  // Outside InterBBS mode the origin counts as empty, so whatever the record's Origin field holds
  // cannot change the hash.
  return PostLinesHash(post.Author.view(), post.Line1.view(), post.Line2.view(),
                       record_lines == kInterBbsRecordLines ? post.Origin.view() : std::string_view());
}

// The reader holds a pointer to record_ and the callback holds `this`, so a copied object would
// still work on the first one's members. The callback hands the same record back, and one
// PostRecord serves for all posts.
PostHashes::PostHashes(int record_lines)
    : record_lines_(record_lines), reader_(record_lines, &record_, [this](PostRecord& done) {
        hashes_.push_back(PostRecordHash(done, record_lines_));
        return &done;
      }) {}

void PostHashes::Feed(std::string_view bytes) {
  // Once the reader has returned false, later pieces are dropped, so bytes after the wall's
  // logical end add no posts.
  if (!ended_) ended_ = !reader_.Feed(bytes);
}

// Call it once, after the last Feed: the hashes are moved out. The reader is finished first so
// that a post it completes only then is still in the list.
std::vector<std::uint64_t> PostHashes::Finish() {
  reader_.Finish();
  return std::move(hashes_);
}

std::string FormatPostOrigins(const PostOriginRecord& record) {
  std::string text(kTag);
  text += std::to_string(kPostOriginsVersion);
  text += kDosLineEnd;
  AppendLine(text, {kWallLine, record.wall_path});
  AppendList(text, kBeforeLine, record.before);
  AppendList(text, kAfterLine, record.after);
  // The hash is computed as an argument, before AppendLine adds to the text, so it covers each
  // byte up to the end line and none of that line.
  AppendLine(text, {kEndLine, HashField(AdditionHash(text))});
  return text;
}

PostOriginsReading ParsePostOrigins(std::string_view bytes, PostOriginRecord& record) {
  record = PostOriginRecord{};
  // The version is looked at before the hash, because a later format may end differently. Reported
  // as damaged, such a record would be overwritten by the next change; kNewer keeps it.
  if (bytes.substr(0, kTag.size()) == kTag) {
    const std::size_t end = bytes.find(kDosLineEnd);
    std::int64_t version = 0;
    if (end != std::string_view::npos && ParseNumberField(bytes.substr(kTag.size(), end - kTag.size()), version) &&
        version > kPostOriginsVersion) {
      return PostOriginsReading::kNewer;
    }
  }
  // The end line, of a fixed length, holds the hash of everything before it.
  const std::size_t end_bytes = kEndLine.size() + 1 + kHashFieldDigits + kDosLineEnd.size();
  if (bytes.size() < end_bytes) return PostOriginsReading::kDamaged;
  const std::size_t body_bytes = bytes.size() - end_bytes;
  const std::string_view body_text = bytes.substr(0, body_bytes);
  if (bytes.substr(body_bytes) != std::string(kEndLine) + kRecordFieldSeparator + HashField(AdditionHash(body_text)) +
                                       std::string(kDosLineEnd) ||
      !body_text.ends_with(kDosLineEnd)) {
    return PostOriginsReading::kDamaged;
  }
  std::vector<std::string_view> lines;
  // The body is known to end with a line end, so find succeeds on each pass and `end` is a real
  // position.
  for (std::string_view body = body_text; !body.empty();) {
    const std::size_t end = body.find(kDosLineEnd);
    lines.push_back(body.substr(0, end));
    body.remove_prefix(end + kDosLineEnd.size());
  }
  if (lines.size() < 2 || lines[0] != std::string(kTag) + std::to_string(kPostOriginsVersion)) {
    return PostOriginsReading::kDamaged;
  }
  const std::vector<std::string_view> wall = SplitFields(lines[1]);
  if (wall.size() != 2 || wall[0] != kWallLine) return PostOriginsReading::kDamaged;
  record.wall_path = std::string(wall[1]);
  std::size_t at = 2;
  if (!ParseList(lines, at, kBeforeLine, record.before) || !ParseList(lines, at, kAfterLine, record.after) ||
      at != lines.size()) {
    // The first list, or part of the second, may be filled by now, so the record is emptied and no
    // half-read facts reach the caller.
    record = PostOriginRecord{};
    return PostOriginsReading::kDamaged;
  }
  return PostOriginsReading::kRead;
}

std::vector<std::optional<PostOrigin>> MatchPostOrigins(const PostOriginRecord& record, std::string_view wall_path,
                                                        std::span<const std::uint64_t> hashes,
                                                        std::int64_t now_utc_s) {
  std::vector<std::optional<PostOrigin>> origins;
  // A whole-list match goes place by place, so two posts with the same text still get their own
  // facts, which matching by content could not give them. It does not look at the path.
  if (SameHashes(record.after, hashes)) {
    origins = OriginsOf(record.after);
  } else if (SameHashes(record.before, hashes)) {
    origins = OriginsOf(record.before);
  } else if (record.wall_path == PrintableField(wall_path)) {
    origins = MatchByContent(record, hashes);
  } else {
    origins.resize(hashes.size());
  }
  for (std::optional<PostOrigin>& origin : origins) {
    // Exactly the slack is still accepted: with the clock at 1000, a post dated 1300 keeps its
    // facts and one dated 1301 loses them all, not just its date.
    if (origin.has_value() && origin->reached_utc_s > now_utc_s + kFutureSlackS) origin.reset();
  }
  return origins;
}

}  // namespace wall
