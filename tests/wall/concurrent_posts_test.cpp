// Several copies of the door, one per BBS line, saving posts to the same wnote.dat at the same
// time: each copy is a child process running a whole session on its own fake host.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "harness/paced_host.h"
#include "harness/session.h"
#include "host/fake_host.h"
#include "wall/program.h"

namespace {

using testing_support::DosLines;
using testing_support::PacedHost;

constexpr int kCopies = 8;
constexpr int kChildFailed = 2;
constexpr int kChildStuck = 3;
const std::string kPauseLine = "- Any Key -";

std::string ScreenRowText(const host::FakeHost& host, int row0) {
  std::string text;
  for (int column = 0; column < host::kScreenColumns; ++column) {
    text.push_back(static_cast<char>(host.LastScreen()[static_cast<std::size_t>(row0 * 160 + column * 2)]));
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Author(int copy) { return "Line " + std::to_string(copy); }
std::string PostRecord(int copy) {
  return DosLines({Author(copy), "hello from line " + std::to_string(copy), "second line"});
}

// A meeting point for the copies: each says it is ready and waits until the parent lets all
// of them go at once. A copy that ends early closes its end, so the parent never waits on it.
struct Barrier {
  int ready[2] = {-1, -1};
  int go[2] = {-1, -1};
};

void ArriveAndWait(Barrier& barrier) {
  const char byte = 1;
  char got = 0;
  if (write(barrier.ready[1], &byte, 1) != 1) return;
  close(barrier.ready[1]);
  barrier.ready[1] = -1;
  if (read(barrier.go[0], &got, 1) < 0) return;
}

// One copy of the door: logs on, answers every pause and the question as they come (how many
// posts it is shown depends on the other copies), and saves its post. All copies have shown
// the wall before any of them saves, so each saves against a wall that is out of date.
// Never returns.
[[noreturn]] void RunOneCopy(const std::string& folder, int copy, Barrier barrier) {
  close(barrier.ready[0]);
  close(barrier.go[1]);
  int code = kChildFailed;
  try {
    PacedHost host;
    host.SetHasTerminal(true);
    bool answered = false;
    host.on_present = [&](const host::FakeHost&) {
      if (host.KeysLeft() || answered) return;
      const int row = host.CursorRow();
      if (ScreenRowText(host, row).find("Enter a message? y/N") != std::string::npos) {
        answered = true;
        ArriveAndWait(barrier);
        host.Type("y" + std::string("hello from line ") + std::to_string(copy) + "\rsecond line\r\r");
      } else if (row > 0 && ScreenRowText(host, row).empty() &&
                 ScreenRowText(host, row - 1).find(kPauseLine) != std::string::npos) {
        host.Type(" ");
      }
    };
    host.Type(Author(copy) + "\r");
    pc::PcSettings settings;
    settings.arguments = {"wall.cfg", "/L"};
    settings.working_directory = folder;
    std::string error_line;
    const int exit_code = wall::RunWallnote(host, std::move(settings), &error_line);
    code = (exit_code == 0 && error_line.empty() && answered && !host.KeysLeft()) ? 0 : kChildFailed;
  } catch (...) {
    code = kChildStuck;
  }
  _exit(code);
}

// Starts every copy at once, lets them save together, and waits for all; each must have
// ended well.
void RunCopiesAtOnce(const std::string& folder, int copies) {
  Barrier barrier;
  ASSERT_EQ(pipe(barrier.ready), 0);
  ASSERT_EQ(pipe(barrier.go), 0);
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int copy = 0; copy < copies; ++copy) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) RunOneCopy(folder, copy, barrier);
    children.push_back(pid);
  }
  close(barrier.ready[1]);
  close(barrier.go[0]);
  int arrived = 0;
  char byte = 0;
  while (read(barrier.ready[0], &byte, 1) == 1) ++arrived;  // ends when every copy has arrived or ended
  close(barrier.ready[0]);
  const std::string release(static_cast<std::size_t>(copies), '\1');
  EXPECT_EQ(write(barrier.go[1], release.data(), release.size()), static_cast<ssize_t>(release.size()));
  close(barrier.go[1]);
  EXPECT_EQ(arrived, copies) << "not every copy reached the question";
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "a copy did not exit";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a copy did not save its post";
  }
}

// The records of a well-formed post file: only CR LF line ends, three lines to a record.
std::vector<std::string> RecordsOf(const std::string& file) {
  std::vector<std::string> records;
  std::size_t at = 0;
  while (at < file.size()) {
    std::string record;
    for (int line = 0; line < 3; ++line) {
      const std::size_t end = file.find("\r\n", at);
      EXPECT_NE(end, std::string::npos) << "record cut short at byte " << at;
      if (end == std::string::npos) return records;
      const std::string text = file.substr(at, end - at);
      EXPECT_EQ(text.find_first_of("\r\n\x1A"), std::string::npos) << "stray byte in \"" << text << "\"";
      record += text + "\r\n";
      at = end + 2;
    }
    records.push_back(record);
  }
  return records;
}

class ConcurrentPosts : public ::testing::Test {
 protected:
  void Configure(int max_posts) {
    folder.Write("wall.cfg", DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11", "14",
                                       "15", std::to_string(max_posts), "N"}));
  }
  testing_support::TempFolder folder;
};

TEST_F(ConcurrentPosts, NoPostIsLostWhenAllFit) {
  Configure(100);
  RunCopiesAtOnce(folder.path().string(), kCopies);
  const std::vector<std::string> records = RecordsOf(folder.Read("wnote.dat"));
  const std::multiset<std::string> saved(records.begin(), records.end());
  std::multiset<std::string> expected;
  for (int copy = 0; copy < kCopies; ++copy) expected.insert(PostRecord(copy));
  EXPECT_EQ(saved, expected);
  EXPECT_FALSE(folder.Exists("wnote.$$$"));
}

// Six older posts and a limit of ten: the four oldest go, all of them older posts, and every
// new post stays.
TEST_F(ConcurrentPosts, TheTrimDropsOnlyTheOldestPosts) {
  constexpr int kOlder = 6;
  constexpr int kMaxPosts = 10;
  Configure(kMaxPosts);
  std::string older;
  for (int n = 1; n <= kOlder; ++n) older += DosLines({"Older " + std::to_string(n), "x", "y"});
  folder.Write("wnote.dat", older);
  RunCopiesAtOnce(folder.path().string(), kCopies);

  const std::vector<std::string> records = RecordsOf(folder.Read("wnote.dat"));
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kMaxPosts));
  const int dropped = kOlder + kCopies - kMaxPosts;
  for (int n = dropped + 1; n <= kOlder; ++n) {
    EXPECT_EQ(records[static_cast<std::size_t>(n - dropped - 1)], DosLines({"Older " + std::to_string(n), "x", "y"}));
  }
  const std::multiset<std::string> newer(records.begin() + (kOlder - dropped), records.end());
  std::multiset<std::string> expected;
  for (int copy = 0; copy < kCopies; ++copy) expected.insert(PostRecord(copy));
  EXPECT_EQ(newer, expected);
}

// More new posts than the limit: the wall ends at the limit, each kept post whole and
// distinct.
TEST_F(ConcurrentPosts, AWallAtItsLimitStaysThere) {
  constexpr int kMaxPosts = 3;
  Configure(kMaxPosts);
  RunCopiesAtOnce(folder.path().string(), kCopies);
  const std::vector<std::string> records = RecordsOf(folder.Read("wnote.dat"));
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kMaxPosts));
  std::set<std::string> possible;
  for (int copy = 0; copy < kCopies; ++copy) possible.insert(PostRecord(copy));
  const std::set<std::string> kept(records.begin(), records.end());
  EXPECT_EQ(kept.size(), records.size()) << "a post is there twice";
  for (const std::string& record : records) EXPECT_EQ(possible.count(record), 1u) << record;
}

}  // namespace
