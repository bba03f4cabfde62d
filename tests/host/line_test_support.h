// Shared by the caller line tests: a clock the test moves, the far ends of real descriptors
// (socket pairs, pseudo-terminals, loopback TCP: harness/descriptor_ends.h), and reading what
// a line sent. Waits are for events on descriptors with a time limit, never sleeps.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "harness/descriptor_ends.h"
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

using testing_support::Fd;
using testing_support::LoopbackConnection;
using testing_support::PseudoTerminal;
using testing_support::SocketPair;
using testing_support::WriteAll;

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
