// Test stand-ins for the host: a virtual clock that moves on by itself while the program
// waits, scripted sysop keys, a scripted caller line and an in-memory terminal.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/line/utf8_line.h"

namespace host {

// Thrown when a test's program runs past its virtual time limit: a stuck test fails instead
// of hanging.
// Not a std::exception, so the program's own catch of unexpected errors lets it through.
struct VirtualTimeLimit {};

// Local date and time for the virtual clock.
struct LocalDateTime {
  int year = 2026, month = 12, day = 22, hour = 10, minute = 0, second = 0;
};
std::int64_t LocalTimeUsFromDate(const LocalDateTime& when);

// A caller at the far end of the line: bytes that arrive at given times, every byte sent
// with the time it was sent, carrier and CTS switched at given times.
class ScriptedLine : public CallerLine {
 public:
  explicit ScriptedLine(const std::function<std::int64_t()>& now_us) : now_us_(now_us) {}

  // Bytes that arrive `at_us` microseconds of virtual time after the start.
  void ArriveAt(std::int64_t at_us, const std::string& bytes);
  void CarrierAt(std::int64_t at_us, bool carrier);
  void ClearToSendAt(std::int64_t at_us, bool cts);
  // A line slower than the program: Send takes bytes only while fewer than `buffer_bytes`
  // wait in the line's output buffer, which the caller's side empties at
  // `drain_bytes_per_second` of virtual time (0: never, a caller who stopped reading). CTS is
  // off while the buffer is full, unless `cts_off_while_full` is false. Without this the
  // line takes everything at once.
  void LimitOutput(std::size_t buffer_bytes, std::int64_t drain_bytes_per_second, bool cts_off_while_full = true);
  // How often the program's side asked the line to push out its buffer.
  int FlushCount() const { return flush_count_; }
  // How many received bytes the line still holds (arrived or not).
  std::size_t BytesNotReceived() const { return arrivals_.size(); }

  struct SentByte {
    std::int64_t at_us;
    std::uint8_t byte;
  };
  const std::vector<SentByte>& Sent() const { return sent_; }
  std::string SentText() const;
  // The earliest scripted event after `now_us`, or -1.
  std::int64_t NextEventAfter(std::int64_t now_us) const;
  bool HasPendingInput() const;

  std::size_t Receive(std::uint8_t* buffer, std::size_t max_bytes) override;
  std::size_t Send(const std::uint8_t* data, std::size_t length) override;
  void Flush() override { ++flush_count_; }
  bool Carrier() override;
  bool ClearToSend() override;
  void SetSpeed(std::int32_t bits_per_second) override { speed_bps_ = bits_per_second; }
  void SetModemControl(bool dtr, bool rts) override {
    dtr_ = dtr;
    rts_ = rts;
  }
  // What the UART last set: 0 before any speed, and the modem control outputs.
  std::int32_t SpeedBps() const { return speed_bps_; }
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }

 private:
  struct Arrival {
    std::int64_t at_us;
    std::uint8_t byte;
  };
  struct Switch {
    std::int64_t at_us;
    bool on;
  };
  static bool StateAt(const std::vector<Switch>& switches, std::int64_t now_us);
  // What the output buffer holds now, after the caller's side has taken its share.
  std::size_t OutputBuffered();
  std::function<std::int64_t()> now_us_;
  std::deque<Arrival> arrivals_;
  std::vector<Switch> carrier_{{0, true}};
  std::vector<Switch> cts_{{0, true}};
  std::vector<SentByte> sent_;
  std::int32_t speed_bps_ = 0;
  bool dtr_ = false;
  bool rts_ = false;
  bool output_limited_ = false;
  bool cts_off_while_full_ = true;
  std::size_t output_capacity_ = 0;
  std::int64_t drain_bytes_per_second_ = 0;
  std::size_t output_buffered_ = 0;
  std::int64_t drained_until_us_ = 0;  // the caller's side has taken its share up to here
  int flush_count_ = 0;
};

class FakeHost : public Host {
 public:
  FakeHost();

  // --- the virtual clock. Virtual time starts at 0 at the given local time.
  void SetStartTime(const LocalDateTime& when) { start_local_us_ = LocalTimeUsFromDate(when); }
  std::int64_t ElapsedUs() const { return now_us_; }
  void SetTimeLimitUs(std::int64_t limit_us) { limit_us_ = limit_us; }
  // Every clock read moves the virtual time on by this much, so that polling loops advance.
  void SetReadStepUs(std::int64_t step_us) { read_step_us_ = step_us; }
  // How far the fake local time is ahead of UTC (0: the local time is UTC).
  std::int64_t utc_offset_s = 0;

  // --- scripted sysop keys. Each key becomes available `delay_ms` of virtual time after the
  // previous scripted key was taken by the program (the first: after the start).
  void Type(const std::string& text, std::int64_t delay_ms = 0);
  void TypeKey(KeyCode key, std::int64_t delay_ms = 0);
  void TypeExtended(std::uint8_t scan, std::int64_t delay_ms = 0) { TypeKey(KeyCode{0, scan}, delay_ms); }
  bool KeysLeft() const { return !keys_.empty(); }
  void SetHasTerminal(bool has) { has_terminal_ = has; }

  // --- the caller's line: when attached, it stands behind whichever COM port is opened
  ScriptedLine& line() { return line_; }
  void AttachLine(bool attached) { line_attached_ = attached; }
  // The caller's terminal speaks UTF-8: the line is opened as the Linux host opens it for
  // WALLNOTE_CHARSET=utf8, and line() records the UTF-8 bytes.
  void UseUtf8Line(bool utf8) { utf8_ = utf8; }
  // The COM port numbers the program opened, in order.
  const std::vector<int>& OpenedPorts() const { return opened_ports_; }
  // The hints the program gave for the lines, in order: port number and hint.
  const std::vector<std::pair<int, LineHint>>& LineHints() const { return line_hints_; }

  // --- a termination signal that arrives at a virtual time
  void SignalAt(std::int64_t at_us, int signal_number);

  // --- what the program showed
  const std::array<std::uint8_t, kScreenBytes>& LastScreen() const { return screen_; }
  int CursorColumn() const { return cursor_column_; }  // 0-based
  int CursorRow() const { return cursor_row_; }
  bool CursorVisible() const { return cursor_visible_; }
  int Bells() const { return bells_; }
  int PresentCount() const { return presents_; }
  // Called on every Present, for tests that look at the screen mid-run.
  std::function<void(const FakeHost&)> on_present;

  // --- programs run with the terminal handed over
  struct ProgramRun {
    std::string program;
    std::vector<std::string> arguments;
    std::string working_directory;
  };
  const std::vector<ProgramRun>& ProgramsRun() const { return programs_; }
  int program_exit_status = 0;
  bool program_starts = true;
  // What a program that starts does while it runs: a test's stand-in for the sysop's shell
  // (it may change files, script keys and line bytes, or look at the machine meanwhile).
  std::function<void()> program_body;
  // The virtual time that a program that starts takes, after its body.
  std::int64_t program_duration_us = 0;

  // Host
  std::int64_t MonotonicUs() override;
  std::int64_t LocalTimeUs() override;
  std::int64_t UtcOffsetS() override { return utc_offset_s; }
  bool HasTerminal() const override { return has_terminal_; }
  bool PollKey(KeyCode& key) override;
  void Present(const ScreenImage& screen) override;
  void Bell() override { ++bells_; }
  CallerLine* OpenLine(int com_number, std::string& failure) override;
  void SetLineHint(int com_number, const LineHint& hint) override { line_hints_.emplace_back(com_number, hint); }
  void WaitForInput(std::int64_t deadline_monotonic_us) override;
  int TakeSignal() override;
  int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& working_directory, int& error_number) override;
  void Finish(const ScreenImage& last_screen) override { Present(last_screen); }

 private:
  struct ScriptedKey {
    std::int64_t delay_us;
    KeyCode key;
  };
  void Advance(std::int64_t to_us);
  std::int64_t NextKeyTime() const;

  std::int64_t now_us_ = 0;
  std::int64_t start_local_us_;
  std::int64_t limit_us_ = 6LL * 3600 * 1'000'000;
  std::int64_t read_step_us_ = 20;
  std::int64_t last_key_taken_us_ = 0;
  std::deque<ScriptedKey> keys_;
  bool has_terminal_ = true;
  bool line_attached_ = false;
  std::vector<int> opened_ports_;
  std::vector<std::pair<int, LineHint>> line_hints_;
  ScriptedLine line_;
  bool utf8_ = false;
  Utf8CallerLine utf8_line_{line_};
  std::vector<std::pair<std::int64_t, int>> signals_;
  std::array<std::uint8_t, kScreenBytes> screen_{};
  int cursor_column_ = 0, cursor_row_ = 0;
  bool cursor_visible_ = true;
  int bells_ = 0;
  int presents_ = 0;
  std::vector<ProgramRun> programs_;
};

}  // namespace host
