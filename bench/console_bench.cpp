// How the sysop's console costs the door: the time from a key sent by an attached console
// until PollKey hands it over while the door sleeps in WaitForInput, and the cost of Present
// with a console attached (one typed character, and a screen that scrolls). The door has no
// terminal (its caller on stdio); a helper thread plays the console.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/console/console_protocol.h"
#include "host/line/line_settings.h"
#include "host/linux_host.h"
#include "host/pc_keys.h"
#include "latency_support.h"

namespace {

using bench_support::Clock;
using bench_support::FillScreen;
using bench_support::ReportSpread;
using bench_support::Typist;

constexpr std::int64_t kFarDeadlineUs = 10'000'000;
constexpr std::int64_t kWaitStepUs = 10'000;
constexpr int kAttachRounds = 500;

// A door with its caller on stdio and its console socket in a folder of its own.
class Door {
 public:
  Door() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wallnote-console-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    path_ = folder_ + "/console.sock";
    host::ComLineChoices lines = host::DefaultLineChoices();
    lines[0] = host::ParseLineSetting(1, "stdio");
    host_ = std::make_unique<host::LinuxHost>(0, 1, true, nullptr, lines);
    std::string failure;
    listening_ = host_->ListenForConsole(path_, failure);
  }
  ~Door() {
    if (host_ != nullptr) host_->Finish(host::ScreenImage{});
    host_.reset();
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  bool Listening() const { return listening_; }
  host::LinuxHost& Host() { return *host_; }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  std::unique_ptr<host::LinuxHost> host_;
  bool listening_ = false;
};

// The console's end of the socket: connects and attaches, with the door waiting meanwhile.
int AttachConsole(Door& door) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  door.Path().copy(address.sun_path, door.Path().size());
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  std::array<std::uint8_t, host::kMaxFrameBytes> frame{};
  const std::size_t length = host::EncodeAttach(frame.data());
  if (send(fd, frame.data(), length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
    close(fd);
    return -1;
  }
  for (int round = 0; round < kAttachRounds && !door.Host().ConsoleAttached(); ++round) {
    door.Host().WaitForInput(door.Host().MonotonicUs() + kWaitStepUs);
  }
  return door.Host().ConsoleAttached() ? fd : -1;
}

// Reads and throws away what the door sends, as a console that draws it would take it.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_.store(true);
    thread_.join();
  }
  Drain(const Drain&) = delete;
  Drain& operator=(const Drain&) = delete;

 private:
  void Run() {
    std::array<char, 65536> buffer;
    while (!stop_.load()) {
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, 20) > 0 && recv(fd_, buffer.data(), buffer.size(), 0) <= 0) break;
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A key from the console to PollKey, while the door sleeps with a far deadline.
void BM_ConsoleKeyLatency(benchmark::State& state) {
  Door door;
  const int console = door.Listening() ? AttachConsole(door) : -1;
  if (console < 0) {
    state.SkipWithError("no console attached");
    return;
  }
  Drain drain(console);
  std::array<std::uint8_t, host::kMaxFrameBytes> frame{};
  const std::size_t frame_length = host::EncodeKeys(std::vector<host::KeyCode>{{0, host::scan::kF9}}, frame.data());
  Typist typist(console, std::string(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frame_length)),
                Typist::Descriptor::kSocket);
  std::vector<double> latencies_us;
  for (auto _ : state) {
    typist.TypeSoon();
    host::KeyCode key;
    do {
      door.Host().WaitForInput(door.Host().MonotonicUs() + kFarDeadlineUs);
    } while (!door.Host().PollKey(key));
    const double seconds = std::chrono::duration<double>(Clock::now() - typist.LastWrite()).count();
    state.SetIterationTime(seconds);
    latencies_us.push_back(seconds * 1e6);
    if (key.scan != host::scan::kF9) {
      state.SkipWithError("wrong key");
      break;
    }
  }
  ReportSpread(state, latencies_us);
  close(console);
}
BENCHMARK(BM_ConsoleKeyLatency)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

// Present with a console attached, of a screen that scrolls by one row each time.
void BM_ConsolePresentScroll(benchmark::State& state) {
  Door door;
  const int console = door.Listening() ? AttachConsole(door) : -1;
  if (console < 0) {
    state.SkipWithError("no console attached");
    return;
  }
  Drain drain(console);
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  host::ScreenImage screen{cells.data(), 0, 22, true};
  int step = 0;
  for (auto _ : state) {
    FillScreen(cells, ++step);
    door.Host().Present(screen);
  }
  close(console);
}
BENCHMARK(BM_ConsolePresentScroll)->Unit(benchmark::kMicrosecond);

// Present with a console attached after one typed character: one cell and the cursor.
void BM_ConsolePresentOneCell(benchmark::State& state) {
  Door door;
  const int console = door.Listening() ? AttachConsole(door) : -1;
  if (console < 0) {
    state.SkipWithError("no console attached");
    return;
  }
  Drain drain(console);
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  FillScreen(cells, 0);
  host::ScreenImage screen{cells.data(), 0, 10, true};
  door.Host().Present(screen);
  int column = 0;
  for (auto _ : state) {
    column = (column + 1) % host::kScreenColumns;
    const auto at = static_cast<std::size_t>(10 * host::kScreenColumns + column) * 2;
    cells[at] = static_cast<std::uint8_t>(cells[at] == 'x' ? 'y' : 'x');
    screen.cursor_column = column;
    door.Host().Present(screen);
  }
  close(console);
}
BENCHMARK(BM_ConsolePresentOneCell)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  host::InstallSignalHandlers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
