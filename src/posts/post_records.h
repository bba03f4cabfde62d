// A post file's records: read from its bytes by the text-file line-end rule, and a new post
// formatted as DOS text lines. Pure: bytes in, records out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/line_ends.h"
#include "posts/post_record.h"

namespace wall {

// A record's lines end with CR LF, as DOS text.
inline constexpr std::string_view kDosLineEnd = "\r\n";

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
  pc::ShortString* field_ = nullptr;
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

}  // namespace wall
