// `wallnote --console PATH`: the sysop's console for a door that listens at PATH
// (WALLNOTE_CONSOLE). It attaches from any terminal, draws the door's screen live, status
// line included, and sends the sysop's keys to the door as the PC keys that the door's own
// terminal would give. It is a sysop's terminal like the door's (linux_terminal: raw mode,
// the same key decoding, drawing, resizing and the notice on a terminal that is too small)
// whose screen comes from the socket and whose keys go to it.
//
// Ctrl-] detaches, as in telnet, and leaves the door running; that key never reaches the
// door. The terminal is given back exactly as it was found whatever ends the console: the
// key, the door's end (its last screen then stays on the terminal as text, as on the door's
// own terminal), a second console taking over, the door vanishing, a bad frame from the
// door or a termination signal. The door is not trusted either: its frames are checked as
// the door checks the console's, and the text of its goodbye is shown as printable ASCII.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "host/line/byte_queue.h"
#include "host/console/console_protocol.h"
#include "host/terminal/linux_terminal.h"
#include "host/system/linux_wait.h"

namespace host {

inline constexpr std::uint8_t kConsoleDetachKey = 0x1D;  // Ctrl-]

// Why the console ended.
enum class ConsoleClientEnd {
  kRunning,
  kDetached,    // the sysop's Ctrl-]
  kDoorEnded,   // the door said it has ended
  kReplaced,    // the door said another console has attached
  kClosed,      // the door closed the connection for another reason it gave
  kDoorGone,    // the socket closed without a goodbye
  kBadFrame,    // the door sent a frame that breaks the protocol
  kSignal,      // a termination signal
};

class ConsoleClient {
 public:
  static constexpr std::size_t kOutputBytes = 4096;
  static constexpr std::size_t kReadBytes = 4096;

  // A console on the terminal at input_fd / output_fd, of terminal type `terminal_type`
  // (nullptr: the one TERM names). InstallSignalHandlers must have run before.
  ConsoleClient(int input_fd, int output_fd, const char* terminal_type);
  // Gives the terminal back if End has not.
  ~ConsoleClient();
  ConsoleClient(const ConsoleClient&) = delete;
  ConsoleClient& operator=(const ConsoleClient&) = delete;

  // Connects to the door's socket at `path`. False with a plain reason when nothing
  // listens there, the socket cannot be reached, or the door runs as a user that is
  // neither this one nor root (root's console attaches to any door).
  bool Connect(const std::string& path, std::string& failure);
  // Takes the terminal, shows that the console is attaching and asks the door to attach
  // (only now, so that a console that cannot show the door never replaces one that can).
  // False with the reason when standard input and output are not a terminal that can be
  // driven.
  bool OpenTerminal(std::string& failure);

  // One round: the typed keys go to the door, the door's frames are taken and the screen
  // is drawn; then a wait of at most timeout_us for the terminal, the socket or a signal.
  // False once the console has ended (the reason in Ended()).
  bool Step(std::int64_t timeout_us);
  ConsoleClientEnd Ended() const { return end_; }

  // Gives the terminal back (leaving the door's last screen on it when the door ended)
  // and returns the exit status: 0 for a detach, the door's end or a new console taking
  // over, 128 + the signal's number after a termination signal, 1 otherwise. `message` is
  // the line to tell the sysop (empty after a signal).
  int End(std::string& message);

  // What the console shows: the door's screen as far as it has come.
  const ConsoleScreen& Screen() const { return screen_; }
  // True once the door has answered the attach.
  bool Welcomed() const { return welcomed_; }

 private:
  void TakeKeys(std::int64_t now_us);
  void QueueKeys(const std::array<KeyCode, kMaxKeysPerFrame>& keys, std::size_t count);
  void ReadFrames();
  void HandleFrame();
  void Finish(ConsoleClientEnd why, const std::string& detail = "");
  void ShowAttaching();

  int input_fd_;
  int output_fd_;
  const char* terminal_type_;
  std::unique_ptr<SysopTerminal> terminal_;
  std::string path_;
  int socket_fd_ = -1;
  bool socket_readable_ = true;
  ConsoleFrameReader reader_{ConsoleEnd::kConsole};
  ByteQueue unsent_{kOutputBytes};
  std::array<std::uint8_t, kReadBytes> received_{};
  std::array<std::uint8_t, kMaxFrameBytes> frame_{};
  InputWait wait_;

  ConsoleScreen screen_;
  bool welcomed_ = false;
  bool screen_changed_ = false;
  ConsoleClientEnd end_ = ConsoleClientEnd::kRunning;
  std::string end_detail_;  // the door's goodbye text or the fault
  int end_signal_ = 0;
  bool given_back_ = false;
};

// `wallnote --console PATH` on the terminal at input_fd / output_fd: attaches, runs until
// the console ends, tells the sysop why on standard error and returns the exit status.
int RunConsoleClient(const std::string& path, int input_fd, int output_fd, const char* terminal_type = nullptr);

}  // namespace host
