// DOS text lines read from an open file up to a bound on the bytes read, so that no file,
// however long its lines, is read further than its few lines need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/line_ends.h"

namespace ibbs {

class BoundedLines {
 public:
  // Reads the file of `handle` (which stays the caller's to close) through at most
  // `byte_limit` bytes; the bytes after the bound are as if the file ended there.
  BoundedLines(pc::Dos& dos, int handle, std::int64_t byte_limit);

  // Takes the next line by the text-file rules (CR, CR LF or LF ends a line; Ctrl-Z or the
  // end ends the file), keeping its first `keep` bytes and passing over the rest. False at
  // the end of the file, where no line is left. A read error is kept for Error and ends the
  // lines.
  bool Next(std::string& line, std::size_t keep);
  int Error() const { return error_; }

 private:
  // The next byte, or -1 at the end (the file's, the bound's, or after an error).
  int NextByte();

  pc::Dos& dos_;
  int handle_;
  std::int64_t bytes_left_;
  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  int error_ = 0;
  pc::LineEndRule line_ends_;
};

}  // namespace ibbs
