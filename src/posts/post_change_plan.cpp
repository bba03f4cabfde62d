#include "posts/post_change_plan.h"

#include <algorithm>
#include <cstdint>

namespace wall {

PostFileChange PlanPostFileChange(const PostFileShape& shape, const PostRecord* new_post, int record_lines,
                                  int trim_above) {
  const std::size_t records_after = shape.records + (new_post != nullptr ? 1 : 0);
  PostFileChange change;
  if (static_cast<long long>(records_after) > static_cast<long long>(trim_above)) {
    change.kind = PostFileChangeKind::kRewrite;
    change.drop_records = 1;
    return change;
  }
  if (new_post == nullptr) return change;
  return PlanAppendPosts(shape, std::span<const PostRecord>(new_post, 1), record_lines);
}

PostFileChange PlanAppendPosts(const PostFileShape& shape, std::span<const PostRecord> new_posts, int record_lines) {
  PostFileChange change;
  if (new_posts.empty()) return change;
  // The first new record starts on a line and a record of its own.
  const auto per_record = static_cast<std::size_t>(record_lines);
  if (shape.ends_in_line) change.addition += kDosLineEnd;
  for (std::size_t n = shape.lines % per_record; n != 0 && n < per_record; ++n) change.addition += kDosLineEnd;
  for (const PostRecord& post : new_posts) change.addition += FormatNewRecord(post, record_lines);

  const bool mark_near_end = shape.file_bytes <= shape.text_bytes + kEndMarkCutBytes;
  change.kind = mark_near_end ? PostFileChangeKind::kAppendInPlace : PostFileChangeKind::kRewrite;
  change.keep_bytes = shape.text_bytes;
  return change;
}

PostFileChange PlanTrimTo(const PostFileShape& shape, int keep_records) {
  PostFileChange change;
  const std::size_t keep = keep_records > 0 ? static_cast<std::size_t>(keep_records) : 0;
  if (shape.records <= keep) return change;
  change.kind = PostFileChangeKind::kRewrite;
  change.drop_records = shape.records - keep;
  return change;
}

namespace {

// Writes records as DOS text lines.
class RecordWriter {
 public:
  explicit RecordWriter(const std::function<void(std::string_view)>& write) : write_(write) {}
  void WriteLine(std::string_view text) {
    // The file's first byte cannot be an LF character: it would end an empty first line.
    if (at_file_start_ && !text.empty() && static_cast<std::uint8_t>(text.front()) == pc::kLineFeed) {
      text.remove_prefix(1);
    }
    at_file_start_ = false;
    write_(text);
    write_(kDosLineEnd);
  }
  void WriteRecord(const PostRecord& record, int record_lines) {
    const pc::ShortString* fields[] = {&record.Author, &record.Line1, &record.Line2, &record.Origin};
    for (int line = 0; line < record_lines; ++line) WriteLine(fields[line]->view());
  }

 private:
  const std::function<void(std::string_view)>& write_;
  bool at_file_start_ = true;
};

// The bytes a rewrite keeps, written in order; the first of them after a range left out
// starts a record that moved, and an LF there is left out where it no longer follows a CR LF.
class KeptBytes {
 public:
  explicit KeptBytes(const std::function<void(std::string_view)>& write) : write_(write) {}

  // A range was left out just before the next byte.
  void AfterRangeLeftOut() { check_next_byte_ = true; }

  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    if (check_next_byte_) {
      check_next_byte_ = false;
      const bool after_crlf = written_ >= 2 && last_[0] == '\r' && last_[1] == '\n';
      if (static_cast<std::uint8_t>(bytes.front()) == pc::kLineFeed && !after_crlf) bytes.remove_prefix(1);
      if (bytes.empty()) return;
    }
    write_(bytes);
    last_[0] = bytes.size() >= 2 ? bytes[bytes.size() - 2] : last_[1];
    last_[1] = bytes.back();
    written_ += bytes.size();
  }

 private:
  const std::function<void(std::string_view)>& write_;
  bool check_next_byte_ = false;
  char last_[2] = {0, 0};  // the last two bytes written
  std::size_t written_ = 0;
};

// Copies the file's bytes but those of the ranges. A kept record that starts with an LF taken
// as a character (it followed a CR LF) loses that LF where it no longer follows one, since a
// reader would take it for a line end there and shift every later record.
void WriteWithout(const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                  const std::function<std::string_view()>& read, const std::function<void(std::string_view)>& write) {
  KeptBytes kept(write);
  std::size_t at = 0;  // where in the file the piece starts
  std::size_t range = 0;
  for (std::string_view piece = read(); !piece.empty(); piece = read()) {
    const std::size_t piece_end = at + piece.size();
    std::size_t offset = 0;
    while (offset < piece.size()) {
      const std::size_t position = at + offset;
      if (range < ranges.size() && position >= ranges[range].first) {
        // inside a range left out: skip to its end
        const std::size_t end = std::min(ranges[range].second, piece_end);
        offset = end - at;
        if (end == ranges[range].second) {
          ++range;
          kept.AfterRangeLeftOut();
        }
        continue;
      }
      const std::size_t stop = range < ranges.size() ? std::min(ranges[range].first, piece_end) : piece_end;
      kept.Put(piece.substr(offset, stop - position));
      offset = stop - at;
    }
    at = piece_end;
  }
}

}  // namespace

void WriteRewrite(const PostFileChange& change, const PostFileShape& shape, const PostRecord* new_post,
                  int record_lines, const std::function<std::string_view()>& read,
                  const std::function<void(std::string_view)>& write) {
  if (!change.remove_ranges.empty()) {
    WriteWithout(change.remove_ranges, read, write);
    return;
  }
  if (change.drop_records == 0) {
    // Every byte as it was, the new record at the end of the text.
    std::size_t at = 0;
    bool inserted = false;
    for (std::string_view piece = read(); !piece.empty(); piece = read()) {
      if (!inserted && at + piece.size() >= shape.text_bytes) {
        const std::size_t split = shape.text_bytes - at;
        write(piece.substr(0, split));
        write(change.addition);
        write(piece.substr(split));
        inserted = true;
      } else {
        write(piece);
      }
      at += piece.size();
    }
    if (!inserted) write(change.addition);
    return;
  }

  // Every record but the oldest ones, the new post taking its turn last.
  RecordWriter out(write);
  std::size_t index = 0;
  PostRecord record;
  PostRecordReader reader(record_lines, &record, [&](PostRecord& done) {
    if (index++ >= change.drop_records) out.WriteRecord(done, record_lines);
    return &done;
  });
  for (std::string_view piece = read(); !piece.empty() && reader.Feed(piece); piece = read()) {
  }
  reader.Finish();
  if (new_post != nullptr && index++ >= change.drop_records) write(FormatNewRecord(*new_post, record_lines));
}

}  // namespace wall
