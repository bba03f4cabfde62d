// How soon a remote caller sees the whole title: from the start of the door on an open line
// (a telnet connection already accepted, or a pseudo-terminal behind stdio) to the last byte
// of the title's pause, "- Any Key -". The door runs as the program entry runs it, in a
// thread on the Linux host. Beside it the floors on the same kind of line: a thread that
// writes the same bytes at once, and `cat` of them started with posix_spawn (from exec).
// The door runs three ways: with WALLNOTE_WRAP=bbs and WALLNOTE_CHARSET=cp437, which ask the
// terminal nothing (the defaults of earlier builds), and with the defaults (both auto), the
// caller answering the questions as xterm does, at once or after 100 ms.
// Each run ends with the door's time as a multiple of each floor's, and each way's time as a
// multiple of the first.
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
const std::string kCursorQuery = "\x1b[6n";
// xterm's answers to the two questions: it wraps late, and takes UTF-8.
const std::string kXtermAnswers = "\x1b[1;80R\x1b[2;2R";

// How the door is set and how the caller answers its questions.
enum class Terminal { kNoQuestions, kAnswersAtOnce, kAnswersAfter100ms };

const char* NameOf(Terminal terminal) {
  switch (terminal) {
    case Terminal::kNoQuestions: return "door";
    case Terminal::kAnswersAtOnce: return "defaults, answered at once";
    case Terminal::kAnswersAfter100ms: return "defaults, answered after 100 ms";
  }
  return "";
}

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

// Reads until both questions (two cursor queries) have come; false when they do not.
bool ReadQuestions(int fd, std::string& seen) {
  const auto queries = [&] {
    const std::size_t first = seen.find(kCursorQuery);
    return first == std::string::npos ? 0 : seen.find(kCursorQuery, first + 1) == std::string::npos ? 1 : 2;
  };
  char buffer[4096];
  while (queries() < 2) {
    const long count = bench_support::ReadSome(fd, buffer, sizeof buffer, 10'000);
    if (count <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

void BM_DoorTitle(benchmark::State& state, LineKind kind, Terminal terminal) {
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
      if (terminal == Terminal::kNoQuestions) settings.environment = {{"WALLNOTE_WRAP", "bbs"}, {"WALLNOTE_CHARSET", "cp437"}};
      settings.arguments = {"wallnote.cfg"};
      settings.working_directory = folder.Path();
      wall::RunWallnote(host, settings);
      host.Finish(host.LastPresented());
    });
    std::string seen;
    bool asked = true;
    if (terminal != Terminal::kNoQuestions) {
      asked = ReadQuestions(connection.CallerFd(), seen);
      if (terminal == Terminal::kAnswersAfter100ms) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      bench_support::WriteAll(connection.CallerFd(), kXtermAnswers);
    }
    const bool shown = asked && bench_support::ReadUntil(connection.CallerFd(), kTitleEnd, seen);
    const auto elapsed = Clock::now() - started;
    connection.CloseCallerSide();  // the caller hangs up: the door ends
    door.join();
    if (!shown) {
      state.SkipWithError("the title did not arrive");
      break;
    }
    Note(state, kind, NameOf(terminal), elapsed);
    if (terminal == Terminal::kNoQuestions) TitleBytes()[kind] = seen.substr(0, seen.find(kTitleEnd) + kTitleEnd.size());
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

BENCHMARK_CAPTURE(BM_DoorTitle, stdio_pty, LineKind::kStdioPty, Terminal::kNoQuestions)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, stdio_pty_defaults_at_once, LineKind::kStdioPty, Terminal::kAnswersAtOnce)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, stdio_pty_defaults_after_100ms, LineKind::kStdioPty, Terminal::kAnswersAfter100ms)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriterTitle, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CatTitle, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, telnet_socket, LineKind::kTelnetSocket, Terminal::kNoQuestions)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, telnet_socket_defaults_at_once, LineKind::kTelnetSocket, Terminal::kAnswersAtOnce)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, telnet_socket_defaults_after_100ms, LineKind::kTelnetSocket, Terminal::kAnswersAfter100ms)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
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
    for (const auto& [sender, us] : times) {
      if (sender == "writer" || sender == "cat") {
        std::printf(", %s %.0f us (door/%s %.2f)", sender.c_str(), us, sender.c_str(), door->second / us);
      }
    }
    std::printf("\n");
    for (const Terminal terminal : {Terminal::kAnswersAtOnce, Terminal::kAnswersAfter100ms}) {
      const auto way = times.find(NameOf(terminal));
      if (way == times.end() || way->second == 0) continue;
      std::printf("%s: %s %.0f us (its time / the door's without questions %.2f)\n", line.c_str(), NameOf(terminal),
                  way->second, way->second / door->second);
    }
  }
  return 0;
}
