/*
 * Plays a scripted session to a program in virtual time, which moves only when the program reads a
 * clock, waits or runs another program. Keys, line bytes, carrier and CTS switches and signals are
 * queued with their times and take effect once the clock reaches them. A wait jumps straight to
 * the earliest of these events or its deadline, so long sessions take no real time. The line reads
 * the host's clock through a callback, which keeps both on one time. What the program sends, shows
 * and runs is recorded for the test to inspect.
 */
#include "host/fake_host.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace host {

std::int64_t LocalTimeUsFromDate(const LocalDateTime& w) {
  // days from 1970-01-01 to the civil date (proleptic Gregorian)
  const int y = w.year - (w.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted first: y = -1 gives era -1 and
  // yoe 399, keeping yoe in 0-399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Months count from March (0) to February (11), which puts the leap day at the end of the
  // counted year.
  const int mp = (w.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + w.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2026-12-22: era 5, yoe 26, doy 296 and doe 9792 give 730485 + 9792 - 719468 = 20809 days.
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  const std::int64_t seconds = days * 86400 + w.hour * 3600 + w.minute * 60 + w.second;
  return seconds * 1'000'000;
}

// --- ScriptedLine

void ScriptedLine::ArriveAt(std::int64_t at_us, const std::string& bytes) {
  for (char c : bytes) arrivals_.push_back(Arrival{at_us, static_cast<std::uint8_t>(c)});
  // Receive and HasPendingInput look only at the front and NextEventAfter searches by halves, so
  // time order must hold; a stable sort also keeps bytes of equal time in the order they were
  // scripted.
  std::stable_sort(arrivals_.begin(), arrivals_.end(),
                   [](const Arrival& a, const Arrival& b) { return a.at_us < b.at_us; });
}

void ScriptedLine::CarrierAt(std::int64_t at_us, bool carrier) { carrier_.push_back(Switch{at_us, carrier}); }
void ScriptedLine::ClearToSendAt(std::int64_t at_us, bool cts) { cts_.push_back(Switch{at_us, cts}); }

bool ScriptedLine::StateAt(const std::vector<Switch>& switches, std::int64_t now_us) {
  bool on = true;
  std::int64_t latest = -1;
  for (const Switch& s : switches) {
    // Switches may be scripted out of order, so the whole list is scanned. On equal times the one
    // added last wins, which lets CarrierAt(0, false) override the initial "on" entry.
    if (s.at_us <= now_us && s.at_us >= latest) {
      latest = s.at_us;
      on = s.on;
    }
  }
  return on;
}

std::string ScriptedLine::SentText() const {
  std::string text;
  for (const SentByte& s : sent_) text.push_back(static_cast<char>(s.byte));
  return text;
}

std::int64_t ScriptedLine::NextEventAfter(std::int64_t now_us) const {
  std::int64_t next = -1;
  auto consider = [&](std::int64_t t) {
    if (t > now_us && (next < 0 || t < next)) next = t;
  };
  // arrivals are kept in time order
  const auto first_later = std::upper_bound(arrivals_.begin(), arrivals_.end(), now_us,
                                            [](std::int64_t t, const Arrival& a) { return t < a.at_us; });
  if (first_later != arrivals_.end()) consider(first_later->at_us);
  for (const Switch& s : carrier_) consider(s.at_us);
  for (const Switch& s : cts_) consider(s.at_us);
  return next;
}

bool ScriptedLine::HasPendingInput() const { return !arrivals_.empty() && arrivals_.front().at_us <= now_us_(); }

std::size_t ScriptedLine::Receive(std::uint8_t* buffer, std::size_t max_bytes) {
  std::size_t n = 0;
  const std::int64_t now = now_us_();
  while (n < max_bytes && !arrivals_.empty() && arrivals_.front().at_us <= now) {
    buffer[n++] = arrivals_.front().byte;
    arrivals_.pop_front();
  }
  return n;
}

void ScriptedLine::LimitOutput(std::size_t buffer_bytes, std::int64_t drain_bytes_per_second,
                               bool cts_off_while_full) {
  output_limited_ = true;
  cts_off_while_full_ = cts_off_while_full;
  output_capacity_ = buffer_bytes;
  drain_bytes_per_second_ = drain_bytes_per_second;
  output_buffered_ = 0;
  drained_until_us_ = now_us_();
}

// The drain is worked out on demand from the time passed since drained_until_us_, so Send and
// ClearToSend call this before they judge the free space.
std::size_t ScriptedLine::OutputBuffered() {
  const std::int64_t now = now_us_();
  if (output_buffered_ == 0 || drain_bytes_per_second_ <= 0) {
    // Time spent empty must not count toward draining bytes sent later.
    drained_until_us_ = now;
    return output_buffered_;
  }
  constexpr std::int64_t kUsPerSecond = 1'000'000;
  const std::int64_t drained = (now - drained_until_us_) * drain_bytes_per_second_ / kUsPerSecond;
  if (drained <= 0) return output_buffered_;
  if (static_cast<std::size_t>(drained) >= output_buffered_) {
    output_buffered_ = 0;
    drained_until_us_ = now;
  } else {
    output_buffered_ -= static_cast<std::size_t>(drained);
    // Moves on only by the time the whole bytes took, so fractions add up over frequent calls: at
    // 960 bytes per second, 1500 us drain 1 byte and advance the mark 1041 us, leaving 459 us for
    // the next.
    drained_until_us_ += drained * kUsPerSecond / drain_bytes_per_second_;
  }
  return output_buffered_;
}

std::size_t ScriptedLine::Send(const std::uint8_t* data, std::size_t length) {
  const std::int64_t now = now_us_();
  std::size_t taken = length;
  if (output_limited_) {
    const std::size_t buffered = OutputBuffered();
    taken = std::min(length, buffered < output_capacity_ ? output_capacity_ - buffered : 0);
    output_buffered_ += taken;
  }
  for (std::size_t i = 0; i < taken; ++i) sent_.push_back(SentByte{now, data[i]});
  return taken;
}

bool ScriptedLine::Carrier() { return StateAt(carrier_, now_us_()); }
bool ScriptedLine::ClearToSend() {
  const bool full = output_limited_ && cts_off_while_full_ && OutputBuffered() >= output_capacity_;
  return StateAt(cts_, now_us_()) && !full;
}

// --- FakeHost

FakeHost::FakeHost()
    : start_local_us_(LocalTimeUsFromDate(LocalDateTime{})), line_([this] { return now_us_; }) {
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    screen_[i] = ' ';
    screen_[i + 1] = 0x07;
  }
}

// The one place that changes now_us_. The limit is checked first, so the clock still holds its
// last valid time when the exception leaves; reaching the limit exactly is allowed.
void FakeHost::Advance(std::int64_t to_us) {
  if (to_us <= now_us_) return;
  if (to_us > limit_us_) throw VirtualTimeLimit();
  now_us_ = to_us;
}

std::int64_t FakeHost::MonotonicUs() {
  Advance(now_us_ + read_step_us_);
  return now_us_;
}

std::int64_t FakeHost::LocalTimeUs() {
  Advance(now_us_ + read_step_us_);
  return start_local_us_ + now_us_;
}

void FakeHost::Type(const std::string& text, std::int64_t delay_ms) {
  bool first = true;
  for (char c : text) {
    // Delays count from the taking of the previous key, so only the first character carries one
    // and the rest are ready as soon as it is taken.
    keys_.push_back(ScriptedKey{first ? delay_ms * 1000 : 0, KeyCode{static_cast<std::uint8_t>(c), 0}});
    first = false;
  }
}

void FakeHost::TypeKey(KeyCode key, std::int64_t delay_ms) { keys_.push_back(ScriptedKey{delay_ms * 1000, key}); }

std::int64_t FakeHost::NextKeyTime() const {
  if (keys_.empty()) return -1;
  return last_key_taken_us_ + keys_.front().delay_us;
}

bool FakeHost::PollKey(KeyCode& key) {
  if (!has_terminal_ || keys_.empty() || NextKeyTime() > now_us_) return false;
  key = keys_.front().key;
  keys_.pop_front();
  last_key_taken_us_ = now_us_;
  return true;
}

void FakeHost::Present(const ScreenImage& screen) {
  std::copy(screen.cells, screen.cells + kScreenBytes, screen_.begin());
  cursor_column_ = screen.cursor_column;
  cursor_row_ = screen.cursor_row;
  cursor_visible_ = screen.cursor_visible;
  ++presents_;
  // Called last, so the hook sees the new screen, cursor and count.
  if (on_present) on_present(*this);
}

void FakeHost::WaitForInput(std::int64_t deadline_monotonic_us) {
  std::int64_t wake = deadline_monotonic_us;
  const std::int64_t key_time = has_terminal_ ? NextKeyTime() : -1;
  if (key_time >= 0 && key_time < wake) wake = key_time;
  if (line_attached_) {
    // NextEventAfter reports only strictly later events, so bytes that have already arrived need
    // this check.
    if (line_.HasPendingInput()) return;
    const std::int64_t line_time = line_.NextEventAfter(now_us_);
    if (line_time >= 0 && line_time < wake) wake = line_time;
  }
  for (const auto& [at_us, signal_number] : signals_) {
    (void)signal_number;
    if (at_us < wake) wake = at_us;
  }
  // An overdue key or signal lies before now; the wait then returns without moving the clock.
  Advance(std::max(wake, now_us_));
}

CallerLine* FakeHost::OpenLine(int com_number, std::string& failure) {
  opened_ports_.push_back(com_number);
  if (!line_attached_) {
    failure = "no caller line behind COM" + std::to_string(com_number);
    return nullptr;
  }
  if (utf8_) return &utf8_line_;
  return &line_;
}

void FakeHost::SignalAt(std::int64_t at_us, int signal_number) { signals_.emplace_back(at_us, signal_number); }

int FakeHost::TakeSignal() {
  for (auto it = signals_.begin(); it != signals_.end(); ++it) {
    // Among signals already due, the first one scripted is taken, even if another has an earlier
    // time.
    if (it->first <= now_us_) {
      const int signal_number = it->second;
      signals_.erase(it);
      return signal_number;
    }
  }
  return 0;
}

int FakeHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_directory, int& error_number) {
  programs_.push_back(ProgramRun{program, arguments, working_directory});
  if (!program_starts) {
    error_number = ENOENT;
    return -1;
  }
  error_number = 0;
  if (program_body) program_body();
  // Added to the time after the body, which may itself have moved the clock.
  Advance(now_us_ + program_duration_us);
  return program_exit_status;
}

}  // namespace host
