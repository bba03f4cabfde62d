// The post file on disk. Its records are taken from the file's bytes by the text-file
// line-end rule; records are written as DOS text lines; and every change is made under an
// advisory lock on the file, because a BBS with several lines runs one copy of the door per
// line, all on the same wnote.dat.
//
// The file is read as a stream, never held whole: a reader keeps only the newest records
// that the table can show, and a rewrite copies the file record by record. A file longer
// than kMaxPostFileBytes is not a wall and ends the program with a run-time error.
//
// Readers take a shared lock, read the file and let go before anything is shown. A writer
// takes an exclusive lock, reads the file as it stands at that moment and decides on that,
// not on what was loaded earlier. A change that rewrites existing bytes is written to a file
// beside the post file and flushed to disk, then renamed over the post file in one step and
// the folder flushed; where the new file could not keep the post file's owner and group, it
// is copied into the post file in place instead, through a journal that the next run
// finishes after a crash. So a crash, a kill or a full disk leaves either the old wall or the
// new one, never a half; every user who could write the wall still can; and a wnote.dat that
// is a symbolic link to a wall shared by several nodes stays one.
//
// Every change also writes the record of where each post came from, wnote.org beside the post
// file (posts/post_origins.h), before the wall itself changes: a post that a change adds is
// given the facts its caller names (`arrival`), and every other post keeps what it had.
//
// An import appends posts taken from files (inbound packets) and deletes those files in one
// change, with a journal beside the post file that the next change reads first: a crash
// between the append and the deletes neither loses a post nor brings one in twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/pc.h"
#include "posts/post_change_plan.h"
#include "posts/post_file_rewrite.h"
#include "posts/post_import_journal.h"
#include "posts/post_origins.h"
#include "posts/post_record.h"
#include "posts/post_records.h"

namespace wall {

// The files a rewrite makes beside the post file, named after it with these extensions:
// the new file while it is written, and a new file that is being copied into the post file
// in place (when it could not be given the post file's owner and group).
inline constexpr std::string_view kPostTempExtension = ".$$$";
inline constexpr std::string_view kPostJournalExtension = ".new";
inline constexpr const char* kPostTempFileName = "wnote.$$$";
inline constexpr const char* kPostJournalFileName = "wnote.new";
// And the file that names the packets of an import while their posts are appended.
inline constexpr std::string_view kPostImportExtension = ".imp";
inline constexpr const char* kPostImportFileName = "wnote.imp";

// Reads the post file under a shared lock into `table`: its newest records, as many as fit,
// oldest first; `count` gets how many. False (the table untouched) when it cannot be opened.
bool ReadNewestPosts(pc::Pc& pc, int record_lines, std::span<PostRecord> table, std::size_t& count);

// Under an exclusive lock on the post file (created when missing): reads it, plans the change
// and makes it. A failure ends the program with a run-time error; a failure before a
// rewrite's rename leaves the old file as it was.
// `arrival`, when given, is what the record keeps of the new post.
void ChangePostFile(pc::Pc& pc, const PostRecord* new_post, int record_lines, int trim_above,
                    const PostOrigin* arrival = nullptr);

// Under an exclusive lock on the post file (created when missing): `take` names the posts
// to append and the files they were taken from (for instance by reading those files: no
// other copy of the door changes the wall meanwhile). The posts are appended in order, and
// then the files are deleted. While this goes on, wnote.imp beside the post file names the
// files, and the next change of the post file finishes what a crash broke off: when the
// posts are in the file their files are deleted, when they are not (or only in part) the
// file is cut back and the files stay. So a post taken from a file is in the wall once and
// its file gone, or its file is still there and the post is not in the wall. A failure ends
// the program with a run-time error and keeps the files. `before_delete`, when given, runs
// once the posts are in the file (or when there are none) and before any file is deleted,
// still under the lock, with the paths of the post file; files named with no post (posts
// that are on the wall already) are deleted then too. `arrival_of`, when given, tells what the
// record keeps of each post appended.
void AppendPostsConsuming(
    pc::Pc& pc, int record_lines,
    const std::function<void(std::vector<PostRecord>& posts, std::vector<ConsumedFile>& files)>& take,
    const std::function<void(const PostFilePaths& paths)>& before_delete = nullptr,
    const std::function<PostOrigin(const PostRecord& post)>& arrival_of = nullptr);

// Under an exclusive lock: drops the oldest records until at most `keep_records` are left.
void TrimPostFileTo(pc::Pc& pc, int record_lines, int keep_records);

// Reads every record of the post file under a shared lock, oldest first, handing each to
// `each` with its number (1 for the oldest). False when the file cannot be opened.
bool ForEachPost(pc::Pc& pc, int record_lines, const std::function<void(std::size_t number, const PostRecord&)>& each);

// Reads every record of the post file under a shared lock, oldest first, with what the record
// of origins knows of each (`origins`, one for each post) and how that record read. False
// when the post file cannot be opened.
bool ReadPostsWithOrigins(pc::Pc& pc, int record_lines, std::vector<PostRecord>& posts,
                          std::vector<std::optional<PostOrigin>>& origins, PostOriginsReading& reading);

// Under an exclusive lock: hands every record as it stands to `each` (numbered from 1), then
// asks `go_ahead` with the count whether to remove the records numbered in `numbers`. When
// it says yes, they are left out through the same rewrite as a trim, every other byte of the
// file kept as it is. Returns what `go_ahead` said.
bool RemovePostRecords(pc::Pc& pc, int record_lines, const std::vector<std::size_t>& numbers,
                       const std::function<void(std::size_t number, const PostRecord&)>& each,
                       const std::function<bool(std::size_t records)>& go_ahead);

}  // namespace wall
