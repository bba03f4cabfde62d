// The change plans for the post file: from the file's shape and what is asked (a post to
// append, records to drop or leave out), what the change does, and the bytes a rewrite
// writes. Pure: the file is read and written through the callers' functions.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "posts/post_record.h"
#include "posts/post_records.h"

namespace wall {

// Trim limits for ChangePostFile: never drop a record, or always drop the oldest one.
inline constexpr int kNeverTrim = std::numeric_limits<int>::max();
inline constexpr int kAlwaysTrim = -1;

enum class PostFileChangeKind {
  kNone,
  kAppendInPlace,  // the file is cut to `keep_bytes` (a Ctrl-Z near the end), then `addition` appended
  kRewrite,        // a new file replaces the old one
};

// What one change does to the post file.
struct PostFileChange {
  PostFileChangeKind kind = PostFileChangeKind::kNone;
  std::size_t keep_bytes = 0;
  // The new post's lines, after any line end and empty lines that the text's last record
  // lacks. A rewrite that drops nothing puts it at the end of the text, in front of the
  // Ctrl-Z and the bytes after it.
  std::string addition;
  // A rewrite that drops this many of the oldest records: the other records are written
  // anew at their capacities, byte for byte, then the new post; nothing after the records.
  std::size_t drop_records = 0;
  // A rewrite that leaves out these byte ranges of the text ([first, second), in order, each
  // a whole record) and copies every other byte of the file as it is.
  std::vector<std::pair<std::size_t, std::size_t>> remove_ranges;
};

// Decides the change for the file's current shape: appends `new_post` (when given), then,
// when the file would then hold more than `trim_above` records, drops its oldest one. An
// append goes in front of a Ctrl-Z that readers would stop at, and after a record cut short
// the missing lines are filled in as empty lines first, so the new record is read as it was
// written.
PostFileChange PlanPostFileChange(const PostFileShape& shape, const PostRecord* new_post, int record_lines,
                                  int trim_above);
// Appends several new posts, in order, as one addition; nothing is dropped.
PostFileChange PlanAppendPosts(const PostFileShape& shape, std::span<const PostRecord> new_posts, int record_lines);
// Drops the oldest records until `keep_records` are left (all of them for 0 or less).
PostFileChange PlanTrimTo(const PostFileShape& shape, int keep_records);

// Writes the new file of a rewrite. `read` gives the old file's bytes from its start, piece
// by piece, and an empty piece at its end; `write` takes the new file's bytes in order.
// A kept record whose first line starts with the LF that line input leaves behind loses
// that LF when it becomes the file's first line, where no reader could take it for a
// character.
void WriteRewrite(const PostFileChange& change, const PostFileShape& shape, const PostRecord* new_post,
                  int record_lines, const std::function<std::string_view()>& read,
                  const std::function<void(std::string_view)>& write);

}  // namespace wall
