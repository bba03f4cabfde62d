// The check's runs: each reader of a session runs alone, on a host with no terminal, no line
// and no waiting, so that a reader's end of the program becomes a problem line.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "pc/pc.h"
#include "wall/wall.h"
#include "wall/wall_run.h"

namespace wall::check {

// The host of the check's runs: no terminal, no keys, no line, no program, and a wait that
// takes no time (a reader's pause for the sysop to read its message passes at once); a
// termination signal still ends the check.
class CheckHost final : public host::Host {
 public:
  explicit CheckHost(host::Host& outer) : outer_(outer) {}
  std::int64_t MonotonicUs() override { return outer_.MonotonicUs() + skipped_us_; }
  std::int64_t LocalTimeUs() override { return outer_.LocalTimeUs() + skipped_us_; }
  std::int64_t UtcOffsetS() override { return outer_.UtcOffsetS(); }
  bool HasTerminal() const override { return false; }
  bool PollKey(host::KeyCode&) override { return false; }
  void Present(const host::ScreenImage&) override {}
  void Bell() override {}
  host::CallerLine* OpenLine(int, std::string& failure) override {
    failure = "the check opens no line";
    return nullptr;
  }
  void WaitForInput(std::int64_t deadline_monotonic_us) override {
    skipped_us_ += std::max<std::int64_t>(0, deadline_monotonic_us - MonotonicUs());
  }
  int TakeSignal() override {
    const int signal_number = outer_.TakeSignal();
    if (signal_number != 0 && signal_ == 0) signal_ = signal_number;
    return signal_number;
  }
  // The termination signal one of the runs ended for; 0 when none.
  int Signal() const { return signal_; }
  int RunProgram(const std::string&, const std::vector<std::string>&, const std::string&, int& error_number) override {
    error_number = EPERM;
    return -1;
  }
  void Finish(const host::ScreenImage&) override {}

 private:
  host::Host& outer_;
  std::int64_t skipped_us_ = 0;
  int signal_ = 0;
};

constexpr int kSignalExitBase = 128;  // exit code of a termination signal: 128 + its number

// One reader run in a run of its own: how it ended, and its records to look at afterwards.
struct ReaderRun {
  std::unique_ptr<WallRun> records;
  bool finished = false;  // the reader returned
  int exit_code = 0;
  std::string notice;      // the door's message, mark and bells as the reader wrote them
  std::string error_line;  // a run-time error's line
};

ReaderRun RunReader(host::Host& host, const pc::PcSettings& settings, const std::function<void(Wall&)>& read);

// A door message without its mark, the blank after it and its closing "!", to be followed
// by what to do.
std::string MessageText(std::string_view notice);
// A run-time error's line without the program's name in front.
std::string ErrorText(std::string_view line);

}  // namespace wall::check
