/*
 * Carries the facts about each post's origin across one change of the wall. PostOriginsUpdate
 * reads the old record when it is built, against the hashes of the wall as found, and its Write
 * later joins those facts with the arrivals' into a new record that lists the wall before and
 * after. ReadWallOrigins does the reading half alone. A damaged record yields no facts and is
 * replaced by Write, while one of a later version stops Write from touching the file.
 */
#include "posts/post_origin_file.h"

#include <algorithm>
#include <utility>

#include "pc/dos.h"
#include "pc/runtime.h"
#include "posts/post_file_io.h"
#include "posts/record_file.h"

namespace wall {

namespace {

namespace re = pc::runtime_error;

// Reads the record at `path`; a missing one reads as an empty record.
PostOriginsReading ReadRecord(pc::Pc& pc, const std::string& path, PostOriginRecord& record) {
  // Cleared first, so the early return for a missing file leaves an empty record and not what the
  // caller passed in.
  record = PostOriginRecord{};
  int handle = -1;
  bool not_a_file = false;
  if (const int error = pc.dos.OpenOrdinaryFile(path, handle, not_a_file); error != 0) {
    if (error == re::kFileNotFound || error == re::kPathNotFound) return PostOriginsReading::kRead;
    // A link, a FIFO, a folder: not a record this door wrote.
    if (error == re::kAccessDenied) return PostOriginsReading::kDamaged;
    pc.runtime.RunError(error, "cannot open " + std::string(kPostOriginsFileName));
  }
  std::int64_t size = 0;
  // The limit is tested before the file is read into memory. A negative size turns into a huge
  // unsigned number and fails the same test.
  if (pc.dos.FileSize(handle, size) != 0 || static_cast<std::uint64_t>(size) > kMaxPostFileBytes) {
    pc.dos.Close(handle);
    return PostOriginsReading::kDamaged;
  }
  const std::string text = ReadWholeFile(pc, handle, kPostOriginsFileName);
  pc.dos.Close(handle);
  return ParsePostOrigins(text, record);
}

void WriteRecord(pc::Pc& pc, const std::string& path, const std::string& temp, const PostOriginRecord& record) {
  ReplaceRecordFile(pc, path, temp, FormatPostOrigins(record),
                    "cannot write " + std::string(kPostOriginsFileName) + " (the wall is left as it was)");
}

void LogReading(pc::Pc& pc, PostOriginsReading reading) {
  const std::string file = pc::EventLog::Quoted(kPostOriginsFileName);
  if (reading == PostOriginsReading::kDamaged) {
    pc.log.Write("record of post origins damaged file=" + file + " (not used; the next change starts it anew)");
  } else if (reading == PostOriginsReading::kNewer) {
    pc.log.Write("record of post origins of a later version file=" + file + " (not used, left as it is)");
  }
}

}  // namespace

std::vector<std::optional<PostOrigin>> ReadWallOrigins(pc::Pc& pc, const PostFilePaths& paths,
                                                       std::span<const std::uint64_t> hashes,
                                                       PostOriginsReading& reading) {
  PostOriginRecord record;
  reading = ReadRecord(pc, paths.origins, record);
  // One empty entry per hash, so the result can be indexed by post whatever the reading was.
  if (reading != PostOriginsReading::kRead) return std::vector<std::optional<PostOrigin>>(hashes.size());
  return MatchPostOrigins(record, paths.file, hashes, pc.dos.UtcSeconds());
}

// The paths are held by reference and must outlive this object. The hashes are moved into the
// member, so the body reads hashes_before_ and not the emptied parameter.
PostOriginsUpdate::PostOriginsUpdate(pc::Pc& pc, const PostFilePaths& paths, std::vector<std::uint64_t> hashes_before)
    : pc_(pc), paths_(paths), hashes_before_(std::move(hashes_before)) {
  origins_before_ = ReadWallOrigins(pc_, paths_, hashes_before_, reading_);
  LogReading(pc_, reading_);
}

void PostOriginsUpdate::Write(std::span<const std::size_t> kept, std::span<const PostOrigin> arrivals,
                              std::span<const std::uint64_t> hashes_after) {
  if (reading_ == PostOriginsReading::kNewer) return;
  PostOriginRecord record;
  record.wall_path = paths_.file;
  for (std::size_t n = 0; n < hashes_before_.size(); ++n) record.before.push_back({hashes_before_[n], origins_before_[n]});
  for (const std::uint64_t hash : hashes_after) record.after.push_back({hash, std::nullopt});
  // The new wall's posts by place; a list that came out another length than planned keeps nothing.
  if (kept.size() == hashes_after.size()) {
    for (std::size_t n = 0; n < kept.size(); ++n) {
      // With three old posts and one arrival, kept {1, 2, 3} means old posts 1 and 2, then arrival
      // 3 - 3 = 0.
      const std::size_t from = kept[n];
      if (from < hashes_before_.size()) {
        // An old post keeps its facts only if its hash stands at the planned place. An arrival has
        // no earlier hash to compare, so it is taken by place alone.
        if (hashes_before_[from] == hashes_after[n]) record.after[n].origin = origins_before_[from];
      } else if (from - hashes_before_.size() < arrivals.size()) {
        record.after[n].origin = arrivals[from - hashes_before_.size()];
      }
    }
  }
  WriteRecord(pc_, paths_.origins, paths_.origins_temp, record);
}

// The order of left_out does not matter, and repeats or places past the end have no effect: count
// 4 with {2, 0} gives {1, 3}.
std::vector<std::size_t> PlacesKept(std::size_t count, std::span<const std::size_t> left_out) {
  std::vector<std::size_t> kept;
  for (std::size_t n = 0; n < count; ++n) {
    if (std::find(left_out.begin(), left_out.end(), n) == left_out.end()) kept.push_back(n);
  }
  return kept;
}

}  // namespace wall
