#include "host/system/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace host {

namespace {

constexpr mode_t kNewFileMode = 0666;

// Without blocking: a FIFO with no reader fails at once (ENXIO), one that is full takes no
// write (EAGAIN).
int OpenForAppending(const std::string& path, int& fd) {
  do {
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

// One write() of the line; `written` is what went in (0 on an error).
int WriteOnce(const std::string& path, std::string_view line, std::size_t& written) {
  written = 0;
  int fd = -1;
  if (const int error = OpenForAppending(path, fd); error != 0) return error;
  ssize_t count = 0;
  do {
    count = write(fd, line.data(), line.size());
  } while (count < 0 && errno == EINTR);
  // A second write for the rest could land after another door's line, and could wait: what
  // did not go in one write is not sent at all.
  const int error = count < 0 ? errno : static_cast<std::size_t>(count) < line.size() ? EIO : 0;
  if (count > 0) written = static_cast<std::size_t>(count);
  close(fd);
  return error;
}

// Looks at a tail without its line end that stops where a page ends, and the pause between
// them: another door's line being appended shows, for a moment, cut at a page boundary.
constexpr int kTailLooks = 10;
constexpr long kTailLookPause_ns = 1'000'000;

// True when the file is an ordinary one whose last byte is no line end: a line that an
// earlier run could not finish. Read without waiting for a lock, as the writes are. Another
// door's append in progress becomes visible a page at a time, so a cut tail at a page
// boundary counts only once it stays so for a few looks; anywhere else it is a cut line.
bool EndsMidLine(const std::string& path) {
  int fd = -1;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const long page_bytes = sysconf(_SC_PAGESIZE);
  bool cut = false;
  for (int look = 0; look < kTailLooks; ++look) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
      cut = false;
      break;
    }
    char last = '\n';
    ssize_t count = 0;
    do {
      count = pread(fd, &last, 1, status.st_size - 1);
    } while (count < 0 && errno == EINTR);
    cut = count == 1 && last != '\n';
    if (!cut || page_bytes <= 0 || status.st_size % page_bytes != 0) break;
    const timespec pause{0, kTailLookPause_ns};
    nanosleep(&pause, nullptr);
  }
  close(fd);
  return cut;
}

}  // namespace

int CheckLogFile(const std::string& path) {
  int fd = -1;
  const int error = OpenForAppending(path, fd);
  if (error == 0) close(fd);
  return error == ENXIO ? 0 : error;
}

int AppendLogLine(const std::string& path, std::string_view line) {
  std::size_t written = 0;
  return WriteOnce(path, line, written);
}

void TellOnStandardError(std::string_view text) {
  std::string line = "wallnote: ";
  line += text;
  line += '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

void LogWriter::Append(std::string_view line) {
  if (!tail_looked_at_) {
    tail_looked_at_ = true;
    if (EndsMidLine(path_)) broken_tail_ = true;
  }
  std::string text;
  if (broken_tail_) text += '\n';
  text += line;
  if (dropped_ > 0) {
    const bool ends_line = !text.empty() && text.back() == '\n';
    if (ends_line) text.pop_back();
    text += " (" + std::to_string(dropped_) + (dropped_ == 1 ? " line" : " lines") + " dropped)";
    if (ends_line) text += '\n';
  }
  std::size_t written = 0;
  if (WriteOnce(path_, text, written) == 0) {
    dropped_ = 0;
    broken_tail_ = false;
    return;
  }
  ++dropped_;
  // A tail without its line end is followed by the start of a line of its own; when only
  // the line end that began this line went in, the file ends whole again.
  if (written > 0) broken_tail_ = !(broken_tail_ && written == 1);
}

}  // namespace host
