// The host on Linux: the sysop's terminal drawn with ncursesw, the system clocks, one poll()
// over the terminal, the signal pipe and the caller's line, and running a program with the
// terminal handed over to it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <termios.h>
#include <vector>

#include "host/host.h"

// ncurses' screen type, kept out of this header so that its macros stay in linux_host.cpp.
struct screen;

namespace host {

// Installs the process-wide signal handlers: SIGTERM, SIGINT and SIGHUP are remembered for
// TakeSignal, SIGWINCH marks the terminal as resized, and each of them wakes WaitForInput
// through a self-pipe. SIGPIPE is ignored, so a closed line shows as a write error instead.
// Call once, before making a LinuxHost, so that ncurses leaves these signals to us.
void InstallSignalHandlers();

// One LinuxHost drives the terminal at a time: it makes its ncurses screen the current one
// when it starts and when it hands the terminal over or back.
class LinuxHost : public Host {
 public:
  // Drives the terminal on input_fd / output_fd when both are terminals and use_terminal is
  // set; otherwise the door runs without a sysop's screen (no keys, nothing drawn).
  explicit LinuxHost(int input_fd = 0, int output_fd = 1, bool use_terminal = true);
  // Gives the terminal back if Finish has not done so (for example after an exception).
  ~LinuxHost() override;
  LinuxHost(const LinuxHost&) = delete;
  LinuxHost& operator=(const LinuxHost&) = delete;

  std::int64_t MonotonicUs() override;
  std::int64_t LocalTimeUs() override;

  bool HasTerminal() const override { return Active(); }
  bool PollKey(KeyCode& key) override;
  void Present(const ScreenImage& screen) override;
  void Bell() override;

  CallerLine* Line() override { return line_; }

  void WaitForInput(std::int64_t deadline_monotonic_us) override;
  int TakeSignal() override;

  int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& working_directory, int& error_number) override;

  // Ends the terminal session (once; later calls do nothing), restores the terminal settings
  // found at start and prints the last screen as coloured text, so it stays readable.
  void Finish(const ScreenImage& last_screen) override;

  // The caller's line, and the descriptors whose input should end a wait (the line's).
  void SetLine(CallerLine* line, std::vector<int> wait_fds);

  // A copy of the screen given to the last Present (cells is nullptr before the first).
  ScreenImage LastPresented() const;

 private:
  using Cells = std::array<std::uint8_t, kScreenBytes>;

  // True while the terminal is the door's: drawn, read, and not yet given back.
  bool Active() const { return terminal_ != nullptr && !finished_; }

  // Moves every key that ncurses can decode now into pending_keys_.
  void DrainTerminalKeys();
  // Turns one ncurses result into PC keys (none, one, or Esc and another) in pending_keys_.
  void DecodeKey(int status, std::uint32_t code);
  // Esc has been read: Alt+letter when a letter follows at once, else Esc alone.
  void DecodeEscape();
  // Takes the terminal's new size after a resize and draws everything again.
  void ApplyResize(bool ask_terminal_size);
  // Draws the screen (or the size notice) afresh, ignoring what was drawn before.
  void RedrawAll();
  // Draws the cells that differ from what the terminal shows, then the cursor.
  void DrawCells(bool everything);
  void DrawSizeNotice();
  bool TerminalLargeEnough() const;
  // Puts one cell into ncurses' picture of the screen.
  void DrawCell(int row, int column, std::uint8_t character, std::uint8_t pc_attribute);
  void SetUpColours();
  // endwin and the termios found at start; leaves the terminal as the shell had it.
  void RestoreTerminal();
  // The last screen as UTF-8 text with SGR colour codes, up to its last non-blank row.
  std::string ScreenAsText(const ScreenImage& screen) const;

  int input_fd_;
  int output_fd_;
  struct screen* terminal_ = nullptr;  // nullptr: no terminal
  void* input_file_ = nullptr;         // FILE* handed to newterm
  void* output_file_ = nullptr;
  bool have_termios_ = false;
  termios termios_at_start_{};
  bool finished_ = false;

  // Colours: bright foregrounds as colours 8-15, or as bold over colours 0-7.
  bool colours_ = false;
  bool bright_colours_ = false;
  bool spare_pair_ = true;  // false: 63 pairs for 64 combinations, see SetUpColours

  bool input_ready_ = false;          // the last wait saw input on the terminal
  bool ncurses_may_hold_keys_ = true;  // the last drain stopped before ncurses ran dry
  bool input_closed_ = false;         // the terminal hung up: stop polling it
  std::int64_t last_drain_us_ = 0;    // when ncurses was last asked for keys
  std::deque<KeyCode> pending_keys_;  // decoded, not yet taken

  Cells last_cells_{};  // the screen of the last Present
  int last_cursor_column_ = 0;
  int last_cursor_row_ = 0;
  bool last_cursor_visible_ = true;
  bool presented_ = false;

  Cells shown_cells_{};       // what the terminal shows now
  bool shown_valid_ = false;  // false: the terminal shows something else; draw everything
  int shown_cursor_visibility_ = -1;

  CallerLine* line_ = nullptr;
  std::vector<int> line_wait_fds_;
};

}  // namespace host
