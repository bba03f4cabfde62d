// The wait: one sleep over every source of input at once (the sysop's terminal, the
// caller's line descriptors and the signal wake pipe), so that an idle door uses no
// processor time and a key, a line byte or a signal ends the sleep at once. A line whose
// output the caller has not taken yet is also woken when it can write again.
#pragma once

#include <poll.h>

#include <cstdint>
#include <span>
#include <vector>

namespace host {

// The descriptors of one line for a wait; -1 for none. The read and write descriptor may
// be the same one.
struct LineWaitFds {
  int read_fd = -1;
  int write_fd = -1;
  bool want_read = false;   // wake when read_fd has input or hangs up
  bool want_write = false;  // wake when write_fd can take output
};

// What one wait saw on a line's descriptors.
struct LineReadiness {
  bool readable = false;
  bool writable = false;
  bool hung_up = false;  // hung up, in error or not open: it stays "ready" for ever
};

// What ended one wait. Nothing set: the time ran out or a signal arrived.
struct WaitOutcome {
  bool terminal_readable = false;
  bool terminal_hung_up = false;  // hung up or in error: it stays "readable" for ever
  bool line_ready = false;        // some line descriptor is ready
  bool failed = false;            // the wait itself failed (not for a signal)
};

class InputWait {
 public:
  // Sleeps at most timeout_us, until the terminal (terminal_fd, -1 for none) or one of the
  // lines is ready as asked, or a handled signal arrives. readiness[i] tells what lines[i]
  // was found ready for (readiness has lines.size() entries).
  WaitOutcome WaitOnce(int terminal_fd, std::span<const LineWaitFds> lines, std::span<LineReadiness> readiness,
                       std::int64_t timeout_us);

 private:
  // Fills fds_ and slots_ with the descriptors to watch and what for.
  void Watch(int terminal_fd, std::span<const LineWaitFds> lines);
  // What line `line` was found ready for, after the poll.
  LineReadiness ReadinessOf(std::size_t line) const;

  std::vector<pollfd> fds_;  // kept between waits, so that a wait allocates nothing
  struct Slots {
    int read = -1;   // index in fds_ of the line's read descriptor, -1 for none
    int write = -1;  // of its write descriptor (the same index when it is the same descriptor)
  };
  std::vector<Slots> slots_;
};

}  // namespace host
