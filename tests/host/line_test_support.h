// Shared by the caller line tests: a clock the test moves, the far ends of real descriptors
// (socket pairs, pipes, pseudo-terminals, loopback TCP), and reading what a line sent.
// Waits are for events on descriptors with a time limit, never sleeps.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "host/line/linux_descriptor_line.h"

namespace line_test {

// How long a test waits for bytes that are on their way before it fails: many times what a
// machine with every core busy takes, since a passing test never waits it out.
constexpr int kEventTimeoutMs = 60'000;

// A monotonic clock that moves only when the test moves it.
struct ManualClock {
  std::int64_t now_us = 1'000'000;
  host::MonotonicClock Function() {
    return [this] { return now_us; };
  }
  // Past the interval after which a line looks at its descriptor again.
  void PassReadInterval() { now_us += host::DescriptorLine::kReadCheckIntervalUs; }
};

// A descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A connected pair of stream sockets: the door's end and the caller's.
struct SocketPair {
  Fd door;
  Fd caller;
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      door = Fd(fds[0]);
      caller = Fd(fds[1]);
    }
  }
};

// A TCP connection over 127.0.0.1: the door's end and the caller's.
struct LoopbackConnection {
  Fd door;
  Fd caller;
  LoopbackConnection();
};

inline LoopbackConnection::LoopbackConnection() {
  Fd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener.get(), 1) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  caller = Fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (connect(caller.get(), reinterpret_cast<sockaddr*>(&address), size) != 0) return;
  door = Fd(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

// A pseudo-terminal of 80 x 25: the line's end (the slave, and its path) and the far end
// (the master).
struct PseudoTerminal {
  Fd master;
  Fd slave;
  std::string slave_path;
  PseudoTerminal() {
    master = Fd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.get() < 0 || grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) return;
    char name[128];
    if (ptsname_r(master.get(), name, sizeof name) != 0) return;
    slave_path = name;
    slave = Fd(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master.get(), TIOCSWINSZ, &size);
  }
};

// True when fd becomes readable (or hangs up) within kEventTimeoutMs.
inline bool WaitReadable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, kEventTimeoutMs) == 1;
}

// Everything that can be read from fd now, without waiting.
inline std::string ReadAvailable(int fd) {
  std::string bytes;
  char buffer[4096];
  while (true) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 0) != 1 || (entry.revents & POLLIN) == 0) break;
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

// Reads from fd until `count` bytes have come, waiting for each piece; fewer when none come.
inline std::string ReadExactly(int fd, std::size_t count) {
  std::string bytes;
  while (bytes.size() < count && WaitReadable(fd)) {
    const std::string piece = ReadAvailable(fd);
    if (piece.empty()) break;
    bytes += piece;
  }
  return bytes;
}

// Writes all of `bytes` to fd (which must not fill up).
inline bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// What a line has received so far: Receive after each check interval until it gives nothing.
inline std::string ReceiveAll(host::CallerLine& line, ManualClock& clock) {
  std::string bytes;
  std::uint8_t buffer[512];
  while (true) {
    clock.PassReadInterval();
    const std::size_t count = line.Receive(buffer, sizeof buffer);
    if (count == 0) break;
    bytes.append(reinterpret_cast<const char*>(buffer), count);
  }
  return bytes;
}

inline std::size_t SendText(host::CallerLine& line, const std::string& text) {
  return line.Send(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace line_test
