// How soon a remote caller sees the whole title: from the start of the door on an open line
// (a telnet connection already accepted, or a pseudo-terminal behind stdio) to the last byte
// of the title's pause, "- Any Key -". The door runs as the program entry runs it, in a
// thread on the Linux host, and as the BBS runs it: the program started with posix_spawn
// (from exec). Beside them the floors on the same kind of line, each sending the door's bytes:
// - the trivial server: a thread that reads what a door must read before it may speak (its
//   configuration file and the drop file), then writes the bytes in the door's own writes
//   (over telnet the option negotiation first, then the screen), with no door of its own;
// - the bare writer: a thread that writes the bytes in one write, having read nothing;
// - `cat` of the bytes, started with posix_spawn (from exec).
// The door in a thread is held to the threads, the program to `cat`.
// The door runs three ways: with WALLNOTE_WRAP=bbs and WALLNOTE_CHARSET=cp437, which ask the
// terminal nothing (the defaults of earlier builds), and with the defaults (both auto), the
// caller answering the questions as xterm does, at once or after 100 ms.
// Each run ends with the door's and the program's times as multiples of the floors', and each
// way's time as a multiple of the first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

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

// Every time measured in this run, by line and sender, in microseconds.
std::map<std::string, std::map<std::string, std::vector<double>>>& Times() {
  static std::map<std::string, std::map<std::string, std::vector<double>>> times;
  return times;
}

// The best run, the least disturbed by others, and the median of a sender's runs.
double Best(const std::vector<double>& us) { return *std::min_element(us.begin(), us.end()); }
double Median(std::vector<double> us) {
  std::nth_element(us.begin(), us.begin() + static_cast<long>(us.size() / 2), us.end());
  return us[us.size() / 2];
}

// The title's bytes as the last door run sent them, for the floors.
std::map<LineKind, std::string>& TitleBytes() {
  static std::map<LineKind, std::string> bytes;
  return bytes;
}

void Note(benchmark::State& state, LineKind kind, const char* sender, Clock::duration elapsed) {
  const double us = std::chrono::duration<double, std::micro>(elapsed).count();
  state.SetIterationTime(us / 1e6);
  Times()[bench_support::NameOf(kind)][sender].push_back(us);
}

// The door's telnet option negotiation at the start of its bytes: whole three-byte commands
// (IAC, WILL/WONT/DO/DONT, option), which it sends as soon as the line is open.
std::size_t NegotiationLength(const std::string& bytes) {
  constexpr unsigned char kIac = 255;
  constexpr unsigned char kWill = 251;
  std::size_t length = 0;
  while (length + 3 <= bytes.size() && static_cast<unsigned char>(bytes[length]) == kIac &&
         static_cast<unsigned char>(bytes[length + 1]) >= kWill) {
    length += 3;
  }
  return length;
}

// Reads a whole file as a server reads its settings; the bytes are thrown away.
void ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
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

// A thread that writes the title's bytes on the line: the bare writer at once, the trivial
// server after reading the door's two files, in the door's two writes.
enum class Floor { kBareWriter, kTrivialServer };

void BM_WriterTitle(benchmark::State& state, LineKind kind, Floor floor) {
  const std::string& title = TitleBytes()[kind];
  if (title.empty()) {
    state.SkipWithError("no title recorded (run BM_DoorTitle first)");
    return;
  }
  const std::size_t negotiation = NegotiationLength(title);
  bench_support::DoorFolder folder;
  const std::string config = folder.Path() + "/wallnote.cfg";
  const std::string drop_file = folder.Path() + "/DOOR.SYS";
  for (auto _ : state) {
    CallerConnection connection(kind);
    const auto started = Clock::now();
    std::thread writer([&] {
      if (floor == Floor::kBareWriter) {
        bench_support::WriteAll(connection.DoorFd(), title);
        return;
      }
      ReadWhole(config);
      ReadWhole(drop_file);
      if (negotiation > 0) bench_support::WriteAll(connection.DoorFd(), title.substr(0, negotiation));
      bench_support::WriteAll(connection.DoorFd(), title.substr(negotiation));
    });
    std::string seen;
    const bool shown = bench_support::ReadUntil(connection.CallerFd(), kTitleEnd, seen);
    const auto elapsed = Clock::now() - started;
    writer.join();
    if (!shown) {
      state.SkipWithError("the bytes did not arrive");
      break;
    }
    Note(state, kind, floor == Floor::kBareWriter ? "bare writer" : "trivial server", elapsed);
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

// The program itself, as a BBS starts it on the line: from exec, in the door's folder, asking
// the terminal nothing; COM2 is its standard input and output on the pseudo-terminal, or the
// socket handed over as descriptor 3.
void BM_ProgramTitle(benchmark::State& state, LineKind kind) {
  const std::string& title = TitleBytes()[kind];
  if (title.empty()) {
    state.SkipWithError("no title recorded (run BM_DoorTitle first)");
    return;
  }
  constexpr int kSocketFd = 3;
  std::vector<std::string> settings = {
      "WALLNOTE_WRAP=bbs", "WALLNOTE_CHARSET=cp437",
      std::string("WALLNOTE_COM2=") + (kind == LineKind::kStdioPty ? "stdio" : "fd:" + std::to_string(kSocketFd))};
  std::vector<char*> environment;
  for (std::string& setting : settings) environment.push_back(setting.data());
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("WALLNOTE_")) continue;
    environment.push_back(*entry);
  }
  environment.push_back(nullptr);
  char program[] = WALLNOTE_PROGRAM;
  char config[] = "wallnote.cfg";
  char* const arguments[] = {program, config, nullptr};
  for (auto _ : state) {
    bench_support::DoorFolder folder;
    CallerConnection connection(kind);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    if (kind == LineKind::kStdioPty) {
      posix_spawn_file_actions_adddup2(&actions, connection.DoorFd(), STDIN_FILENO);
      posix_spawn_file_actions_adddup2(&actions, connection.DoorFd(), STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(&actions, connection.DoorFd(), kSocketFd);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = Clock::now();
    pid_t child = -1;
    const bool spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environment.data()) == 0;
    std::string seen;
    const bool shown = spawned && bench_support::ReadUntil(connection.CallerFd(), kTitleEnd, seen);
    const auto elapsed = Clock::now() - started;
    connection.CloseCallerSide();  // the caller hangs up: the door ends
    if (spawned) waitpid(child, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!shown) {
      state.SkipWithError("the program's title did not arrive");
      break;
    }
    if (seen.substr(0, seen.find(kTitleEnd) + kTitleEnd.size()) != title) {
      state.SkipWithError("the program sent other bytes than the door in a thread");
      break;
    }
    Note(state, kind, "program", elapsed);
  }
}

BENCHMARK_CAPTURE(BM_DoorTitle, stdio_pty, LineKind::kStdioPty, Terminal::kNoQuestions)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, stdio_pty_defaults_at_once, LineKind::kStdioPty, Terminal::kAnswersAtOnce)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, stdio_pty_defaults_after_100ms, LineKind::kStdioPty, Terminal::kAnswersAfter100ms)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriterTitle, stdio_pty_trivial_server, LineKind::kStdioPty, Floor::kTrivialServer)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriterTitle, stdio_pty_bare_writer, LineKind::kStdioPty, Floor::kBareWriter)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProgramTitle, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CatTitle, stdio_pty, LineKind::kStdioPty)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, telnet_socket, LineKind::kTelnetSocket, Terminal::kNoQuestions)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, telnet_socket_defaults_at_once, LineKind::kTelnetSocket, Terminal::kAnswersAtOnce)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DoorTitle, telnet_socket_defaults_after_100ms, LineKind::kTelnetSocket, Terminal::kAnswersAfter100ms)
    ->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriterTitle, telnet_socket_trivial_server, LineKind::kTelnetSocket, Floor::kTrivialServer)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriterTitle, telnet_socket_bare_writer, LineKind::kTelnetSocket, Floor::kBareWriter)
    ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProgramTitle, telnet_socket, LineKind::kTelnetSocket)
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
  // The door in a thread beside the threads, the program beside `cat`: each started the way
  // its floor is.
  const std::pair<const char*, const char*> kComparisons[] = {
      {"door", "trivial server"}, {"door", "bare writer"}, {"program", "cat"}, {"door", "cat"}};
  for (const auto& [line, times] : Times()) {
    for (const auto& [sender, us] : times) {
      std::printf("%s: %s %.0f us best, %.0f us median\n", line.c_str(), sender.c_str(), Best(us), Median(us));
    }
    for (const auto& [sender, floor] : kComparisons) {
      const auto ours = times.find(sender);
      const auto theirs = times.find(floor);
      if (ours == times.end() || theirs == times.end()) continue;
      std::printf("%s: %s/%s %.2f best, %.2f median\n", line.c_str(), sender, floor, Best(ours->second) / Best(theirs->second),
                  Median(ours->second) / Median(theirs->second));
    }
    const auto door = times.find("door");
    if (door == times.end()) continue;
    for (const Terminal terminal : {Terminal::kAnswersAtOnce, Terminal::kAnswersAfter100ms}) {
      const auto way = times.find(NameOf(terminal));
      if (way == times.end()) continue;
      std::printf("%s: %s %.0f us (its time / the door's without questions %.2f)\n", line.c_str(), NameOf(terminal),
                  Best(way->second), Best(way->second) / Best(door->second));
    }
  }
  return 0;
}
