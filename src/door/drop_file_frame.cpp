/*
 * Reads a line-oriented drop file into the session from a table of line numbers and field readers,
 * and ends the program with a message when the file is missing, will not open or fails to read.
 * The frame tests for the file, opens it and hands a line reader to the table walker or to a
 * caller's own function. Failures stay recorded in the text file, so the rows run to the end and
 * one check after closing covers them together.
 */
#include "door/drop_file_frame.h"

#include <algorithm>

#include "door/door_error.h"
#include "door/escape_sequences.h"
#include "door/drop_files.h"
#include "pc/dos.h"
#include "pc/runtime.h"

namespace door {

namespace {

constexpr std::size_t kComDigitIndex = 3;  // "COM2:": the digit is the fourth character

}  // namespace

bool FileExists(Door& door, std::string_view path) {
  if (path.empty()) return false;
  int handle = -1;
  // Read-write, so that a read-only file is refused like a missing one.
  if (door.pc.dos.Open(path, pc::OpenMode::kReadWrite, handle) != 0) return false;
  door.pc.dos.Close(handle);
  return true;
}

ShortString UpperCaseCopy(std::string_view text) { return ShortString(pc::UpperAscii(text)); }

void DropFileError(Door& door, std::string_view prefix, std::string_view suffix) {
  std::string message(1, kMessageMark);
  message += prefix;
  message += UpperCaseCopy(door.config.DropFileDir).view();
  message += suffix;
  DoorError(door, message);
}

std::int16_t PortFromComText(std::string_view text) {
  if (text.size() <= kComDigitIndex) return 0;
  const char digit = text[kComDigitIndex];
  return digit >= '0' && digit <= '9' ? static_cast<std::int16_t>(digit - '0') : 0;
}

// The clamp comes before the narrowing: 65535 becomes 31327, where a bare cast would give -1.
std::int16_t ClampedMinutesLeft(std::int32_t minutes) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(minutes, kLeastMinutesLeft, kMostMinutesLeft));
}

ShortString DropFilePath(const Door& door, std::string_view file_name) {
  // Nothing is put between the two parts, so DropFileDir must already end in its separator.
  return door.config.DropFileDir + file_name;
}

ShortString DropLineReader::String() {
  ShortString line;
  file_.ReadLine(line);
  return line;
}

ShortString DropLineReader::Text() { return ShortString(ForeignText(String().view())); }

std::string DropLineReader::NumberText() {
  std::string token;
  if (file_.ReadToken(token)) file_.SkipLine();
  return token;
}

std::int32_t DropLineReader::Number() {
  const std::string text = NumberText();
  std::int32_t value = 0;
  // Empty text passes as 0 without a failure; "12x" is not a whole integer and fails the read.
  if (!text.empty() && !pc::ParseInteger(text, value)) Fail();
  return value;
}

void DropLineReader::Fail() {
  // Tested before SetError, which would make Error() nonzero. Only the first bad number is kept,
  // and none after an earlier error.
  if (bad_number_line_ == 0 && file_.Error() == 0) bad_number_line_ = file_.TokenLine();
  file_.SetError(pc::runtime_error::kInvalidNumericFormat);
}

void DropLineReader::Skip() { file_.SkipLine(); }

void ReadDropLines(pc::TextFile& file, DoorSession& session, std::span<const DropLine> lines) {
  DropLineReader in(file);
  ReadDropLines(in, session, lines);
}

void ReadDropLines(DropLineReader& in, DoorSession& session, std::span<const DropLine> lines) {
  int line = 1;
  for (const DropLine& row : lines) {
    for (; line < row.line; ++line) in.Skip();
    row.read(in, session);
    ++line;
  }
}

void ReadTextDropFile(Door& door, const TextDropFile& names, std::span<const DropLine> lines) {
  ReadTextDropFile(door, names, [&door, lines](DropLineReader& in) { ReadDropLines(in, door.session, lines); });
}

void ReadTextDropFile(Door& door, const TextDropFile& names, const std::function<void(DropLineReader&)>& read) {
  if (!FileExists(door, DropFilePath(door, names.presence_name))) {
    DropFileError(door, kNotFoundPrefix, names.not_found_suffix);
  }
  pc::TextFile file(door.pc.dos, DropFilePath(door, names.open_name));
  if (file.Reset() != 0) DropFileError(door, kOpenErrorPrefix, names.open_error_suffix);
  DropLineReader in(file);
  read(in);
  file.Close();
  if (file.TakeError() != 0) {
    door.drop_file_bad_number_line = in.BadNumberLine();
    DropFileError(door, names.read_error_prefix, names.read_error_suffix);
  }
}

}  // namespace door
