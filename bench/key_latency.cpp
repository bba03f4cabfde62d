// How fast the sysop's terminal answers: the time from a key written to the terminal until
// PollKey hands it over while the door sleeps in WaitForInput, and the cost of Present.
// The terminal is a pseudo-terminal; a helper thread plays the terminal emulator.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host/linux_host.h"
#include "host/pc_keys.h"
#include "latency_support.h"

namespace {

using bench_support::Clock;
using bench_support::FillScreen;
using bench_support::ReportSpread;
using bench_support::Typist;

constexpr std::int64_t kFarDeadlineUs = 10'000'000;
// One terminal description for every run, whatever terminal starts the benchmark.
constexpr const char* kTerminalType = "xterm-256color";

// A pseudo-terminal of 80 x 25 whose master side is read and thrown away, as a terminal
// emulator would draw it, so that output never blocks.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = host::kScreenRows;
    size.ws_col = host::kScreenColumns;
    ioctl(master_, TIOCSWINSZ, &size);
    drain_ = std::thread([this] { Drain(); });
  }
  ~Terminal() {
    stop_.store(true);
    if (drain_.joinable()) drain_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Ok() const { return slave_ >= 0; }
  int Slave() const { return slave_; }
  int Master() const { return master_; }

 private:
  void Drain() {
    std::array<char, 65536> buffer;
    while (!stop_.load()) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0 && read(master_, buffer.data(), buffer.size()) < 0) break;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

constexpr double kKeyBudgetUs = 2000;

// The floor set by the kernel: the same key read by poll() and read() on the raw
// pseudo-terminal, with no ncurses and no host in between.
void BM_PtyFloor(benchmark::State& state) {
  Terminal terminal;
  if (!terminal.Ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  termios raw_mode{};
  tcgetattr(terminal.Slave(), &raw_mode);
  cfmakeraw(&raw_mode);
  tcsetattr(terminal.Slave(), TCSANOW, &raw_mode);
  Typist typist(terminal.Master(), "a");
  std::vector<double> latencies_us;
  for (auto _ : state) {
    typist.TypeSoon();
    pollfd fd{terminal.Slave(), POLLIN, 0};
    char byte = 0;
    while (poll(&fd, 1, static_cast<int>(kFarDeadlineUs / 1000)) <= 0 || read(terminal.Slave(), &byte, 1) != 1) {
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - typist.LastWrite()).count();
    state.SetIterationTime(seconds);
    latencies_us.push_back(seconds * 1e6);
  }
  ReportSpread(state, latencies_us, kKeyBudgetUs, "over_2ms");
}
BENCHMARK(BM_PtyFloor)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

// Key from the terminal to PollKey, while the door sleeps with a far deadline.
void BM_KeyLatency(benchmark::State& state, std::string bytes, host::KeyCode expected) {
  Terminal terminal;
  if (!terminal.Ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  host::LinuxHost door(terminal.Slave(), terminal.Slave(), true, kTerminalType);
  if (!door.HasTerminal()) {
    state.SkipWithError("ncurses did not take the pseudo-terminal");
    return;
  }
  Typist typist(terminal.Master(), bytes);
  std::vector<double> latencies_us;
  for (auto _ : state) {
    typist.TypeSoon();
    host::KeyCode key;
    do {
      door.WaitForInput(door.MonotonicUs() + kFarDeadlineUs);
    } while (!door.PollKey(key));
    const auto arrived = Clock::now();
    const double seconds = std::chrono::duration<double>(arrived - typist.LastWrite()).count();
    state.SetIterationTime(seconds);
    latencies_us.push_back(seconds * 1e6);
    if (key.ascii != expected.ascii || key.scan != expected.scan) {
      state.SkipWithError("wrong key decoded");
      break;
    }
    while (door.PollKey(key)) {
    }
  }
  ReportSpread(state, latencies_us, kKeyBudgetUs, "over_2ms");
  door.Finish(host::ScreenImage{});
}

// xterm's byte sequences, as kTerminalType says.
BENCHMARK_CAPTURE(BM_KeyLatency, letter, std::string("a"), host::KeyCode{'a', 0})
    ->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeyLatency, f9, std::string("\x1b[20~"), host::KeyCode{0, host::scan::kF9})
    ->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeyLatency, alt_d, std::string("\x1b" "d"), host::KeyCode{0, host::scan::kAltD})
    ->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);
// A lone Esc waits out the escape delay by design: it could be the start of a sequence.
BENCHMARK_CAPTURE(BM_KeyLatency, esc_alone, std::string("\x1b"), host::KeyCode{27, 0})
    ->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// Present of a screen that scrolls by one row each time: every cell changes.
void BM_PresentScroll(benchmark::State& state) {
  Terminal terminal;
  host::LinuxHost door(terminal.Slave(), terminal.Slave(), true, kTerminalType);
  if (!door.HasTerminal()) {
    state.SkipWithError("ncurses did not take the pseudo-terminal");
    return;
  }
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  host::ScreenImage screen{cells.data(), 0, 22, true};
  int step = 0;
  for (auto _ : state) {
    FillScreen(cells, ++step);
    door.Present(screen);
  }
  door.Finish(host::ScreenImage{});
}
BENCHMARK(BM_PresentScroll)->Unit(benchmark::kMicrosecond);

// Present after one typed character: one cell and the cursor change.
void BM_PresentOneCell(benchmark::State& state) {
  Terminal terminal;
  host::LinuxHost door(terminal.Slave(), terminal.Slave(), true, kTerminalType);
  if (!door.HasTerminal()) {
    state.SkipWithError("ncurses did not take the pseudo-terminal");
    return;
  }
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  FillScreen(cells, 0);
  host::ScreenImage screen{cells.data(), 0, 10, true};
  door.Present(screen);
  int column = 0;
  for (auto _ : state) {
    column = (column + 1) % host::kScreenColumns;
    const auto at = static_cast<std::size_t>(10 * host::kScreenColumns + column) * 2;
    cells[at] = static_cast<std::uint8_t>(cells[at] == 'x' ? 'y' : 'x');
    screen.cursor_column = column;
    door.Present(screen);
  }
  door.Finish(host::ScreenImage{});
}
BENCHMARK(BM_PresentOneCell)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  host::InstallSignalHandlers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
