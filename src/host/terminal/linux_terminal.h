// The sysop's terminal on Linux, driven with ncursesw: opening it in raw mode, taking its
// keys through the key decoder, drawing the screen, handing it to a program and back, and
// giving it back at the end as it was found, with the last screen left on it as text.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "host/host.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/linux_screen.h"

// ncurses' screen type, kept out of this header so that its macros stay in the .cpp files.
struct screen;

namespace host {

// One terminal is driven at a time: it makes its ncurses screen the current one when it
// opens and when it is handed over or back.
class SysopTerminal {
 public:
  // Opens the terminal on input_fd / output_fd when both are terminals, as the terminal
  // type `terminal_type` (nullptr: the one TERM names). Open() tells whether that worked,
  // OpenFailure() why not when they are terminals (a type that ncurses does not know).
  SysopTerminal(int input_fd, int output_fd, const char* terminal_type);
  // Gives the terminal back if GiveBack has not.
  ~SysopTerminal();
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  // True while the terminal is the door's: drawn, read, and not yet given back.
  bool Open() const { return screen_ != nullptr && !given_back_; }
  const std::string& OpenFailure() const { return open_failure_; }
  int InputFd() const { return input_fd_; }
  // True once the terminal has hung up: a wait no longer watches it.
  bool InputClosed() const { return input_closed_; }

  // Shows the screen: the changed cells, or everything after a resize.
  void Present(const ScreenImage& screen);
  void Bell();

  // Takes one key, asking ncurses for keys at most once a millisecond (of the monotonic
  // clock's now_us) unless the last wait saw input on the terminal.
  bool PollKey(KeyCode& key, std::int64_t now_us);
  // For a wait: true when keys are waiting (ncurses is asked when it may hold some), after
  // redrawing for a resize that has been signalled.
  bool KeysWaiting(std::int64_t now_us);
  // What the wait saw on InputFd.
  void NoteInput(bool readable, bool hung_up);

  // Leaves the full-screen mode for a program that runs on the terminal.
  void HandOver();
  // Takes the terminal back after the program, at whatever size it has now, and redraws.
  void TakeBack();

  // Ends the terminal session (once): restores the settings found at start and prints the
  // last screen as coloured text, so that it stays readable.
  void GiveBack(const ScreenImage& last_screen);

 private:
  void DrainKeys(std::int64_t now_us);
  void Queue(const DecodedKeys& decoded);
  void ApplyResize(bool ask_terminal_size);
  void RestoreTerminal();

  int input_fd_;
  int output_fd_;
  struct screen* screen_ = nullptr;
  void* input_file_ = nullptr;  // FILE* handed to newterm
  void* output_file_ = nullptr;
  bool have_termios_ = false;
  termios termios_at_start_{};
  bool given_back_ = false;
  std::string open_failure_;

  ScreenDrawing drawing_;
  KeyDecoder decoder_{FunctionKeyLayout::kXterm};

  bool input_ready_ = false;           // the last wait saw input on the terminal
  bool ncurses_may_hold_keys_ = true;  // the last drain stopped before ncurses ran dry
  bool input_closed_ = false;          // the terminal hung up: stop polling it
  std::int64_t last_drain_us_ = 0;     // when ncurses was last asked for keys
  std::deque<KeyCode> pending_keys_;   // decoded, not yet taken
};

}  // namespace host
