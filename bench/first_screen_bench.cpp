// How soon a remote caller sees the whole title: from the start of the door on an open line
// (a telnet connection already accepted, or a pseudo-terminal behind stdio) to the last byte
// of the title's pause, "- Any Key -". The door runs as the program entry runs it, in a
// thread on the Linux host. Beside it the floors on the same kind of line: a thread that
// writes the same bytes at once, and `cat` of them started with posix_spawn (from exec).
// Each run ends with the door's time as a multiple of each floor's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "caller_line_support.h"
#include "host/linux_host.h"
#include "wall/program.h"

extern char** environ;

namespace {

using bench_support::CallerConnection;
using bench_support::LineKind;
using Clock = std::chrono::steady_clock;

const std::string kTitleEnd = "- Any Key -";

// Median times measured in this run, by line and sender, in microseconds.
std::map<std::string, std::map<std::string, double>>& Times() {
  static std::map<std::string, std::map<std::string, double>> times;
  return times;
}

// The title's bytes as the last door run sent them, for the floors.
std::map<LineKind, std::string>& TitleBytes() {
  static std::map<LineKind, std::string> bytes;
  return bytes;
}

void Note(benchmark::State& state, LineKind kind, const char* sender, Clock::duration elapsed) {
  const double us = std::chrono::duration<double, std::micro>(elapsed).count();
  state.SetIterationTime(us / 1e6);
  double& slot = Times()[bench_support::NameOf(kind)][sender];
  slot = slot == 0 ? us : std::min(slot, us);  // the best run: the least disturbed by others
}

void BM_DoorTitle(benchmark::State& state, LineKind kind) {
  for (auto _ : state) {
    bench_support::DoorFolder folder;
    CallerConnection connection(kind);
    if (!folder.Ok() || !connection.Ok()) {
      state.SkipWithError("no folder or no line");
      break;
    }
    const int stdio_fd = kind == LineKind::kStdioPty ? connection.DoorFd() : -1;
    const auto started = Clock::now();
    std::thread door([&] {
      host::LinuxHost host(stdio_fd, stdio_fd, false, nullptr, connection.Choices());
      pc::PcSettings settings;
      settings.arguments = {"wallnote.cfg"};
      settings.working_directory = folder.Path();
      wall::RunWallnote(host, settings);
      host.Finish(host.LastPresented());
    });
    std::string seen;
    const bool shown = bench_support::ReadUntil(connection.CallerFd(), kTitleEnd, seen);
    const auto elapsed = Clock::now() - started;
    connection.CloseCallerSide();  // the caller hangs up: the door ends
    door.join();
    if (!shown) {
      state.SkipWithError("the title did not arrive");
      break;
    }
    Note(state, kind, "door", elapsed);
    TitleBytes()[kind] = seen.substr(0, seen.find(kTitleEnd) + kTitleEnd.size());
  }
}

// A thread that writes the title's bytes on the line at once.
void BM_WriterTitle(benchmark::State& state, LineKind kind) {
  const std::string& title = TitleBytes()[kind];
  if (title.empty()) {
    state.SkipWithError("no title recorded (run BM_DoorTitle first)");
    return;
  }
  for (auto _ : state) {
    CallerConnection connection(kind);
    const auto started = Clock::now();
    std::thread writer([&] { bench_support::WriteAll(connection.DoorFd(), title); });
    std::string seen;
    const bool shown = bench_support::ReadUntil(connection.CallerFd(), kTitleEnd, seen);
    const auto elapsed = Clock::now() - started;
    writer.join();
    if (!shown) {
      state.SkipWithError("the bytes did not arrive");
      break;
    }
    Note(state, kind, "writer", elapsed);
  }
}

// `cat` of the title's bytes, its standard output on the door's side of the line.
void BM_CatTitle(benchmark::State& state, LineKind kind) {
  const std::string& title = TitleBytes()[kind];
  if (title.empty()) {
    state.SkipWithError("no title recorded (run BM_DoorTitle first)");
    return;
  }
  bench_support::DoorFolder folder;
  folder.WriteBytes("title.txt", title);
  const std::string path = folder.Path() + "/title.txt";
  char cat_name[] = "cat";
  char* const arguments[] = {cat_name, const_cast<char*>(path.c_str()), nullptr};
  for (auto _ : state) {
    CallerConnection connection(kind);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, connection.DoorFd(), STDOUT_FILENO);
    const auto started = Clock::now();
    pid_t child = -1;
    const bool spawned = posix_spawnp(&child, "cat", &actions, nullptr, arguments, environ) == 0;
    std::string seen;
    const bool shown = spawned && bench_support::ReadUntil(connection.CallerFd(), kTitleEnd, seen);
    const auto elapsed = Clock::now() - started;
    if (spawned) waitpid(child, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!shown) {
      state.SkipWithError("cat's bytes did not arrive");
      break;
    }
    Note(state, kind, "cat", elapsed);
  }
}

BENCHMARK_CAPTURE(BM_DoorTitle, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriterTitle, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CatTitle, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, telnet_socket, LineKind::kTelnetSocket)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriterTitle, telnet_socket, LineKind::kTelnetSocket)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CatTitle, telnet_socket, LineKind::kTelnetSocket)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  host::InstallSignalHandlers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [line, times] : Times()) {
    const auto door = times.find("door");
    if (door == times.end()) continue;
    std::printf("%s: door %.0f us to the title's end (best run)", line.c_str(), door->second);
    for (const auto& [sender, us] : times)
      if (sender != "door" && us > 0) std::printf(", %s %.0f us (door/%s %.2f)", sender.c_str(), us, sender.c_str(), door->second / us);
    std::printf("\n");
  }
  return 0;
}
