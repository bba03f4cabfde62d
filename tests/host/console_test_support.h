// Shared by the console tests: the console's end of the socket played by the test (bytes
// in, the door's frames read out and applied), the door's end served one wait at a time,
// and a user other than the test's for the checks of who may connect. Waits are for events
// on descriptors with a time limit, never sleeps.
#pragma once

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/console/console_protocol.h"
#include "host/console/linux_console_server.h"
#include "host/system/linux_wait.h"

namespace console_test {

using Bytes = std::vector<std::uint8_t>;

// How long a test waits for something on its way before it fails: many times what a
// machine with every core busy takes, since a passing test never waits it out.
constexpr int kGiveUpMs = 60'000;
constexpr auto kGiveUp = std::chrono::milliseconds(kGiveUpMs);
// One wait of the door's end while a test waits for something.
constexpr std::int64_t kServeStepUs = 20'000;
// The user that checks of another user's access run as (nobody on Debian).
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

inline std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline Bytes Encoded(const std::function<std::size_t(std::uint8_t*)>& encode) {
  Bytes frame(host::kMaxFrameBytes);
  frame.resize(encode(frame.data()));
  return frame;
}

inline Bytes AttachFrame() { return Encoded(host::EncodeAttach); }
inline Bytes KeysFrame(const std::vector<host::KeyCode>& keys) {
  return Encoded([&](std::uint8_t* out) { return host::EncodeKeys(keys, out); });
}

// A frame as read off the socket.
struct Frame {
  host::ConsoleFrameType type;
  Bytes payload;
};

// The console's end, played by the test.
class RawConsole {
 public:
  RawConsole() = default;
  ~RawConsole() { Close(); }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;

  bool Connect(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    return fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  int Fd() const { return fd_; }
  bool Send(const Bytes& bytes) const {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  bool Attach() const { return Send(AttachFrame()); }
  bool Type(const std::vector<host::KeyCode>& keys) const { return Send(KeysFrame(keys)); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Takes what the door has sent, without waiting: frames are kept and a screen is applied.
  void Read() {
    std::uint8_t buffer[8192];
    while (fd_ >= 0 && !closed) {
      const ssize_t count = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (count < 0) return;
      if (count == 0) {
        closed = true;
        return;
      }
      bytes_received += static_cast<std::size_t>(count);
      std::size_t at = 0;
      while (at < static_cast<std::size_t>(count) && reader_.Fault() == host::FrameFault::kNone) {
        at += reader_.Take(buffer + at, static_cast<std::size_t>(count) - at);
        if (!reader_.HasFrame()) continue;
        const auto payload = reader_.Payload();
        frames.push_back({reader_.Type(), Bytes(payload.begin(), payload.end())});
        if (reader_.Type() == host::ConsoleFrameType::kScreen && !host::ApplyScreen(payload, screen)) bad_screen = true;
        if (reader_.Type() == host::ConsoleFrameType::kGoodbye) {
          std::uint8_t why = 0;
          host::DecodeGoodbye(payload, why, goodbye_text);
          goodbye = why;
        }
        reader_.Next();
      }
      if (reader_.Fault() != host::FrameFault::kNone) bad_stream = true;
    }
  }
  bool Welcomed() const {
    for (const Frame& frame : frames) {
      if (frame.type == host::ConsoleFrameType::kWelcome) return true;
    }
    return false;
  }
  std::size_t Count(host::ConsoleFrameType type) const {
    std::size_t count = 0;
    for (const Frame& frame : frames) count += frame.type == type ? 1 : 0;
    return count;
  }

  std::vector<Frame> frames;
  host::ConsoleScreen screen;
  std::size_t bytes_received = 0;
  bool closed = false;      // the door closed the connection
  bool bad_screen = false;  // a screen frame did not apply
  bool bad_stream = false;  // the door broke the framing
  int goodbye = -1;         // the goodbye's code; -1 before one
  std::string goodbye_text;

 private:
  int fd_ = -1;
  host::ConsoleFrameReader reader_{host::ConsoleEnd::kConsole};
};

// One round of the door's end, as the host's wait runs it: one wait of at most timeout_us
// over its descriptors, then what the wait saw is dealt with.
inline void Serve(host::ConsoleServer& server, std::int64_t timeout_us = 0) {
  std::array<host::LineWaitFds, host::ConsoleServer::kWaitSlots> fds{};
  std::array<host::LineReadiness, host::ConsoleServer::kWaitSlots> ready{};
  const std::size_t count = server.WaitFds(fds);
  host::InputWait wait;
  wait.WaitOnce(-1, std::span(fds.data(), count), std::span(ready.data(), count), timeout_us);
  server.NoteReady(std::span(ready.data(), count));
  server.KeysWaiting(NowUs());
}

// Serves the door's end until `done` says so; false when kGiveUp passes first.
inline bool ServeUntil(host::ConsoleServer& server, const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + kGiveUp;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    Serve(server, kServeStepUs);
  }
  return true;
}

// Runs `work` in a child process as kOtherUid and returns its exit status (0-255), or -1
// when the child could not become that user. Only root can run it.
inline int AsOtherUser(const std::function<int()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kOtherGid, kOtherGid, kOtherGid) != 0 ||
        setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) {
      _exit(255);
    }
    _exit(work());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace console_test
