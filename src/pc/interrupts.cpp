/*
 * Keeps recent calls in a ring whose running count also numbers them for readers.
 */
#include "pc/interrupts.h"

#include <algorithm>

namespace pc {

void InterruptTrace::Record(const InterruptCall& call) {
  ring_[count_ % kCapacity] = call;
  ++count_;
}

std::vector<InterruptCall> InterruptTrace::Since(std::uint64_t count) const {
  // Earlier calls are overwritten: after 300 calls with room for 256, 44.
  const std::uint64_t oldest_kept = count_ > kCapacity ? count_ - kCapacity : 0;
  std::vector<InterruptCall> calls;
  for (std::uint64_t n = std::max(count, oldest_kept); n < count_; ++n) calls.push_back(ring_[n % kCapacity]);
  return calls;
}

}  // namespace pc
