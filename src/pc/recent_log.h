// A record of the latest events of one kind, for tests and diagnostics: the last kCapacity
// entries in a ring and a count of all of them, so a door that runs for hours keeps its
// memory fixed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

template <typename Entry, std::size_t Capacity>
class RecentLog {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  void Record(const Entry& entry) {
    ring_[count_ % kCapacity] = entry;
    ++count_;
  }
  // Entries recorded since the run started, including those the ring no longer holds.
  std::uint64_t Count() const { return count_; }
  // The entries after the first `count`, oldest first, as far as the ring still holds them;
  // Since(Count()) is empty.
  std::vector<Entry> Since(std::uint64_t count) const {
    const std::uint64_t oldest_kept = count_ > kCapacity ? count_ - kCapacity : 0;
    std::vector<Entry> entries;
    for (std::uint64_t n = std::max(count, oldest_kept); n < count_; ++n) entries.push_back(ring_[n % kCapacity]);
    return entries;
  }
  // Every entry the ring still holds, oldest first.
  std::vector<Entry> Recent() const { return Since(0); }

 private:
  std::array<Entry, Capacity> ring_{};
  std::uint64_t count_ = 0;
};

}  // namespace pc
