// The log writer: a FIFO with no reader or a full one, a full device and a file size limit
// never make it wait; the lines that cannot go in are counted in the next one that does,
// and every line that reaches the log is whole.
#include "host/system/log_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "harness/temp_folder.h"

namespace {

using testing_support::TempFolder;

std::string ReadAvailable(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(count));
  return text;
}

class LogFifo : public ::testing::Test {
 protected:
  LogFifo() : path((folder.path() / "log.fifo").string()) { EXPECT_EQ(mkfifo(path.c_str(), 0600), 0); }
  ~LogFifo() override {
    if (reader >= 0) close(reader);
  }
  void OpenReader() { reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
  TempFolder folder;
  std::string path;
  int reader = -1;
};

TEST_F(LogFifo, WithNoReaderTheLinesAreDroppedAndCountedOnceOneReads) {
  EXPECT_EQ(host::CheckLogFile(path), 0) << "a reader may come later";
  host::LogWriter log(path);
  log.Append("first\n");
  log.Append("second\n");
  EXPECT_EQ(log.Dropped(), 2u);
  OpenReader();
  ASSERT_GE(reader, 0);
  log.Append("third\n");
  EXPECT_EQ(log.Dropped(), 0u);
  log.Append("fourth\n");
  EXPECT_EQ(ReadAvailable(reader), "third (2 lines dropped)\nfourth\n");
}

TEST_F(LogFifo, AReaderThatStoppedReadingNeverHoldsAWriteAndNoLineComesOutCut) {
  OpenReader();
  ASSERT_GE(reader, 0);
  host::LogWriter log(path);
  const std::string line = "2026-12-22 10:00:00 node 3 post saved author=\"" + std::string(60, 'A') + "\"\n";
  int appended = 0;
  while (log.Dropped() < 3 && appended < 100'000) {
    log.Append(line);
    ++appended;
  }
  ASSERT_EQ(log.Dropped(), 3u) << "the pipe never filled";
  const std::string held = ReadAvailable(reader);
  ASSERT_EQ(held.size() % line.size(), 0u);
  EXPECT_EQ(held.size() / line.size(), static_cast<std::size_t>(appended - 3));
  for (std::size_t at = 0; at < held.size(); at += line.size()) {
    ASSERT_EQ(held.compare(at, line.size(), line), 0) << "a cut line at byte " << at;
  }
  log.Append("end\n");
  EXPECT_EQ(ReadAvailable(reader), "end (3 lines dropped)\n");
}

TEST(LogWriter, AFullDeviceDropsEveryLineWithoutStopping) {
  host::LogWriter log("/dev/full");
  for (int i = 0; i < 3; ++i) log.Append("line\n");
  EXPECT_EQ(log.Dropped(), 3u);
  EXPECT_NE(host::AppendLogLine("/dev/full", "x\n"), 0);
}

// One line appended under a file size limit: the bytes the file may grow by, or none for no
// limit.
struct LimitedAppend {
  std::optional<std::size_t> room_bytes;
  std::string line;
};

struct CutLineCase {
  const char* name;
  std::vector<LimitedAppend> appends;
  std::uint64_t dropped_at_end;
  std::string after;  // what follows the 90 bytes that were there
};

void PrintTo(const CutLineCase& c, std::ostream* out) { *out << c.name; }

class LogWriterCut : public ::testing::TestWithParam<CutLineCase> {};

// In a child: the size limit is the process's own; without SIGXFSZ ignored it would end it.
TEST_P(LogWriterCut, ALineCutByAFullDiskIsFollowedByALineOfItsOwn) {
  const CutLineCase& c = GetParam();
  TempFolder folder;
  const std::string path = (folder.path() / "wallnote.log").string();
  const std::string before = std::string(89, 'x') + "\n";
  folder.Write("wallnote.log", before);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    host::LogWriter log(path);
    for (const LimitedAppend& append : c.appends) {
      rlimit now = limit;
      if (append.room_bytes.has_value()) {
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) _exit(2);
        now.rlim_cur = static_cast<rlim_t>(status.st_size) + *append.room_bytes;
      }
      if (setrlimit(RLIMIT_FSIZE, &now) != 0) _exit(3);
      log.Append(append.line);
    }
    _exit(log.Dropped() == c.dropped_at_end ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folder.Read("wallnote.log"), before + c.after);
}

INSTANTIATE_TEST_SUITE_P(
    LogWriter, LogWriterCut,
    ::testing::Values(
        CutLineCase{"TenBytesThenNoneThenAll",
                    {{10, "0123456789ABCDEFGHIJ\n"}, {0, "second\n"}, {std::nullopt, "third\n"},
                     {std::nullopt, "fourth\n"}},
                    0,
                    "0123456789\nthird (2 lines dropped)\nfourth\n"},
        // the line end that began the second line mends the file: the third needs none
        CutLineCase{"OnlyTheLineEndGoesIn",
                    {{10, "0123456789ABCDEFGHIJ\n"}, {1, "second\n"}, {std::nullopt, "third\n"}},
                    0,
                    "0123456789\nthird (2 lines dropped)\n"},
        CutLineCase{"StillCutAfterTheLineEndAndPartOfTheNext",
                    {{10, "0123456789ABCDEFGHIJ\n"}, {4, "second\n"}, {std::nullopt, "third\n"}},
                    0,
                    "0123456789\nsec\nthird (2 lines dropped)\n"}),
    [](const ::testing::TestParamInfo<CutLineCase>& param) { return std::string(param.param.name); });

struct EarlierEndCase {
  const char* name;
  std::optional<std::string> file;  // the log as an earlier run left it; none: no log yet
  std::string after;                // the log once this run has written two lines
};

void PrintTo(const EarlierEndCase& c, std::ostream* out) { *out << c.name; }

class LogWriterEarlierRun : public ::testing::TestWithParam<EarlierEndCase> {};

// A run that stopped in the middle of a line (a full disk, a size limit, a crash) is not
// joined by the next run's first line.
TEST_P(LogWriterEarlierRun, TheFirstLineStartsOnALineOfItsOwn) {
  const EarlierEndCase& c = GetParam();
  TempFolder folder;
  if (c.file.has_value()) folder.Write("wallnote.log", *c.file);
  host::LogWriter log((folder.path() / "wallnote.log").string());
  log.Append("2027-01-03 23:50:10 node 3 start\n");
  log.Append("next\n");
  EXPECT_EQ(folder.Read("wallnote.log"), c.after);
  EXPECT_EQ(log.Dropped(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    LogWriter, LogWriterEarlierRun,
    ::testing::Values(
        EarlierEndCase{"ACutLine", "2027-01-03 23:5",
                       "2027-01-03 23:5\n2027-01-03 23:50:10 node 3 start\nnext\n"},
        EarlierEndCase{"AWholeLine", "old\n", "old\n2027-01-03 23:50:10 node 3 start\nnext\n"},
        EarlierEndCase{"ACarriageReturnIsNoLineEnd", "old\r", "old\r\n2027-01-03 23:50:10 node 3 start\nnext\n"},
        EarlierEndCase{"AnEmptyFile", "", "2027-01-03 23:50:10 node 3 start\nnext\n"},
        EarlierEndCase{"NoFile", std::nullopt, "2027-01-03 23:50:10 node 3 start\nnext\n"}),
    [](const ::testing::TestParamInfo<EarlierEndCase>& param) { return std::string(param.param.name); });

}  // namespace
