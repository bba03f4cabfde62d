// The sysop's log file on the host: each line appended with one write() to a file opened for
// appending, so that the lines of several doors sharing the file never mix within a line.
// Nothing here ever waits: the file is opened without blocking (a FIFO with no reader is not
// waited for) and a write the file does not take at once is not retried, so the log never
// holds a session.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// Opens (creating it when missing, mode 0666 less the umask) and closes the file, to learn
// whether lines can be appended to it. Returns 0 or the errno value; a FIFO that has no
// reader yet is 0, as one may come.
int CheckLogFile(const std::string& path);
// Appends `line` (with its line end) in one write() and closes the file again. Returns 0, the
// errno value (EAGAIN: a FIFO that is full, ENXIO: one with no reader), or EIO when the
// system wrote only part of it.
int AppendLogLine(const std::string& path, std::string_view line);
// Writes "wallnote: " and the text as one line on standard error.
void TellOnStandardError(std::string_view text);

// The lines of one door's log. A line that cannot be written whole is dropped, and the next
// line that is written says how many were, at its end: "... (3 lines dropped)". After a line
// that went in only in part (a full disk, a size limit), in this run or one before, the next
// one starts on a line of its own.
class LogWriter {
 public:
  explicit LogWriter(std::string path) : path_(std::move(path)) {}
  // `line` is one line with its line end.
  void Append(std::string_view line);
  // The lines dropped since the last one written.
  std::uint64_t Dropped() const { return dropped_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::uint64_t dropped_ = 0;
  bool broken_tail_ = false;  // the last write left part of a line in the file
  bool tail_looked_at_ = false;  // whether the file's end, as an earlier run left it, was read
};

}  // namespace host
