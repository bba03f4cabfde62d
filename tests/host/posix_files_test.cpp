// Opening a name without following a link in its place or waiting on what it names, as the
// DOS layer asks when it opens a file that others may have put there.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "harness/temp_folder.h"
#include "host/system/posix_files.h"

namespace {

using testing_support::TempFolder;

struct OpenCase {
  const char* name;
  const char* entry;  // what the folder holds under the name opened
  host::OpenOptions options;
  int expected_error;
};

std::ostream& operator<<(std::ostream& out, const OpenCase& c) { return out << c.name; }

class OpenOptionsTest : public ::testing::TestWithParam<OpenCase> {};

// The folder: a file, a link to it, and a FIFO that nobody writes to.
void MakeEntries(const TempFolder& folder) {
  folder.Write("file.txt", "text");
  std::filesystem::create_symlink(folder.path() / "file.txt", folder.path() / "link.txt");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
}

TEST_P(OpenOptionsTest, OpenAsAsked) {
  const OpenCase& c = GetParam();
  TempFolder folder;
  MakeEntries(folder);
  int fd = -1;
  const int error = host::OpenFile((folder.path() / c.entry).string(), host::FileAccess::kRead, c.options, fd);
  EXPECT_EQ(error, c.expected_error);
  if (error == 0) {
    host::FileStatus status;
    ASSERT_EQ(host::StatFile(fd, status), 0);
    EXPECT_EQ(host::CloseFile(fd), 0);
  } else {
    EXPECT_LT(fd, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PosixFiles, OpenOptionsTest,
    ::testing::Values(OpenCase{"FileOpensWithNoFollow", "file.txt", {.no_follow = true}, 0},
                      OpenCase{"LinkIsFollowedByDefault", "link.txt", {}, 0},
                      OpenCase{"LinkIsRefusedWithNoFollow", "link.txt", {.no_follow = true}, ELOOP},
                      OpenCase{"FifoOpensAtOnceWithNoWait", "fifo", {.no_follow = true, .no_wait = true}, 0},
                      OpenCase{"MissingNameIsMissing", "none.txt", {.no_follow = true, .no_wait = true}, ENOENT}),
    [](const ::testing::TestParamInfo<OpenCase>& param) { return std::string(param.param.name); });

// The user named where the door may not write: the one it runs as, by the name the user
// database gives.
TEST(EffectiveUserName, IsTheNameOfTheUserTheProcessRunsAs) {
  const passwd* entry = getpwuid(geteuid());
  if (entry == nullptr) {
    EXPECT_EQ(host::EffectiveUserName(), "uid " + std::to_string(geteuid()));
  } else {
    EXPECT_EQ(host::EffectiveUserName(), entry->pw_name);
  }
}

}  // namespace
