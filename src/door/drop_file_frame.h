// The frame that the drop-file readers share: the error messages, the COMn port text, and
// the reading of a line-oriented drop file by a table of its lines.
//
// A text drop file is read by the DOS text-file rules: a string field is its line (at most
// 255 bytes), a number field skips blanks, control bytes and line ends, takes the next run of
// bytes above a blank as a whole integer and skips the rest of the line it ended on. A failed
// read is sticky: later reads give empty strings and zeros, and the failure is reported once,
// after the file is closed, with the reader's read-error message.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "door/door.h"
#include "pc/text_file.h"

namespace door {

// Message prefixes after the mark; every message continues with DropFileDir upper-cased.
inline constexpr std::string_view kNotFoundPrefix = " ERROR: ";
inline constexpr std::string_view kOpenErrorPrefix = " ERROR opening file:  ";
inline constexpr std::string_view kReadingErrorPrefix = " ERROR reading from file: ";

// Writes the mark, `prefix`, the upper-cased DropFileDir and `suffix` to the local console
// after two bells, and ends the program with exit code 0.
[[noreturn]] void DropFileError(Door& door, std::string_view prefix, std::string_view suffix);

// The port named by a COMn text: its fourth character when that is a digit, else 0, so
// COM2: and COM2 both give 2 and a shorter line gives 0.
std::int16_t PortFromComText(std::string_view text);

// The minutes left that a reader stores, clamped into the range the session's 16-bit fields
// can count in: a BBS's "unlimited" (32767, 65535, EleBBS's 32699) stays a long time instead
// of wrapping to a negative "time expired". Below, the time left (the minutes less up to a
// day of minutes used) cannot wrap round to a large positive count; above, a day of the
// sysop's F7 still fits.
inline constexpr std::int32_t kMinutesPerDay = 1440;
inline constexpr std::int16_t kMostMinutesLeft = 32767 - kMinutesPerDay;
inline constexpr std::int16_t kLeastMinutesLeft = -32768 + kMinutesPerDay;
std::int16_t ClampedMinutesLeft(std::int32_t minutes);

// DropFileDir followed by a file name, cut to a ShortString as DOS paths are.
ShortString DropFilePath(const Door& door, std::string_view file_name);

// The names and messages of one text drop file.
struct TextDropFile {
  std::string_view presence_name;       // spelled for the presence test
  std::string_view open_name;           // spelled for opening
  std::string_view not_found_suffix;
  std::string_view open_error_suffix;
  std::string_view read_error_prefix;   // after the mark
  std::string_view read_error_suffix;
};

// The fields of one drop-file line, read by the rules above.
class DropLineReader {
 public:
  explicit DropLineReader(pc::TextFile& file) : file_(file) {}

  // A string field: the line, at most 255 bytes; empty at the end of the file.
  ShortString String();
  // A string field that is shown (the caller's name): the line as text from another program
  // is taken (ForeignText), so that no byte of it acts on a terminal.
  ShortString Text();
  // The text of a number field (empty at the end of the file); the rest of its line is skipped.
  std::string NumberText();
  // A number field: 0 at the end of the file; text that is not a whole integer fails the read.
  std::int32_t Number();
  // Fails the read, as text where a number is required does; the line of the number field
  // last read is kept as the bad one.
  void Fail();
  // Passes over a line whole.
  void Skip();
  // The line of the first number field that held text, 0 when none did.
  int BadNumberLine() const { return bad_number_line_; }

 private:
  pc::TextFile& file_;
  int bad_number_line_ = 0;
};

// One line of a drop file's layout that is read; the lines between are skipped.
struct DropLine {
  int line;  // 1-based, in the file's layout
  void (*read)(DropLineReader& in, DoorSession& session);
};

// Reads the rows in order. Line numbers count from where reading stands, so a number field
// that searched on past empty lines makes every later row read that many lines late.
void ReadDropLines(pc::TextFile& file, DoorSession& session, std::span<const DropLine> lines);
void ReadDropLines(DropLineReader& in, DoorSession& session, std::span<const DropLine> lines);

// The reader frame of a text drop file: presence test (a read-only file counts as missing),
// open, the rows of `lines`, close, and the read error when any read or the close failed
// (a number field that held text kept in Door::drop_file_bad_number_line).
void ReadTextDropFile(Door& door, const TextDropFile& names, std::span<const DropLine> lines);
// The same frame around a reader of its own, for a file whose fields depend on each other.
void ReadTextDropFile(Door& door, const TextDropFile& names, const std::function<void(DropLineReader&)>& read);

}  // namespace door
