#include "host/system/linux_wait.h"

#include <cerrno>
#include <ctime>

#include "host/system/linux_signals.h"

namespace host {

namespace {
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr long kNsPerUs = 1'000;
constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;

int AddSlot(std::vector<pollfd>& fds, int fd, short events) {
  fds.push_back(pollfd{fd, events, 0});
  return static_cast<int>(fds.size() - 1);
}
}  // namespace

void InputWait::Watch(int terminal_fd, std::span<const LineWaitFds> lines) {
  fds_.clear();
  slots_.assign(lines.size(), Slots{});
  if (terminal_fd >= 0) AddSlot(fds_, terminal_fd, POLLIN);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineWaitFds& line = lines[i];
    const bool read = line.want_read && line.read_fd >= 0;
    const bool write = line.want_write && line.write_fd >= 0;
    if (read && write && line.read_fd == line.write_fd) {
      slots_[i].read = slots_[i].write = AddSlot(fds_, line.read_fd, POLLIN | POLLOUT);
      continue;
    }
    if (read) slots_[i].read = AddSlot(fds_, line.read_fd, POLLIN);
    if (write) slots_[i].write = AddSlot(fds_, line.write_fd, POLLOUT);
  }
  if (SignalWakeFd() >= 0) AddSlot(fds_, SignalWakeFd(), POLLIN);
}

LineReadiness InputWait::ReadinessOf(std::size_t line) const {
  LineReadiness ready;
  if (slots_[line].read >= 0) {
    const short events = fds_[static_cast<std::size_t>(slots_[line].read)].revents;
    ready.readable = (events & POLLIN) != 0;
    ready.hung_up = (events & kHangUpEvents) != 0;
  }
  if (slots_[line].write >= 0) {
    const short events = fds_[static_cast<std::size_t>(slots_[line].write)].revents;
    ready.writable = (events & POLLOUT) != 0;
    ready.hung_up = ready.hung_up || (events & kHangUpEvents) != 0;
  }
  return ready;
}

WaitOutcome InputWait::WaitOnce(int terminal_fd, std::span<const LineWaitFds> lines,
                                std::span<LineReadiness> readiness, std::int64_t timeout_us) {
  Watch(terminal_fd, lines);
  WaitOutcome outcome;
  for (LineReadiness& ready : readiness) ready = LineReadiness{};
  if (timeout_us < 0) timeout_us = 0;
  const timespec timeout{static_cast<time_t>(timeout_us / kUsPerSecond),
                         static_cast<long>(timeout_us % kUsPerSecond) * kNsPerUs};
  const int ready_count = ppoll(fds_.data(), fds_.size(), &timeout, nullptr);
  if (ready_count < 0) {
    outcome.failed = errno != EINTR;
    return outcome;
  }
  if (ready_count == 0) return outcome;
  DrainSignalWake();
  if (terminal_fd >= 0) {
    outcome.terminal_readable = (fds_[0].revents & POLLIN) != 0;
    outcome.terminal_hung_up = (fds_[0].revents & kHangUpEvents) != 0;
  }
  for (std::size_t i = 0; i < lines.size() && i < readiness.size(); ++i) {
    readiness[i] = ReadinessOf(i);
    if (readiness[i].readable || readiness[i].writable || readiness[i].hung_up) outcome.line_ready = true;
  }
  return outcome;
}

}  // namespace host
