// Running a program on Linux: its exit status, a program that cannot start, its working
// directory, and the door's descriptors that it must not get.
#include "host/system/linux_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "harness/temp_folder.h"

namespace {

TEST(RunForegroundProgram, GivesTheExitStatus) {
  int error_number = 0;
  EXPECT_EQ(host::RunForegroundProgram("sh", {"-c", "exit 3"}, "", error_number), 3);
  EXPECT_EQ(host::RunForegroundProgram("sh", {"-c", "kill -TERM $$"}, "", error_number), 128 + 15);
}

TEST(RunForegroundProgram, AProgramThatCannotStartIsReported) {
  int error_number = 0;
  EXPECT_EQ(host::RunForegroundProgram("/nonexistent/shell", {}, "", error_number), -1);
  EXPECT_EQ(error_number, ENOENT);
  testing_support::TempFolder folder;
  EXPECT_EQ(host::RunForegroundProgram("sh", {"-c", "exit 0"}, (folder.path() / "gone").string(), error_number), -1);
  EXPECT_EQ(error_number, ENOENT);
}

TEST(RunForegroundProgram, RunsInTheWorkingDirectory) {
  testing_support::TempFolder folder;
  int error_number = 0;
  ASSERT_EQ(host::RunForegroundProgram("sh", {"-c", "pwd -P > where"}, folder.path().string(), error_number), 0);
  char resolved[4096];
  ASSERT_NE(realpath(folder.path().c_str(), resolved), nullptr);
  EXPECT_EQ(folder.Read("where"), std::string(resolved) + "\n");
}

// A descriptor of the door's that is inherited by default (a socket handed over by the BBS,
// say) does not reach the program.
TEST(RunForegroundProgram, GetsNoDescriptorButStandardOnes) {
  testing_support::TempFolder folder;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string test = "[ -e /proc/self/fd/" + std::to_string(ends[0]) + " ] && echo open > seen || echo closed > seen";
  int error_number = 0;
  ASSERT_EQ(host::RunForegroundProgram("sh", {"-c", test}, folder.path().string(), error_number), 0);
  EXPECT_EQ(folder.Read("seen"), "closed\n");
  EXPECT_GE(fcntl(ends[0], F_GETFD), 0) << "the door keeps its own";
  EXPECT_EQ(fcntl(ends[0], F_GETFD) & FD_CLOEXEC, 0);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
