// InterBBS on a busy system: importing many inbound packets into the wall, and distributing
// one post to 49 systems into a netmail directory that already holds many messages. Both
// must stay well under a second and grow linearly with the number of files: the import
// appends its posts in batches, and the distribution reads the netmail directory once.
//
// build/bench/bench/ibbs_bench  (in the bench preset; real files in a temporary folder)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <utility>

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

// Imports state.range(0) packets into an empty wall.
void BM_ImportPackets(benchmark::State& state) {
  const auto packets = static_cast<int>(state.range(0));
  ScratchFolder folder;
  fs::create_directories(folder.path() / "IN");
  Run run(folder.path());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(folder.path() / "wnote.dat");
    for (int n = 0; n < packets; ++n) {
      WriteFile(folder.path() / "IN" / (std::to_string(100000 + n) + ".WLN"),
                "Caller " + std::to_string(n) + "\r\nA line of a post from far away\r\nand its second line\r\n"
                "*Origin: Far BBS 9:870/2\r\n");
    }
    state.ResumeTiming();
    const std::size_t imported = wall::ImportInboundPackets(run.run->wall);
    if (imported != static_cast<std::size_t>(packets)) state.SkipWithError("not every packet was imported");
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ImportPackets)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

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

BENCHMARK_MAIN();
