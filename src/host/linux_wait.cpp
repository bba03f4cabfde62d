/*
 * Builds a fresh poll list for one sleep, blocks in ppoll and sorts the returned event bits into a
 * WaitOutcome, leaving the reading of ready descriptors to the caller.
 */
#include "host/linux_wait.h"

#include <cerrno>
#include <ctime>

#include "host/linux_signals.h"

namespace host {

namespace {
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr long kNsPerUs = 1'000;
constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;
}  // namespace

WaitOutcome InputWait::WaitOnce(int terminal_fd, std::span<const int> line_fds, std::int64_t timeout_us) {
  fds_.clear();
  if (terminal_fd >= 0) fds_.push_back(pollfd{terminal_fd, POLLIN, 0});
  // 1 with a terminal and 0 without, so that the loop over the results below reads the line slots
  // and neither the terminal's nor the signal pipe's.
  const std::size_t first_line_slot = fds_.size();
  for (const int fd : line_fds) fds_.push_back(pollfd{fd, POLLIN, 0});
  if (SignalWakeFd() >= 0) fds_.push_back(pollfd{SignalWakeFd(), POLLIN, 0});

  WaitOutcome outcome;
  if (timeout_us < 0) timeout_us = 0;
  // 1,500,000 us gives 1 s and 500,000,000 ns; ppoll refuses a negative time, hence the clamp
  // above.
  const timespec timeout{static_cast<time_t>(timeout_us / kUsPerSecond),
                         static_cast<long>(timeout_us % kUsPerSecond) * kNsPerUs};
  const int ready = ppoll(fds_.data(), fds_.size(), &timeout, nullptr);
  if (ready < 0) {
    outcome.failed = errno != EINTR;
    return outcome;
  }
  if (ready == 0) return outcome;
  DrainSignalWake();
  if (terminal_fd >= 0) {
    outcome.terminal_readable = (fds_[0].revents & POLLIN) != 0;
    outcome.terminal_hung_up = (fds_[0].revents & kHangUpEvents) != 0;
  }
  for (std::size_t i = first_line_slot; i < first_line_slot + line_fds.size(); ++i) {
    if (fds_[i].revents != 0) outcome.line_ready = true;
  }
  return outcome;
}

}  // namespace host
