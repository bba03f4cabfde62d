// Both ends of the kinds of descriptor a caller's line runs over: a socket pair, a TCP
// connection over 127.0.0.1 and a pseudo-terminal, each end closing itself; and a write of
// all of a text. Shared by the tests of the lines and by the benchmarks that play a caller.
// Header only, and nothing of the program, so that a benchmark builds it without the tests.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testing_support {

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

// A TCP connection over 127.0.0.1, with no delay either way: the door's end (accepted) and
// the caller's (connected).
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
  const int on = 1;
  for (const Fd* end : {&door, &caller}) {
    if (end->get() >= 0) setsockopt(end->get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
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

// Writes all of `bytes` to fd; false when a write fails.
inline bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace testing_support
