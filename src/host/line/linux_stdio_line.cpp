/*
 * Carries the caller over two given descriptors and undoes at the end what it changed on them.
 * Prepare fills a StdioEnd for each, choosing how to avoid waiting; StdioLine then puts terminals
 * in raw mode, and GiveBack restores modes and flags. A StdioEnd marks a change just when it
 * succeeded, so PutBack leaves the rest alone.
 */
#include "host/line/linux_stdio_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/system/linux_signals.h"

namespace host {

namespace {

// Makes `end` ready for reading (access O_RDONLY) or writing (O_WRONLY) without waiting.
bool Prepare(int fd, int access, const char* name, StdioEnd& end, std::string& failure) {
  end.fd = end.shared_fd = fd;
  struct stat status {};
  if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &status) != 0) {
    failure = std::string(name) + " is not open";
    return false;
  }
  if (S_ISSOCK(status.st_mode)) {
    end.io = DescriptorIo::kSocket;
    return true;
  }
  end.io = DescriptorIo::kNonBlocking;
  // Files are used as given: opening one again would start at position 0 and lose the place the
  // shared description has reached.
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return true;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) {
    end.fd = own;
    end.owned = true;
    return true;
  }
  // If O_NONBLOCK was already set, flags_changed stays false and the flag is left set at the end.
  end.flags_at_start = fcntl(fd, F_GETFL);
  if (end.flags_at_start >= 0 && (end.flags_at_start & O_NONBLOCK) == 0 &&
      fcntl(fd, F_SETFL, end.flags_at_start | O_NONBLOCK) == 0) {
    end.flags_changed = true;
  }
  return true;
}

void MakeRaw(StdioEnd& end) {
  if (isatty(end.shared_fd) == 0 || tcgetattr(end.shared_fd, &end.modes_at_start) != 0) return;
  termios raw = end.modes_at_start;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;  // with the description non-blocking, "no input yet" is EAGAIN, not an end
  raw.c_cc[VTIME] = 0;
  end.terminal = tcsetattr(end.shared_fd, TCSANOW, &raw) == 0;
}

void PutBack(StdioEnd& end) {
  if (end.terminal) tcsetattr(end.shared_fd, TCSANOW, &end.modes_at_start);
  if (end.flags_changed) fcntl(end.shared_fd, F_SETFL, end.flags_at_start);
}

}  // namespace

StdioLine::StdioLine(const StdioEnd& input, const StdioEnd& output, MonotonicClock now_us)
    : DescriptorLine(input.fd, input.io, output.fd, output.io, std::move(now_us)), input_(input), output_(output) {
  Own(input_.owned, output_.owned);
  MakeRaw(input_);
  if (output_.shared_fd != input_.shared_fd) MakeRaw(output_);
  if (input_.terminal) ArmCrashRestore(input_.shared_fd, output_.shared_fd, &input_.modes_at_start, "");
}

void StdioLine::GiveBack() {
  if (input_.terminal) DisarmCrashRestore();
  // The order is the reverse of the constructor's. With 0 and 1 on one terminal, output_ saved its
  // modes after input_ had made them raw, so input_ must be restored last to bring the original
  // modes back.
  PutBack(output_);
  PutBack(input_);
}

std::unique_ptr<StdioLine> OpenStdioLine(int input_fd, int output_fd, MonotonicClock now_us, std::string& failure) {
  StdioEnd input;
  StdioEnd output;
  if (!Prepare(input_fd, O_RDONLY, "standard input", input, failure)) return nullptr;
  if (!Prepare(output_fd, O_WRONLY, "standard output", output, failure)) {
    // No line exists yet to undo the input's preparation, so it is done here.
    if (input.owned) close(input.fd);
    PutBack(input);
    return nullptr;
  }
  return std::make_unique<StdioLine>(input, output, std::move(now_us));
}

}  // namespace host
