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

TEST(LogWriter, ALineCutByAFullDiskIsFollowedByALineOfItsOwn) {
  TempFolder folder;
  const std::string path = (folder.path() / "wallnote.log").string();
  const std::string before = std::string(89, 'x') + "\n";
  folder.Write("wallnote.log", before);
  // in a child: the size limit is the process's own; without SIGXFSZ ignored it would end it
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    small.rlim_cur = before.size() + 10;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
    host::LogWriter log(path);
    log.Append("0123456789ABCDEFGHIJ\n");  // 10 bytes go in
    log.Append("second\n");               // none
    if (log.Dropped() != 2) _exit(3);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
    log.Append("third\n");
    log.Append("fourth\n");
    _exit(log.Dropped() == 0 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folder.Read("wallnote.log"), before + "0123456789\nthird (2 lines dropped)\nfourth\n");
}

}  // namespace
