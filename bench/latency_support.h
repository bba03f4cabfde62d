// Support for the benchmarks that time a key: a thread that types it when asked, after the
// door has had time to fall asleep, the spread of the times measured, and a screen to draw.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host.h"

namespace bench_support {

using Clock = std::chrono::steady_clock;

// Time the door gets to fall asleep in its wait before the key is typed.
inline constexpr auto kSettleTime = std::chrono::microseconds(1000);

// Types `bytes` on a descriptor each time it is asked, after the settle time, and notes the
// moment of the write. A socket is written with send, so that a closed peer raises no SIGPIPE.
class Typist {
 public:
  enum class Descriptor { kTerminal, kSocket };

  Typist(int fd, std::string bytes, Descriptor kind = Descriptor::kTerminal)
      : fd_(fd), bytes_(std::move(bytes)), kind_(kind) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Typist() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;

  void TypeSoon() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++requested_;
    }
    wake_.notify_one();
  }
  Clock::time_point LastWrite() const { return Clock::time_point(Clock::duration(written_at_.load())); }

 private:
  void Run() {
    std::uint64_t done = 0;
    while (true) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || requested_ > done; });
        if (stop_) return;
      }
      std::this_thread::sleep_for(kSettleTime);
      written_at_.store(Clock::now().time_since_epoch().count());
      [[maybe_unused]] const ssize_t n = kind_ == Descriptor::kSocket
                                             ? send(fd_, bytes_.data(), bytes_.size(), MSG_NOSIGNAL)
                                             : write(fd_, bytes_.data(), bytes_.size());
      ++done;
    }
  }

  int fd_;
  std::string bytes_;
  Descriptor kind_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::uint64_t requested_ = 0;
  std::atomic<Clock::rep> written_at_{0};
  std::thread thread_;
};

inline double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Median, 99th percentile and worst case.
inline void ReportSpread(benchmark::State& state, const std::vector<double>& latencies_us) {
  state.counters["p50_us"] = Percentile(latencies_us, 0.5);
  state.counters["p99_us"] = Percentile(latencies_us, 0.99);
  state.counters["max_us"] = Percentile(latencies_us, 1.0);
}

// The spread, and how many keys were slower than the budget, as the counter `name`.
inline void ReportSpread(benchmark::State& state, const std::vector<double>& latencies_us, double budget_us,
                         const char* name) {
  ReportSpread(state, latencies_us);
  state.counters[name] = static_cast<double>(
      std::count_if(latencies_us.begin(), latencies_us.end(), [&](double us) { return us > budget_us; }));
}

// A screen of text in the door's colours, shifted by `step` so every frame differs.
inline void FillScreen(std::array<std::uint8_t, host::kScreenBytes>& cells, int step) {
  for (int row = 0; row < host::kScreenRows; ++row) {
    for (int column = 0; column < host::kScreenColumns; ++column) {
      const auto at = static_cast<std::size_t>(row * host::kScreenColumns + column) * 2;
      const int source_row = row + step;
      cells[at] = static_cast<std::uint8_t>(column % 7 == 0 ? ' ' : 'A' + (source_row * 3 + column) % 26);
      cells[at + 1] = static_cast<std::uint8_t>(1 + (source_row + column / 10) % 15);
    }
  }
}

}  // namespace bench_support
