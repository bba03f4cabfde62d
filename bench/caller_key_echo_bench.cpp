// How soon a remote caller sees a typed key echoed: the whole program runs in a thread on the
// Linux host with the caller on a stdio pseudo-terminal or a telnet socket; the benchmark
// plays the caller, takes the door through the title and the question to the first line of
// a post, and then types a letter and a backspace by turns, each after the door has had a
// moment to fall asleep, timing the write until the echoed byte is back. The caller hangs
// up at the end, which ends the door. Beside it, the floor: the same keys echoed by a bare
// thread on the same kind of line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "caller_line_support.h"
#include "host/linux_host.h"
#include "latency_support.h"
#include "wall/program.h"

namespace {

using bench_support::CallerConnection;
using bench_support::LineKind;
using bench_support::Clock;
using bench_support::kSettleTime;
using bench_support::ReportSpread;

constexpr int kReplyTimeoutMs = 5000;
constexpr double kEchoBudgetUs = 1000;
const std::string kMessageColour = "\x1b[0;1;37;40m";  // the post's lines, white

// Types `key` after the settle time and times its echo, to the last of its bytes; false when
// none came, or another.
bool TimeOneKey(benchmark::State& state, int caller, char key, std::string_view echo,
                std::vector<double>& latencies_us) {
  std::this_thread::sleep_for(kSettleTime);
  const auto typed = Clock::now();
  if (!bench_support::WriteAll(caller, std::string(1, key))) return false;
  for (const char expected : echo) {
    char byte = 0;
    if (bench_support::ReadSome(caller, &byte, 1, kReplyTimeoutMs) != 1 || byte != expected) return false;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - typed).count();
  state.SetIterationTime(seconds);
  latencies_us.push_back(seconds * 1e6);
  return true;
}

// The floor set by the kernel and the line: the same keys echoed by a thread that does
// nothing but poll, read and write on the door's side of the same kind of line.
void BM_EchoFloor(benchmark::State& state, LineKind kind) {
  CallerConnection connection(kind);
  if (!connection.Ok()) {
    state.SkipWithError("no line");
    return;
  }
  std::thread echo([fd = connection.DoorFd()] {
    char byte = 0;
    while (bench_support::ReadSome(fd, &byte, 1, kReplyTimeoutMs) == 1 && bench_support::WriteAll(fd, std::string(1, byte))) {
    }
  });
  std::vector<double> latencies_us;
  bool typed_a_letter = false;
  for (auto _ : state) {
    const char key = typed_a_letter ? '\b' : 'a';
    typed_a_letter = !typed_a_letter;
    if (!TimeOneKey(state, connection.CallerFd(), key, std::string(1, key), latencies_us)) {
      state.SkipWithError("no echo of the key");
      break;
    }
  }
  connection.CloseCallerSide();
  echo.join();
  ReportSpread(state, latencies_us, kEchoBudgetUs, "over_1ms");
}

void BM_KeyEcho(benchmark::State& state, LineKind kind) {
  bench_support::DoorFolder folder;
  CallerConnection connection(kind);
  if (!folder.Ok() || !connection.Ok()) {
    state.SkipWithError("no folder or no line");
    return;
  }
  const int stdio_fd = kind == LineKind::kStdioPty ? connection.DoorFd() : -1;
  int code = -1;
  std::thread door([&] {
    host::LinuxHost host(stdio_fd, stdio_fd, false, nullptr, connection.Choices());
    pc::PcSettings settings;
    settings.arguments = {"wallnote.cfg"};
    settings.working_directory = folder.Path();
    code = wall::RunWallnote(host, settings);
    host.Finish(host.LastPresented());
  });
  const int caller = connection.CallerFd();
  std::string seen;
  bool at_the_post = bench_support::ReadUntil(caller, "- Any Key -", seen) && bench_support::WriteAll(caller, " ") &&
                     bench_support::ReadUntil(caller, "Enter a message?", seen) && bench_support::WriteAll(caller, "y") &&
                     bench_support::ReadUntil(caller, "You have 2 lines", seen);
  if (at_the_post) {
    seen.erase(0, seen.find("You have 2 lines"));
    at_the_post = bench_support::ReadUntil(caller, kMessageColour, seen);
  }
  std::vector<double> latencies_us;
  bool typed_a_letter = false;
  for (auto _ : state) {
    if (!at_the_post) {
      state.SkipWithError("the door did not reach the post's first line");
      break;
    }
    const char key = typed_a_letter ? '\b' : 'a';
    typed_a_letter = !typed_a_letter;
    // The door erases a backspaced letter on the caller's screen: BS, blank, BS.
    if (!TimeOneKey(state, caller, key, key == '\b' ? "\b \b" : std::string(1, key), latencies_us)) {
      state.SkipWithError("no echo of the key");
      break;
    }
  }
  connection.CloseCallerSide();  // the caller hangs up: the door ends with loss of carrier
  door.join();
  if (code != 0 && at_the_post) state.SkipWithError("the door did not end with exit code 0");
  ReportSpread(state, latencies_us, kEchoBudgetUs, "over_1ms");
}

BENCHMARK_CAPTURE(BM_EchoFloor, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EchoFloor, telnet_socket, LineKind::kTelnetSocket)
    ->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeyEcho, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeyEcho, telnet_socket, LineKind::kTelnetSocket)
    ->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  host::InstallSignalHandlers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
