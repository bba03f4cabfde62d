// A host for copies of the door run as real processes at once: the fake host, except that a
// wait which moves its clock on lasts as long in real time, so that a copy waiting for
// another's lock does not run out of time before the other is done.
#pragma once

#include <time.h>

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
};

}  // namespace testing_support
