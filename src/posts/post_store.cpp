/*
 * Reads the wall and changes it, holding the post file open under a lock for the whole of each
 * operation. Readers stream the records through a PostRecordReader, from the journal when one can
 * be opened. Writers scan the file, work out a PostFileChange, list which posts survive by their
 * place in the old order, and pass Make the change with a callback that writes the origins for
 * those places. Places count from 0, while the record numbers given to callers count from 1.
 */
#include "posts/post_store.h"

#include <algorithm>
#include <utility>

#include "pc/dos.h"
#include "posts/post_file_io.h"
#include "posts/post_file_lock.h"
#include "posts/post_file_rewrite.h"
#include "posts/post_origin_file.h"
#include "posts/post_record.h"

namespace wall {

// The table must have at least one entry, since the first record is read straight into it and the
// ring divides by its size.
bool ReadNewestPosts(pc::Pc& pc, int record_lines, std::span<PostRecord> table, std::size_t& count) {
  int handle = -1;
  if (!OpenLocked(pc, false, handle)) return false;
  // A journal that a crash left is the newest whole wall; the post file may be half copied.
  int journal = -1;
  const bool from_journal = pc.dos.Open(PathsOf(pc).journal, pc::OpenMode::kRead, journal) == 0;
  // The table is a ring while the file is read: record n goes to entry n % size.
  std::size_t read = 0;
  // The count goes up before the remainder is taken, so the reader gets the entry after the one
  // just filled. Naming that entry does not clear it; it is cleared only if another record starts,
  // so the oldest post kept survives the end of the file.
  PostRecordReader reader(record_lines, &table[0], [&](PostRecord&) { return &table[++read % table.size()]; });
  {
    FileReader file(pc, from_journal ? journal : handle, kPostFileName);
    ReadRecords(file, reader);
  }
  if (from_journal) pc.dos.Close(journal);
  pc.dos.Close(handle);
  // After 250 records in a table of 100, the newest are records 150 to 249 counted from 0, and
  // record 150 sits in entry 50. Rotating by 250 % 100 = 50 puts it first. Up to 100 records are
  // in order already.
  if (read > table.size()) std::rotate(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(read % table.size()), table.end());
  count = std::min(read, table.size());
  return true;
}

void ChangePostFile(pc::Pc& pc, const PostRecord* new_post, int record_lines, int trim_above,
                    const PostOrigin* arrival) {
  LockedPostFile file(pc);
  const PostFileShape shape = file.Scan(record_lines);
  const PostFileChange change = PlanPostFileChange(shape, new_post, record_lines, trim_above);
  PostOriginsUpdate origins(pc, file.paths, file.Hashes());
  // A post saved here without facts still takes its place in the record, knowing nothing.
  std::vector<PostOrigin> arrivals;
  if (new_post != nullptr && arrival != nullptr) arrivals.push_back(*arrival);
  const std::size_t posts = file.Hashes().size() + (new_post != nullptr ? 1 : 0);
  std::vector<std::size_t> kept;
  // The new post takes the place after the old ones. With 100 old posts, a new one and one
  // dropped, places 1 to 100 are kept, and place 100 is the new post.
  for (std::size_t n = change.drop_records; n < posts; ++n) kept.push_back(n);
  file.Make(change, shape, new_post, record_lines,
            [&](std::span<const std::uint64_t> hashes_after) { origins.Write(kept, arrivals, hashes_after); });
}

void AppendPostsConsuming(
    pc::Pc& pc, int record_lines,
    const std::function<void(std::vector<PostRecord>& posts, std::vector<ConsumedFile>& files)>& take,
    const std::function<void(const PostFilePaths& paths)>& before_delete,
    const std::function<PostOrigin(const PostRecord& post)>& arrival_of) {
  LockedPostFile file(pc);
  std::vector<PostRecord> posts;
  std::vector<ConsumedFile> files;
  take(posts, files);
  if (posts.empty()) {
    // With no post to append there is nothing a crash could leave half done in the wall, so the
    // files are deleted without an import journal.
    if (files.empty()) return;
    if (before_delete) before_delete(file.paths);
    DeleteConsumed(pc, files);
    return;
  }
  const PostFileShape shape = file.Scan(record_lines);
  const PostFileChange change = PlanAppendPosts(shape, posts, record_lines);
  PostOriginsUpdate origins(pc, file.paths, file.Hashes());
  std::vector<PostOrigin> arrivals;
  if (arrival_of) {
    for (const PostRecord& post : posts) arrivals.push_back(arrival_of(post));
  }
  // The sizes and the hash describe the append, so that a later run can tell whether it was
  // completed. The journal has to be on disk before Make touches the wall, or a crash in between
  // would leave nothing to judge by.
  ImportJournal journal;
  journal.keep_bytes = change.keep_bytes;
  journal.addition_bytes = change.addition.size();
  journal.addition_hash = AdditionHash(change.addition);
  journal.file_bytes_before = shape.file_bytes;
  for (const ConsumedFile& consumed : files) journal.files.push_back(consumed.host_path);
  WriteImportJournal(pc, file.paths, journal);
  const std::vector<std::size_t> kept = PlacesKept(file.Hashes().size() + posts.size(), {});
  file.Make(change, shape, nullptr, record_lines,
            [&](std::span<const std::uint64_t> hashes_after) { origins.Write(kept, arrivals, hashes_after); });
  if (before_delete) before_delete(file.paths);
  DeleteConsumed(pc, files);
  // Removed last: if it went before the deletes, a crash could leave files whose posts are already
  // on the wall, with nothing naming them.
  RemoveImportJournal(pc, file.paths);
}

void TrimPostFileTo(pc::Pc& pc, int record_lines, int keep_records) {
  LockedPostFile file(pc);
  const PostFileShape shape = file.Scan(record_lines);
  const PostFileChange change = PlanTrimTo(shape, keep_records);
  PostOriginsUpdate origins(pc, file.paths, file.Hashes());
  std::vector<std::size_t> kept;
  // Trimming 120 records to 100 drops 20, so places 20 to 119 keep their origins.
  for (std::size_t n = change.drop_records; n < file.Hashes().size(); ++n) kept.push_back(n);
  file.Make(change, shape, nullptr, record_lines,
            [&](std::span<const std::uint64_t> hashes_after) { origins.Write(kept, {}, hashes_after); });
}

bool ForEachPost(pc::Pc& pc, int record_lines, const std::function<void(std::size_t number, const PostRecord&)>& each) {
  int handle = -1;
  if (!OpenLocked(pc, false, handle)) return false;
  // A journal that a crash left is the newest whole wall; the post file may be half copied.
  int journal = -1;
  const bool from_journal = pc.dos.Open(PathsOf(pc).journal, pc::OpenMode::kRead, journal) == 0;
  std::size_t number = 0;
  PostRecord record;
  // One record is reused for the whole file, so `each` must copy what it wants to keep beyond its
  // call.
  PostRecordReader reader(record_lines, &record, [&](PostRecord& done) {
    each(++number, done);
    return &done;
  });
  {
    FileReader file(pc, from_journal ? journal : handle, kPostFileName);
    ReadRecords(file, reader);
  }
  if (from_journal) pc.dos.Close(journal);
  pc.dos.Close(handle);
  return true;
}

bool ReadPostsWithOrigins(pc::Pc& pc, int record_lines, std::vector<PostRecord>& posts,
                          std::vector<std::optional<PostOrigin>>& origins, PostOriginsReading& reading) {
  posts.clear();
  int handle = -1;
  if (!OpenLocked(pc, false, handle)) return false;
  // A journal that a crash left is the newest whole wall; the post file may be half copied.
  int journal = -1;
  const bool from_journal = pc.dos.Open(PathsOf(pc).journal, pc::OpenMode::kRead, journal) == 0;
  std::vector<std::uint64_t> hashes;
  PostRecord record;
  // Posts and hashes grow together, one of each per record, which lets the origins be matched to
  // the posts by position.
  PostRecordReader reader(record_lines, &record, [&](PostRecord& done) {
    posts.push_back(done);
    hashes.push_back(PostRecordHash(done, record_lines));
    return &done;
  });
  {
    FileReader file(pc, from_journal ? journal : handle, kPostFileName);
    ReadRecords(file, reader);
  }
  if (from_journal) pc.dos.Close(journal);
  // Read before the post file is closed, so that the origins belong to the same state of the wall
  // as the posts.
  origins = ReadWallOrigins(pc, PathsOf(pc), hashes, reading);
  pc.dos.Close(handle);
  return true;
}

bool RemovePostRecords(pc::Pc& pc, int record_lines, const std::vector<std::size_t>& numbers,
                       const std::function<void(std::size_t number, const PostRecord&)>& each,
                       const std::function<bool(std::size_t records)>& go_ahead) {
  LockedPostFile file(pc);
  std::vector<std::size_t> wanted = numbers;
  // The binary search below needs sorted numbers. A number beyond the last record simply matches
  // nothing.
  std::sort(wanted.begin(), wanted.end());
  // Each record's start; a record ends where the next one starts, the last at the end of the text.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t number = 0;
  bool last_wanted = false;
  PostRecord scratch;
  // The callback refers to the reader it is being given to; that works because it is called only
  // from Feed and Finish, after construction.
  PostRecordReader scan(record_lines, &scratch, [&](PostRecord& done) {
    const std::size_t start = scan.RecordStartBytes();
    // A range is opened with no length and closed when the next start is known. With records at 0,
    // 40 and 90, a text of 130 bytes and numbers 2 and 3 wanted, the ranges become 40 to 90 and,
    // closed after the reading, 90 to 130.
    if (last_wanted) ranges.back().second = start;
    ++number;
    each(number, done);
    last_wanted = std::binary_search(wanted.begin(), wanted.end(), number);
    if (last_wanted) ranges.emplace_back(start, start);
    return &done;
  });
  {
    FileReader source(pc, file.Handle(), kPostFileName);
    ReadRecords(source, scan);
  }
  if (last_wanted) ranges.back().second = scan.TextBytes();
  // A refusal returns before Make is called, so the ranges gathered so far are just discarded.
  if (!go_ahead(number)) return false;
  const PostFileShape shape = file.Scan(record_lines);
  PostFileChange change;
  change.kind = ranges.empty() ? PostFileChangeKind::kNone : PostFileChangeKind::kRewrite;
  change.remove_ranges = std::move(ranges);
  PostOriginsUpdate origins(pc, file.paths, file.Hashes());
  std::vector<std::size_t> left_out;
  for (const std::size_t wanted_number : wanted) {
    // Turns numbers into places; 0 names no record and would wrap round to a huge place.
    if (wanted_number >= 1) left_out.push_back(wanted_number - 1);
  }
  const std::vector<std::size_t> kept = PlacesKept(file.Hashes().size(), left_out);
  file.Make(change, shape, nullptr, record_lines,
            [&](std::span<const std::uint64_t> hashes_after) { origins.Write(kept, {}, hashes_after); });
  return true;
}

}  // namespace wall
