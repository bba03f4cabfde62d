// The wait: one sleep over every source of input at once (the sysop's terminal, the
// caller's line descriptors and the signal wake pipe), so that an idle door uses no
// processor time and a key, a line byte or a signal ends the sleep at once.
#pragma once

#include <poll.h>

#include <cstdint>
#include <span>
#include <vector>

namespace host {

// What ended one wait. Nothing set: the time ran out or a signal arrived.
struct WaitOutcome {
  bool terminal_readable = false;
  bool terminal_hung_up = false;  // hung up or in error: it stays "readable" for ever
  bool line_ready = false;        // a line descriptor has input, has hung up or is in error
  bool failed = false;            // the wait itself failed (not for a signal)
};

class InputWait {
 public:
  // Sleeps at most timeout_us, until the terminal (terminal_fd, -1 for none) or one of the
  // line descriptors has input, or a handled signal arrives.
  WaitOutcome WaitOnce(int terminal_fd, std::span<const int> line_fds, std::int64_t timeout_us);

 private:
  std::vector<pollfd> fds_;  // kept between waits, so that a wait allocates nothing
};

}  // namespace host
