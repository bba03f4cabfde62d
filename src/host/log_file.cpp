#include "host/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

constexpr mode_t kNewFileMode = 0666;

int OpenForAppending(const std::string& path, int& fd) {
  do {
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

}  // namespace

int CheckLogFile(const std::string& path) {
  int fd = -1;
  const int error = OpenForAppending(path, fd);
  if (error == 0) close(fd);
  return error;
}

int AppendLogLine(const std::string& path, std::string_view line) {
  int fd = -1;
  if (const int error = OpenForAppending(path, fd); error != 0) return error;
  ssize_t written = 0;
  do {
    written = write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // A second write for the rest could land after another door's line: what did not go in
  // one write is not sent at all.
  const int error = written < 0 ? errno : static_cast<std::size_t>(written) < line.size() ? EIO : 0;
  close(fd);
  return error;
}

void TellOnStandardError(std::string_view text) {
  std::string line = "wallnote: ";
  line += text;
  line += '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace host
