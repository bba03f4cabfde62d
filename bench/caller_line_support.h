// Support for the benchmarks of a remote caller's line: a folder with the door's files for a
// caller on COM2 at 38400, the two kinds of line a caller is on (a pseudo-terminal behind
// stdio, a telnet connection over loopback TCP, both made as the line tests make them), and
// reading and writing the caller's side.
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/descriptor_ends.h"
#include "host/line/line_settings.h"

namespace bench_support {

// The port the door talks to the caller on, as the drop file names it.
inline constexpr int kCallerPort = 2;

// A temporary folder with wallnote.cfg (a GAP BBS, drop file in the folder), the DOOR.SYS of
// a caller on COM2 at 38400 with ANSI graphics and security level 100, and `posts` in
// wnote.dat (three lines each).
class DoorFolder {
 public:
  explicit DoorFolder(const std::vector<std::string>& post_lines = {}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "wallnote-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    Write("wallnote.cfg", {"GAP", ".", "Bench BBS", "unused", "0", "inbound", "outbound", "netmail", "0", "9", "11",
                           "14", "15", "20", "N"});
    Write("DOOR.SYS", {"COM2:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "BENCH CALLER", "ANYTOWN, ST",
                       "555-555-1212", "555-555-1212", "SECRET", "100", "42", "12/21/26", "3600", "60", "GR", "23",
                       "Y", "1,2,3,4", "1", "12/31/99", "0", "0", "0", "999", "C:\\BBS\\FILES.LST", "", "",
                       "BENCH CALLER", "", "", "12:00", "Y", "N", "Y", "7", "0", "01/01/80", "10:00", "10:05",
                       "32768", "0", "0", "0", "Some comment", "0", "10", "0"});
    Write("wnote.dat", post_lines);
  }
  ~DoorFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  DoorFolder(const DoorFolder&) = delete;
  DoorFolder& operator=(const DoorFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream out(std::filesystem::path(path_) / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

 private:
  void Write(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteBytes(name, text);
  }
  std::string path_;
};

enum class LineKind { kStdioPty, kTelnetSocket };

inline const char* NameOf(LineKind kind) { return kind == LineKind::kStdioPty ? "stdio_pty" : "telnet_socket"; }

// One connection between the door's side and the caller's: a pseudo-terminal in raw mode (the
// door's side is the terminal, the caller's the master), or a TCP connection over loopback
// with no delay (the door's side accepted, the caller's connected).
class CallerConnection {
 public:
  explicit CallerConnection(LineKind kind) : kind_(kind) {
    if (kind == LineKind::kStdioPty) {
      testing_support::PseudoTerminal terminal;
      // raw, as the door puts it, for the programs compared with the door that do not
      termios raw{};
      if (terminal.slave.get() >= 0 && tcgetattr(terminal.slave.get(), &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(terminal.slave.get(), TCSANOW, &raw);
      }
      door_ = std::move(terminal.slave);
      caller_ = std::move(terminal.master);
    } else {
      testing_support::LoopbackConnection connection;
      door_ = std::move(connection.door);
      caller_ = std::move(connection.caller);
    }
  }

  bool Ok() const { return door_.get() >= 0 && caller_.get() >= 0; }
  int DoorFd() const { return door_.get(); }
  int CallerFd() const { return caller_.get(); }
  // The caller hangs up.
  void CloseCallerSide() { caller_.Close(); }
  // The door's choice of line for COM2: stdio, or the socket in telnet.
  host::ComLineChoices Choices() const {
    host::ComLineChoices choices = host::DefaultLineChoices();
    choices[kCallerPort - 1] = host::ParseLineSetting(
        kCallerPort, kind_ == LineKind::kStdioPty ? std::string("stdio") : "fd:" + std::to_string(door_.get()));
    return choices;
  }

 private:
  LineKind kind_;
  testing_support::Fd door_;
  testing_support::Fd caller_;
};

// Reads up to `size` bytes from fd, waiting at most timeout_ms; 0 on time-out, -1 at the end.
inline long ReadSome(int fd, char* buffer, std::size_t size, int timeout_ms) {
  pollfd slot{fd, POLLIN, 0};
  const int ready = poll(&slot, 1, timeout_ms);
  if (ready <= 0) return 0;
  const ssize_t count = read(fd, buffer, size);
  return count > 0 ? static_cast<long>(count) : -1;
}

using testing_support::WriteAll;

// Reads from fd until `text` has arrived (or the time-out or the end); keeps what it read.
inline bool ReadUntil(int fd, const std::string& text, std::string& seen, int timeout_ms = 10'000) {
  char buffer[4096];
  while (seen.find(text) == std::string::npos) {
    const long count = ReadSome(fd, buffer, sizeof buffer, timeout_ms);
    if (count <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace bench_support
