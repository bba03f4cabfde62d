// How fast the door's output reaches a remote caller, beside how fast `cat` sends the same
// bytes over the same kind of line: a pseudo-terminal behind stdio, and a telnet connection
// over loopback TCP. The door side is the real one: the door layer's DoorWrite (the local
// ANSI interpreter and the serial driver on the UART model) over the Linux host's line; the
// caller's side reads as fast as it can and answers the block's end with a key, which the
// door waits for with DoorGetKey, as at a pause. Each run ends with the door's rate as a
// share of cat's. With --caller_bytes=PREFIX the first 8 MB the door's caller receives on each
// line are kept in PREFIX.<line>, so that two builds can be shown to send the same bytes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "caller_line_support.h"
#include "door/door_run.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "host/linux_host.h"

extern char** environ;

namespace {

using bench_support::CallerConnection;
using bench_support::LineKind;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBlockBytes = 1 << 20;
// The application writes strings of at most 255 bytes.
constexpr std::size_t kWriteBytes = 255;
const std::string kEndMarker = "\x1b[0m<end of block>";
constexpr std::size_t kCapturedBytes = 8u << 20;

// Where the door's caller keeps its first bytes (--caller_bytes); empty: nowhere.
std::string& CapturePrefix() {
  static std::string prefix;
  return prefix;
}

// A block of wall-like text: rows of 79 characters (box rules, names and words, in code page
// 437) each in a colour of its own, ending with kEndMarker.
std::string MakeBlock() {
  static const char* const kColours[] = {"\x1b[0;1;34;40m", "\x1b[0;1;36;40m", "\x1b[0;1;33;40m", "\x1b[0;1;37;40m"};
  const std::string words = "Finally got my 14.4 running at full speed. Downloads fly now. \xB2\xB1\xB0 ";
  std::string block;
  for (std::size_t row = 0; block.size() + 200 < kBlockBytes; ++row) {
    block += kColours[row % 4];
    std::string text;
    if (row % 4 == 0) {
      text = std::string(6, '\xCD') + " From: Modem Mike " + std::string(55, '\xCD');
    } else {
      while (text.size() < 79) text += words;
    }
    text.resize(79);
    block += text + "\x1b[0;37;40m\r\n";
  }
  return block + kEndMarker;
}

const std::string& Block() {
  static const std::string block = MakeBlock();
  return block;
}

// The caller's side: reads everything as it comes, and notes each end of a block; with
// `answer` it then sends a key, as a caller at a pause would.
class Reader {
 public:
  // With a `capture_path`, the first kCapturedBytes bytes read are written there.
  Reader(int fd, bool answer, const std::string& capture_path = "") : fd_(fd), answer_(answer) {
    if (!capture_path.empty()) capture_.open(capture_path, std::ios::binary | std::ios::trunc);
    thread_ = std::thread([this] { Run(); });
  }
  ~Reader() {
    stop_.store(true);
    thread_.join();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Waits until `count` block ends have arrived; false after ten seconds without.
  bool WaitForEnds(std::uint64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return ends_ >= count; });
  }
  std::uint64_t Ends() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_;
  }

 private:
  void Run() {
    std::string buffer(65536, '\0');
    std::string tail;
    while (!stop_.load()) {
      const long count = bench_support::ReadSome(fd_, buffer.data(), buffer.size(), 20);
      if (count < 0) break;
      if (count == 0) continue;
      Capture(buffer.data(), static_cast<std::size_t>(count));
      tail.append(buffer.data(), static_cast<std::size_t>(count));
      std::uint64_t found = 0;
      for (std::size_t at = tail.find(kEndMarker); at != std::string::npos; at = tail.find(kEndMarker, at + 1)) ++found;
      if (found > 0) {
        tail.erase(0, tail.rfind(kEndMarker) + kEndMarker.size());
        if (answer_) bench_support::WriteAll(fd_, std::string(found, ' '));
        std::lock_guard<std::mutex> lock(mutex_);
        ends_ += found;
        arrived_.notify_all();
      }
      if (tail.size() > kEndMarker.size()) tail.erase(0, tail.size() - kEndMarker.size());
    }
  }

  void Capture(const char* bytes, std::size_t count) {
    if (!capture_.is_open() || captured_ >= kCapturedBytes) return;
    const std::size_t kept = std::min(count, kCapturedBytes - captured_);
    capture_.write(bytes, static_cast<std::streamsize>(kept));
    captured_ += kept;
    if (captured_ == kCapturedBytes) capture_.close();
  }

  int fd_;
  bool answer_;
  std::ofstream capture_;
  std::size_t captured_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::uint64_t ends_ = 0;
  std::thread thread_;
};

// Rates measured in this run, by line and sender, in bytes per second.
std::map<std::string, std::map<std::string, double>>& Rates() {
  static std::map<std::string, std::map<std::string, double>> rates;
  return rates;
}

void Report(benchmark::State& state, LineKind kind, const char* sender, Clock::duration elapsed) {
  const auto bytes = static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Block().size());
  state.SetBytesProcessed(bytes);
  const double seconds = std::chrono::duration<double>(elapsed).count();
  if (seconds > 0) Rates()[bench_support::NameOf(kind)][sender] = static_cast<double>(bytes) / seconds;
}

// `cat` of the block, its standard output on the door's side of the line.
void BM_Cat(benchmark::State& state, LineKind kind) {
  bench_support::DoorFolder folder;
  folder.WriteBytes("block.txt", Block());
  CallerConnection connection(kind);
  if (!folder.Ok() || !connection.Ok()) {
    state.SkipWithError("no folder or no line");
    return;
  }
  Reader reader(connection.CallerFd(), false);
  const std::string block_path = folder.Path() + "/block.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, connection.DoorFd(), STDOUT_FILENO);
  char cat_name[] = "cat";
  char* const arguments[] = {cat_name, const_cast<char*>(block_path.c_str()), nullptr};
  std::uint64_t ends = 0;
  const auto started = Clock::now();
  for (auto _ : state) {
    pid_t child = -1;
    if (posix_spawnp(&child, "cat", &actions, nullptr, arguments, environ) != 0) {
      state.SkipWithError("cat did not start");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!reader.WaitForEnds(++ends)) {
      state.SkipWithError("the block did not arrive");
      break;
    }
  }
  Report(state, kind, "cat", Clock::now() - started);
  posix_spawn_file_actions_destroy(&actions);
}

// The door's DoorWrite of the block to a remote caller, then a wait for the caller's key.
void BM_Door(benchmark::State& state, LineKind kind) {
  bench_support::DoorFolder folder;
  CallerConnection connection(kind);
  if (!folder.Ok() || !connection.Ok()) {
    state.SkipWithError("no folder or no line");
    return;
  }
  const std::string capture_path =
      CapturePrefix().empty() ? std::string() : CapturePrefix() + "." + bench_support::NameOf(kind);
  Reader reader(connection.CallerFd(), true, capture_path);
  const int stdio_fd = kind == LineKind::kStdioPty ? connection.DoorFd() : -1;
  host::LinuxHost host(stdio_fd, stdio_fd, false, nullptr, connection.Choices());
  pc::PcSettings settings;
  settings.arguments = {"wallnote.cfg"};
  settings.working_directory = folder.Path();
  door::DoorRun run(host, settings);
  const std::string& block = Block();
  Clock::duration elapsed{};
  const int code = run.RunToEnd([&] {
    door::DoorStartup(run.door);
    const auto started = Clock::now();
    for (auto _ : state) {
      for (std::size_t at = 0; at < block.size(); at += kWriteBytes) {
        door::DoorWrite(run.door, std::string_view(block).substr(at, kWriteBytes));
      }
      door::DoorGetKey(run.door);
    }
    elapsed = Clock::now() - started;
  });
  host.Finish(host.LastPresented());
  if (code != 0) {
    state.SkipWithError("the door ended early");
    return;
  }
  Report(state, kind, "door", elapsed);
}

BENCHMARK_CAPTURE(BM_Cat, stdio_pty, LineKind::kStdioPty)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Door, stdio_pty, LineKind::kStdioPty)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cat, telnet_socket, LineKind::kTelnetSocket)
    ->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Door, telnet_socket, LineKind::kTelnetSocket)
    ->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  host::InstallSignalHandlers();
  constexpr std::string_view kCaptureFlag = "--caller_bytes=";
  int kept = 1;
  for (int n = 1; n < argc; ++n) {
    if (std::strncmp(argv[n], kCaptureFlag.data(), kCaptureFlag.size()) == 0) {
      CapturePrefix() = argv[n] + kCaptureFlag.size();
    } else {
      argv[kept++] = argv[n];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [line, rates] : Rates()) {
    const auto cat = rates.find("cat");
    const auto door = rates.find("door");
    if (cat == rates.end() || door == rates.end() || cat->second <= 0) continue;
    std::printf("%s: door %.1f MB/s, cat %.1f MB/s, door/cat %.2f\n", line.c_str(), door->second / 1e6,
                cat->second / 1e6, door->second / cat->second);
  }
  return 0;
}
