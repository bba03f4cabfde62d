// The post file on disk. Its records are taken from the file's bytes by the text reading
// rules; records are written as DOS text lines; and every change is made under an advisory
// lock on the file, because a BBS with several lines runs one copy of the door per line, all
// on the same wnote.dat.
//
// Readers take a shared lock, read the whole file and let go before anything is shown. A
// writer takes an exclusive lock, reads the file as it stands at that moment and decides on
// that, not on what was loaded earlier. A change that rewrites existing bytes is written to a
// file beside the post file, flushed to disk and renamed over the post file in one step, so
// a crash, a kill or a full disk leaves either the old wall or the new one, never a half.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.h"
#include "wall/wall.h"

namespace wall {

// The file a rewrite is made in before it replaces the post file.
inline constexpr const char* kPostTempFileName = "wnote.$$$";

// Lines of one record: author, two message lines, and the origin in InterBBS mode.
inline constexpr int kNormalRecordLines = 3;
inline constexpr int kInterBbsRecordLines = 4;
int RecordLines(bool inter_bbs_mode);

// A Ctrl-Z this near the end of the file is taken for the end of its text and cut off
// before a record is appended; one further in ends the text for readers too, so a new
// record goes in front of it.
inline constexpr std::size_t kEndMarkCutBytes = 128;

// Trim limits for ChangePostFile: never drop a record, or always drop the oldest one.
inline constexpr int kNeverTrim = std::numeric_limits<int>::max();
inline constexpr int kAlwaysTrim = -1;

// The lines of a DOS text as the reader takes them, each without its line end: a line ends
// at CR (an LF right after it belongs to that end) or at a bare LF; a Ctrl-Z or the end of
// the bytes ends the text. A last line without a line end still counts; nothing after the
// last line end does.
std::vector<std::string_view> TextLines(std::string_view bytes);

// Where the text of the bytes ends: at the first Ctrl-Z, or at the end.
std::size_t TextEnd(std::string_view bytes);

// The records of a post file's bytes, oldest first, `record_lines` lines each. The test for
// the end comes only before a record's first line, so a record cut short reads its missing
// lines as empty. Fields keep at most their capacities (79 for the author, 80 for the rest).
std::vector<PostRecord> ParsePostRecords(std::string_view bytes, int record_lines);

// A field as it goes into the file: bytes 0x00-0x1F and 0x7F removed. They cannot stand in a
// line (CR, LF, Ctrl-Z) or would make a later caller's terminal act (ESC and the rest);
// printable code page 437 text, line and block characters included, stays.
std::string PrintableField(std::string_view field);

// One record as DOS text lines (CR LF after each), fields written whole but printable only.
std::string FormatRecord(const PostRecord& record, int record_lines);

// What one change does to the post file.
struct PostFileChange {
  // True: `bytes` is the whole new file, written beside the old one and renamed over it.
  // False: the file is cut to `keep_bytes`, then `bytes` is appended.
  bool replace_whole = false;
  std::size_t keep_bytes = 0;
  std::string bytes;
};

// Decides the change for the file's current bytes: appends `new_post` (when given), then,
// when the file would then hold more than `trim_above` records, drops its oldest one and
// writes the rest anew. An append goes in front of a Ctrl-Z that readers would stop at, and
// after a record cut short the missing lines are filled in as empty lines first, so the new
// record is read as it was written.
PostFileChange PlanPostFileChange(std::string_view file_bytes, const PostRecord* new_post, int record_lines,
                                  int trim_above);

// Reads the whole post file under a shared lock. False when it cannot be opened.
bool ReadPostFile(pc::Pc& pc, std::string& bytes);

// Under an exclusive lock on the post file (created when missing): reads it, plans the change
// and makes it. A failure ends the program with a run-time error; a failure before a
// rewrite's rename leaves the old file as it was.
void ChangePostFile(pc::Pc& pc, const PostRecord* new_post, int record_lines, int trim_above);

}  // namespace wall
