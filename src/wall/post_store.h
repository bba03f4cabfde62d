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

#include "pc/line_ends.h"
#include "pc/pc.h"
#include "wall/wall.h"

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

// Lines of one record: author, two message lines, and the origin in InterBBS mode.
inline constexpr int kNormalRecordLines = 3;
inline constexpr int kInterBbsRecordLines = 4;
int RecordLines(bool inter_bbs_mode);

// A Ctrl-Z this near the end of the file is taken for the end of its text and cut off
// before a record is appended; one further in ends the text for readers too, so a new
// record goes in front of it.
inline constexpr std::size_t kEndMarkCutBytes = 128;

// A wall of 100 posts of full-length lines is some 100 KB; a post file longer than this is
// taken for something else (a wnote.dat that names a device would otherwise be read for ever).
inline constexpr std::size_t kMaxPostFileBytes = 16 * 1024 * 1024;

// Trim limits for ChangePostFile: never drop a record, or always drop the oldest one.
inline constexpr int kNeverTrim = std::numeric_limits<int>::max();
inline constexpr int kAlwaysTrim = -1;

// Reads the records of a post file from its bytes, given in pieces of any size: lines by the
// text-file line-end rule, `record_lines` lines to a record, each field cut to its capacity
// (79 for the author, 80 for the rest). The test for the end comes only before a record's
// first line, so a record cut short reads its missing lines as empty.
class PostRecordReader {
 public:
  // Called with each record read; returns the record to read the next one into (the same
  // one will do, once the caller has used it).
  using RecordDone = std::function<PostRecord*(PostRecord& record)>;

  PostRecordReader(int record_lines, PostRecord* into, RecordDone done);

  // Takes the file's next bytes. Returns false once a Ctrl-Z has ended the text; it and the
  // bytes after it are not taken.
  bool Feed(std::string_view bytes);
  // The physical end: hands out a record cut short.
  void Finish();

  // Bytes of text taken, up to a Ctrl-Z.
  std::size_t TextBytes() const { return text_bytes_; }
  bool TextEnded() const { return text_ended_; }
  // Lines of the text; a last line without a line end counts, nothing after the last line
  // end does.
  std::size_t Lines() const { return lines_ + (line_ends_.InLine() ? 1 : 0); }
  // True when the text's last line has no line end.
  bool EndsInLine() const { return line_ends_.InLine(); }
  // Records handed out.
  std::size_t Records() const { return records_; }
  // Where the record last handed out starts in the text, in bytes from its start: at the
  // first byte after the previous record's line end.
  std::size_t RecordStartBytes() const { return record_start_bytes_; }

 private:
  void StartRecord(std::size_t at_bytes);
  void EndLine();
  void SelectField();

  int record_lines_;
  PostRecord* record_;
  RecordDone done_;
  pc::LineEndRule line_ends_;
  ShortString* field_ = nullptr;
  std::size_t field_capacity_ = 0;
  int line_in_record_ = 0;
  bool in_record_ = false;
  bool text_ended_ = false;
  std::size_t text_bytes_ = 0;
  std::size_t lines_ = 0;
  std::size_t records_ = 0;
  std::size_t record_start_bytes_ = 0;
  std::size_t next_record_start_bytes_ = 0;
};

// Every record of the bytes, for small texts (tests, fuzzing).
std::vector<PostRecord> ParsePostRecords(std::string_view bytes, int record_lines);

// A field of a new post as it goes into the file: bytes 0x00-0x1F and 0x7F removed. They
// cannot stand in a line (CR, LF, Ctrl-Z) or would make a later caller's terminal act (ESC
// and the rest); printable code page 437 text, line and block characters included, stays.
// Records already in the file are never filtered.
std::string PrintableField(std::string_view field);

// A new post's record as DOS text lines (CR LF after each), its fields printable only.
std::string FormatNewRecord(const PostRecord& record, int record_lines);

// The post file as one reading of it up to the end of its text found it.
struct PostFileShape {
  std::size_t file_bytes = 0;  // the whole file, bytes after a Ctrl-Z included
  std::size_t text_bytes = 0;  // up to the first Ctrl-Z
  std::size_t lines = 0;
  std::size_t records = 0;
  bool ends_in_line = false;  // the last line has no line end
};

// The shape of what a finished reader read, in a file of `file_bytes`.
PostFileShape ShapeOf(const PostRecordReader& reader, std::size_t file_bytes);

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

// Reads the post file under a shared lock into `table`: its newest records, as many as fit,
// oldest first; `count` gets how many. False (the table untouched) when it cannot be opened.
bool ReadNewestPosts(pc::Pc& pc, int record_lines, std::span<PostRecord> table, std::size_t& count);

// Under an exclusive lock on the post file (created when missing): reads it, plans the change
// and makes it. A failure ends the program with a run-time error; a failure before a
// rewrite's rename leaves the old file as it was.
void ChangePostFile(pc::Pc& pc, const PostRecord* new_post, int record_lines, int trim_above);

// What an import that appends posts taken from files must know after a crash: where its
// addition starts in the post file, its length and FNV-1a hash, the file's length before,
// and the files, by host path, to delete once the addition is in the file.
struct ImportJournal {
  std::size_t keep_bytes = 0;
  std::size_t addition_bytes = 0;
  std::uint64_t addition_hash = 0;
  std::size_t file_bytes_before = 0;
  std::vector<std::string> files;
};

// FNV-1a, 64 bits.
std::uint64_t AdditionHash(std::string_view bytes);
// The journal as DOS text lines: a tag line, the four numbers, then one line per file.
std::string FormatImportJournal(const ImportJournal& journal);
// Nothing for bytes that are not a whole journal (a journal cut short was never acted on).
std::optional<ImportJournal> ParseImportJournal(std::string_view bytes);

// A file that posts were taken from: the path to delete it by, and its host path, which the
// journal keeps (a copy of the door in another directory finds it by that).
struct ConsumedFile {
  std::string path;
  std::string host_path;
};

// Under an exclusive lock on the post file (created when missing): `take` names the posts
// to append and the files they were taken from (for instance by reading those files: no
// other copy of the door changes the wall meanwhile). The posts are appended in order, and
// then the files are deleted. While this goes on, wnote.imp beside the post file names the
// files, and the next change of the post file finishes what a crash broke off: when the
// posts are in the file their files are deleted, when they are not (or only in part) the
// file is cut back and the files stay. So a post taken from a file is in the wall once and
// its file gone, or its file is still there and the post is not in the wall. A failure ends
// the program with a run-time error and keeps the files.
void AppendPostsConsuming(
    pc::Pc& pc, int record_lines,
    const std::function<void(std::vector<PostRecord>& posts, std::vector<ConsumedFile>& files)>& take);

// Under an exclusive lock: drops the oldest records until at most `keep_records` are left.
void TrimPostFileTo(pc::Pc& pc, int record_lines, int keep_records);

// Reads every record of the post file under a shared lock, oldest first, handing each to
// `each` with its number (1 for the oldest). False when the file cannot be opened.
bool ForEachPost(pc::Pc& pc, int record_lines, const std::function<void(std::size_t number, const PostRecord&)>& each);

// Under an exclusive lock: hands every record as it stands to `each` (numbered from 1), then
// asks `go_ahead` with the count whether to remove the records numbered in `numbers`. When
// it says yes, they are left out through the same rewrite as a trim, every other byte of the
// file kept as it is. Returns what `go_ahead` said.
bool RemovePostRecords(pc::Pc& pc, int record_lines, const std::vector<std::size_t>& numbers,
                       const std::function<void(std::size_t number, const PostRecord&)>& each,
                       const std::function<bool(std::size_t records)>& go_ahead);

}  // namespace wall
