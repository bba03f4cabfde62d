// One export file written as WriteExportFile writes it: flushed before the rename and the
// folder after it, the replaced file's mode and group kept, and many writers at once each
// making a whole file of a name of its own while a reader never finds the file missing,
// empty or half written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness/temp_folder.h"
#include "host/fake_host.h"
#include "pc/dos.h"
#include "pc/pc.h"
#include "sysop/export/wall_export.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

constexpr int kWriters = 30;
constexpr int kExportsPerWriter = 10;
constexpr int kWriterFailed = 2;

class ExportFile : public ::testing::Test {
 protected:
  ExportFile() : machine(host, Settings(folder)) {}
  static pc::PcSettings Settings(const TempFolder& in) {
    pc::PcSettings settings;
    settings.working_directory = in.path().string();
    return settings;
  }
  std::string Path(const std::string& name) const { return (folder.path() / name).string(); }
  // The names in the folder other than `keep`: what an export left behind.
  std::vector<std::string> Leftovers(const std::string& keep) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempFolder folder;
  host::FakeHost host;
  pc::Pc machine;
};

TEST_F(ExportFile, TheFileIsFlushedBeforeTheRenameAndTheFolderAfterIt) {
  const std::uint64_t before = machine.dos.Trace().Count();
  ASSERT_EQ(wall::WriteExportFile(machine, Path("wall.json"), "{}\n"), "");
  EXPECT_EQ(folder.Read("wall.json"), "{}\n");
  const std::vector<pc::FileServiceCall> calls = machine.dos.Trace().Since(before);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].service, pc::FileService::kCommit);
  EXPECT_EQ(calls[1].service, pc::FileService::kRename);
  EXPECT_EQ(calls[1].path, calls[0].path) << "the file flushed is the one renamed";
  EXPECT_EQ(calls[1].to, Path("wall.json"));
  EXPECT_EQ(fs::path(calls[0].path).parent_path(), folder.path()) << "the new file is made beside the old one";
  EXPECT_EQ(calls[2].service, pc::FileService::kCommitFolder);
  EXPECT_EQ(fs::path(calls[2].path), folder.path());
  EXPECT_TRUE(Leftovers("wall.json").empty());
}

TEST_F(ExportFile, AReplacedFileKeepsItsModeAndGroup) {
  const std::string path = Path("wall.html");
  folder.Write("wall.html", "old page");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // root may give the file any group; another user its own
  const gid_t group = geteuid() == 0 ? 65534 : getegid();
  ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), group), 0);
  const mode_t umask_before = umask(022);
  const std::string failure = wall::WriteExportFile(machine, path, "new page");
  umask(umask_before);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(folder.Read("wall.html"), "new page");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_gid, group);
}

TEST_F(ExportFile, ANewFileGetsTheUsualModeNotThatOfAPrivateTemporaryFile) {
  const mode_t umask_before = umask(022);
  const std::string failure = wall::WriteExportFile(machine, Path("wall.ans"), "wall");
  umask(umask_before);
  ASSERT_EQ(failure, "");
  struct stat status {};
  ASSERT_EQ(stat(Path("wall.ans").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// The whole bytes writer `n` exports: a size of its own, large enough that a write is not
// one step, so a file read while it is written would be caught half full.
std::string WriterBytes(int n) {
  std::string bytes = "writer " + std::to_string(n) + "\n";
  bytes.append(static_cast<std::size_t>(200'000 + n * 1'000), static_cast<char>('a' + n % 26));
  bytes += "end\n";
  return bytes;
}

// One writer in a child of its own, released with the others: exports its bytes again and
// again. Never returns.
[[noreturn]] void RunWriter(const std::string& folder, const std::string& path, int n, int go) {
  int code = kWriterFailed;
  char byte = 0;
  if (read(go, &byte, 1) == 0) {  // the parent closed its end: all go at once
    host::FakeHost host;
    pc::PcSettings settings;
    settings.working_directory = folder;
    pc::Pc machine(host, settings);
    const std::string bytes = WriterBytes(n);
    code = 0;
    for (int round = 0; round < kExportsPerWriter; ++round) {
      const std::string failure = wall::WriteExportFile(machine, path, bytes);
      if (!failure.empty()) {
        std::fprintf(stderr, "writer %d: %s\n", n, failure.c_str());
        code = kWriterFailed;
      }
    }
  }
  _exit(code);
}

// What a reader found in the file once.
enum class Seen { kMissing, kWhole, kOther };

Seen Look(const std::string& path, const std::set<std::string>& whole) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Seen::kMissing;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return whole.count(bytes) != 0 ? Seen::kWhole : Seen::kOther;
}

TEST_F(ExportFile, ThirtyExportsOfOneFileAtOnceEachWriteAWholeFileAndAReaderNeverMissesIt) {
  const std::string path = Path("wall.json");
  std::set<std::string> whole;
  for (int n = 0; n < kWriters; ++n) whole.insert(WriterBytes(n));
  int go[2] = {-1, -1};
  ASSERT_EQ(pipe(go), 0);
  std::fflush(nullptr);
  std::vector<pid_t> writers;
  for (int n = 0; n < kWriters; ++n) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
      close(go[1]);
      RunWriter(folder.path().string(), path, n, go[0]);
    }
    writers.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  // Read while they write, until all have ended, then once more.
  int reads = 0, missing_after_seen = 0, not_whole = 0;
  bool seen = false;
  std::vector<int> codes;
  while (codes.size() < writers.size()) {
    const Seen found = Look(path, whole);
    ++reads;
    if (found == Seen::kMissing && seen) ++missing_after_seen;
    if (found == Seen::kOther) ++not_whole;
    if (found != Seen::kMissing) seen = true;
    int status = 0;
    const pid_t ended = waitpid(-1, &status, WNOHANG);
    if (ended > 0) codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    if (ended < 0 && errno == ECHILD) break;
  }
  for (const int code : codes) EXPECT_EQ(code, 0) << "a writer's export failed";
  EXPECT_EQ(codes.size(), writers.size());
  EXPECT_EQ(missing_after_seen, 0) << "of " << reads << " reads";
  EXPECT_EQ(not_whole, 0) << "of " << reads << " reads";
  EXPECT_EQ(Look(path, whole), Seen::kWhole);
  EXPECT_EQ(Leftovers("wall.json"), std::vector<std::string>{}) << "no temporary file stays";
}

}  // namespace
