// A host for copies of the door run as real processes at once: the fake host, except that a
// wait which moves its clock on lasts as long in real time, so that a copy waiting for
// another's lock does not run out of time before the other is done. A wait that also watches
// a descriptor (a lock's wait on the file's closes) ends when it is readable, and the clock
// moves on by the real time it took.
#pragma once

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "host/fake_host.h"

namespace testing_support {

class PacedHost : public host::FakeHost {
 public:
  void WaitForInput(std::int64_t deadline_monotonic_us) override {
    const std::int64_t before_us = ElapsedUs();
    FakeHost::WaitForInput(deadline_monotonic_us);
    const std::int64_t waited_us = ElapsedUs() - before_us;
    if (waited_us <= 0) return;
    timespec pause{static_cast<time_t>(waited_us / 1'000'000), static_cast<long>(waited_us % 1'000'000) * 1000};
    while (nanosleep(&pause, &pause) != 0) {
    }
  }
  void WaitForInputOrReadable(std::int64_t deadline_monotonic_us, int wake_fd) override {
    if (wake_fd < 0) {
      WaitForInput(deadline_monotonic_us);
      return;
    }
    const std::int64_t span_us = deadline_monotonic_us - ElapsedUs();
    const auto started = std::chrono::steady_clock::now();
    if (span_us > 0) {
      pollfd watched{wake_fd, POLLIN, 0};
      (void)poll(&watched, 1, static_cast<int>((span_us + 999) / 1000));
    }
    const std::int64_t real_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    const std::int64_t moved_us = std::max<std::int64_t>(real_us, 1);
    FakeHost::WaitForInput(std::min<std::int64_t>(deadline_monotonic_us, ElapsedUs() + moved_us));
  }
};

}  // namespace testing_support
