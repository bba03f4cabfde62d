#include "host/system/file_close_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace host {

FileCloseWatch::FileCloseWatch(int fd) {
  const int watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_fd < 0) return;
  // the descriptor's own entry names the open file itself, whatever is at its name now
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (inotify_add_watch(watch_fd, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    close(watch_fd);
    return;
  }
  fd_ = watch_fd;
}

FileCloseWatch::~FileCloseWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FileCloseWatch::TakeCloses() {
  if (fd_ < 0) return false;
  bool closed = false;
  alignas(inotify_event) char events[4096];
  while (true) {
    const ssize_t count = read(fd_, events, sizeof events);
    if (count > 0) {
      closed = true;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    return closed;
  }
}

}  // namespace host
