// The host on Linux, composed of one piece per job: the clocks (linux_clock), the sysop's
// terminal with its key decoding and screen drawing (linux_terminal), the wait over every
// source of input (linux_wait), the signals and all process-wide state (linux_signals) and
// running a program (linux_program). The caller's line is whatever CallerLine SetLine gives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/linux_clock.h"
#include "host/linux_signals.h"
#include "host/linux_terminal.h"
#include "host/linux_wait.h"

namespace host {

class LinuxHost : public Host {
 public:
  // Drives the terminal on input_fd / output_fd when both are terminals and use_terminal is
  // set, as the terminal type `terminal_type` (nullptr: the one TERM names); otherwise the
  // door runs without a sysop's screen (no keys, nothing drawn). The local time is read
  // here, once: from then on it moves with the monotonic clock. InstallSignalHandlers must
  // have run before.
  explicit LinuxHost(int input_fd = 0, int output_fd = 1, bool use_terminal = true,
                     const char* terminal_type = nullptr);
  // Gives the terminal back if Finish has not done so (for example after an exception).
  ~LinuxHost() override;
  LinuxHost(const LinuxHost&) = delete;
  LinuxHost& operator=(const LinuxHost&) = delete;

  std::int64_t MonotonicUs() override { return clock_.MonotonicUs(); }
  std::int64_t LocalTimeUs() override { return clock_.LocalTimeUs(); }

  bool HasTerminal() const override { return terminal_ != nullptr && terminal_->Open(); }
  bool PollKey(KeyCode& key) override;
  void Present(const ScreenImage& screen) override;
  void Bell() override;

  CallerLine* OpenLine(int com_number, std::string& failure) override;

  void WaitForInput(std::int64_t deadline_monotonic_us) override;
  // Every signal whose default action ends the process, not only SIGTERM, SIGINT, SIGHUP.
  int TakeSignal() override { return TakeTerminationSignal(); }

  int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& working_directory, int& error_number) override;

  // Ends the terminal session (once; later calls do nothing), restores the terminal settings
  // found at start and prints the last screen as coloured text, so it stays readable.
  // HasTerminal is false from then on.
  void Finish(const ScreenImage& last_screen) override;

  // The caller's line, and the descriptors whose input should end a wait (the line's).
  void SetLine(CallerLine* line, std::vector<int> wait_fds);

  // A copy of the screen given to the last Present (cells is nullptr before the first).
  ScreenImage LastPresented() const;

 private:
  SystemClockReadings clock_readings_;
  RunClock clock_{clock_readings_};
  std::unique_ptr<SysopTerminal> terminal_;  // nullptr: no terminal
  bool finished_ = false;
  InputWait wait_;

  std::array<std::uint8_t, kScreenBytes> last_cells_{};  // the screen of the last Present
  int last_cursor_column_ = 0;
  int last_cursor_row_ = 0;
  bool last_cursor_visible_ = true;
  bool presented_ = false;

  CallerLine* line_ = nullptr;
  std::vector<int> line_wait_fds_;
};

}  // namespace host
