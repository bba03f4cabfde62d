// InterBBS on a busy system: importing many inbound packets into the wall, and distributing
// one post to 49 systems into a netmail directory that already holds many messages. Both
// must stay well under a second and grow linearly with the number of files: the import
// appends its posts in batches, and the distribution reads the netmail directory once.
// Beside the import, its floor on the same files: `cat` of them onto the wall, then `rm` of
// them, both started with posix_spawn; the run ends with import/(cat + rm) for each count.
//
// build/bench/bench/ibbs_bench  (in the bench preset; real files in a temporary folder)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

#include "host/fake_host.h"
#include "ibbs/distribution.h"
#include "wall/post_file.h"
#include "wall/wall_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRemoteNodes = 49;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("wallnote-bench-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One run's records on the fake host, in the folder, as an InterBBS run has them.
struct Run {
  explicit Run(const fs::path& folder) {
    pc::PcSettings settings;
    settings.working_directory = folder.string();
    run = std::make_unique<wall::WallRun>(host, std::move(settings));
    wall::Wall& wall = run->wall;
    wall.InterBbsMode = true;
    wall.config.InboundDir = "IN";
    wall.config.OutboundDir = "OUT";
    wall.config.NetmailDir = "NET";
    wall.config.MaxPosts = 100;
    wall.node_list.Lines[0] = "9:870/1";
    for (int node = 1; node <= kRemoteNodes; ++node) {
      wall.node_list.Lines[static_cast<std::size_t>(node)].Assign("9:870/" + std::to_string(node + 1));
    }
    wall.node_list.Count = kRemoteNodes + 1;
  }
  host::FakeHost host;
  std::unique_ptr<wall::WallRun> run;
};

// Mean seconds an iteration, by benchmark and number of packets, for the ratios at the end.
std::map<std::string, std::map<std::int64_t, double>>& Seconds() {
  static std::map<std::string, std::map<std::int64_t, double>> seconds;
  return seconds;
}

void NoteSeconds(const char* name, const benchmark::State& state, double seconds) {
  Seconds()[name][state.range(0)] = seconds / static_cast<double>(state.iterations());
}

// Leaves the folder with an empty IN and no wall: no posts and no record of received ones.
void EmptyWall(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "IN") fs::remove_all(entry.path());
  }
}

// Puts `packets` inbound packets in the folder's IN; returns their names, relative to it.
std::vector<std::string> WritePackets(const fs::path& folder, int packets) {
  std::vector<std::string> names;
  for (int n = 0; n < packets; ++n) {
    names.push_back("IN/" + std::to_string(100000 + n) + ".WLN");
    WriteFile(folder / names.back(),
              "Caller " + std::to_string(n) + "\r\nA line of a post from far away\r\nand its second line\r\n"
              "*Origin: Far BBS 9:870/2\r\n");
  }
  return names;
}

using Clock = std::chrono::steady_clock;

// Imports state.range(0) packets into an empty wall.
void BM_ImportPackets(benchmark::State& state) {
  const auto packets = static_cast<int>(state.range(0));
  ScratchFolder folder;
  fs::create_directories(folder.path() / "IN");
  Run run(folder.path());
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyWall(folder.path());
    WritePackets(folder.path(), packets);
    state.ResumeTiming();
    const auto started = Clock::now();
    const std::size_t imported = wall::ImportInboundPackets(run.run->wall);
    seconds += std::chrono::duration<double>(Clock::now() - started).count();
    if (imported != static_cast<std::size_t>(packets)) {
      state.SkipWithError("not every packet was imported");
      break;
    }
  }
  NoteSeconds("import", state, seconds);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ImportPackets)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Runs `program` with `names` after `first` in `folder`, its output appended to `output` when
// that is given; false when it cannot be started or does not end with 0.
bool RunInFolder(const char* program, const char* first, const std::vector<std::string>& names, const fs::path& folder,
                 const char* output) {
  std::vector<char*> arguments = {const_cast<char*>(program), const_cast<char*>(first)};
  for (const std::string& name : names) arguments.push_back(const_cast<char*>(name.c_str()));
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (output != nullptr) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t child = -1;
  int status = -1;
  const bool ran = posix_spawnp(&child, program, &actions, nullptr, arguments.data(), environ) == 0 &&
                   waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ran;
}

// The import's floor: `cat` of the same packets onto the wall, then `rm` of them.
void BM_CatAndRemovePackets(benchmark::State& state) {
  const auto packets = static_cast<int>(state.range(0));
  ScratchFolder folder;
  fs::create_directories(folder.path() / "IN");
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyWall(folder.path());
    const std::vector<std::string> names = WritePackets(folder.path(), packets);
    state.ResumeTiming();
    const auto started = Clock::now();
    const bool done = RunInFolder("cat", "--", names, folder.path(), "wnote.dat") &&
                      RunInFolder("rm", "-f", names, folder.path(), nullptr);
    seconds += std::chrono::duration<double>(Clock::now() - started).count();
    if (!done) {
      state.SkipWithError("cat or rm failed");
      break;
    }
  }
  NoteSeconds("cat + rm", state, seconds);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CatAndRemovePackets)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Distributes one post to 49 systems into a netmail directory of state.range(0) messages.
void BM_DistributeToFortyNineNodes(benchmark::State& state) {
  const auto messages = static_cast<int>(state.range(0));
  ScratchFolder folder;
  fs::create_directories(folder.path() / "OUT");
  fs::create_directories(folder.path() / "NET");
  for (int n = 2; n < messages + 2; ++n) WriteFile(folder.path() / "NET" / (std::to_string(n) + ".msg"), "m");
  Run run(folder.path());
  ibbs::PacketPost post;
  post.Author = "Sysop";
  post.Line1 = "A line of the new post";
  post.Line2 = "and its second line";
  post.Origin = "*Origin: Here 9:870/1";
  wall::Wall& wall = run.run->wall;
  for (auto _ : state) {
    ibbs::DistributePost(wall.door, wall.config.OutboundDir.view(), wall.config.NetmailDir.view(), wall.node_list, post);
    state.PauseTiming();
    for (int n = messages + 2; n < messages + 2 + kRemoteNodes; ++n) {
      fs::remove(folder.path() / "NET" / (std::to_string(n) + ".msg"));
    }
    for (const auto& entry : fs::directory_iterator(folder.path() / "OUT")) fs::remove(entry.path());
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DistributeToFortyNineNodes)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& imports = Seconds()["import"];
  const auto& floors = Seconds()["cat + rm"];
  for (const auto& [packets, seconds] : imports) {
    const auto floor = floors.find(packets);
    if (floor == floors.end() || floor->second <= 0) continue;
    std::printf("%lld packets: import %.1f ms, cat + rm %.1f ms (import/(cat + rm) %.2f)\n",
                static_cast<long long>(packets), seconds * 1e3, floor->second * 1e3, seconds / floor->second);
  }
  return 0;
}
