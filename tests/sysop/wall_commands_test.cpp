// The sysop's commands on the wall, run as the program runs them (wall::RunWallCommand) on
// real files: --list, --remove with its refusals, and the wall's mode checked before either
// reads or changes anything.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/paced_host.h"
#include "harness/session.h"
#include "sysop/wall_command_test.h"

namespace {

using testing_support::DosLines;

// Runs the list, remove and export commands on real post files and checks the exit code, output,
// notice, log and the bytes left on disk. A typical test writes a wall, calls the fixture's
// Command and reads the file back, so a refusal has to leave it unchanged. A record is three
// lines, or four with its origin line when the word IBBS is given. The concurrency test forks
// instead: the child removes a post while the parent holds the file lock and appends.
const std::string kPostFile = "wnote.dat";

std::string Config() {
  return DosLines({"GAP", "DROP", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11", "14", "15", "20", "N"});
}

// Writes the configuration before each test body runs; a test that needs it absent has to delete
// it first.
class WallCommand : public wall_command_test::WallCommandTest {
 protected:
  WallCommand() {
    folder.Write("wall.cfg", Config());
  }
};

const std::string kThreePosts = DosLines({"Amber", "one", "two", "Mike", "three", "four", "Owl", "five", "six"});
// Two records of four lines, the origin line closing each; read in threes, the eight lines would
// leave two over.
const std::string kInterBbsPosts =
    DosLines({"Amber", "one", "two", "*Origin: Far BBS 9:870/2", "Mike", "three", "four", "*Origin: Test BBS 9:870/1"});

TEST_F(WallCommand, ListShowsEachPostNumberedOldestFirst) {
  struct Case {
    const char* name;
    std::string wall;
    std::vector<std::string> words;
    std::string locale;
    std::string expected;
  };
  // Stored bytes that are control codes or lie above ASCII. In UTF-8 the CP437 byte 82 becomes é
  // and ESC becomes a left arrow; in the C locale 82 passes through and ESC becomes a question
  // mark. Either way the stored ESC [2J is shown as text and does not clear the sysop's screen.
  const std::string glyphs = DosLines({"Ren\x82", "\x1b[2J caf\x82", "\xCD\xCD", "Bo\x7f", "x\x07", "y"});
  const Case cases[] = {
      {"three lines a post", kThreePosts, {"--list"}, "C",
       "1 From: Amber\n  one\n  two\n2 From: Mike\n  three\n  four\n3 From: Owl\n  five\n  six\n"},
      {"InterBBS shows the origin", kInterBbsPosts, {"--list", "ibbs"}, "C",
       "1 From: Amber\n  one\n  two\n  *Origin: Far BBS 9:870/2\n2 From: Mike\n  three\n  four\n"
       "  *Origin: Test BBS 9:870/1\n"},
      {"UTF-8 locale: glyphs", glyphs, {"--list"}, "en_GB.UTF-8",
       "1 From: Ren\u00e9\n  \u2190[2J caf\u00e9\n  \u2550\u2550\n2 From: Bo\u2302\n  x\u2022\n  y\n"},
      {"other locale: bytes as stored, control bytes as ?", glyphs, {"--list"}, "C",
       "1 From: Ren\x82\n  ?[2J caf\x82\n  \xCD\xCD\n2 From: Bo?\n  x?\n  y\n"},
      {"an empty wall lists nothing", "", {"--list"}, "C", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write(kPostFile, c.wall);
    settings.environment["LANG"] = c.locale;
    output.clear();
    EXPECT_EQ(Command(c.words), 0) << notice;
    EXPECT_EQ(output, c.expected);
  }
}

TEST_F(WallCommand, ListInAFolderWithNoWallSaysSoWithThePathItLookedFor) {
  EXPECT_EQ(Command({"--list"}), 1);
  EXPECT_NE(notice.find("there is no wall here: " + (folder.path() / kPostFile).string() + " does not exist"),
            std::string::npos)
      << notice;
  EXPECT_EQ(output, "");
  // Listing must not create the post file as a side effect of looking for it.
  EXPECT_FALSE(folder.Exists(kPostFile));
}

TEST_F(WallCommand, RemoveRefusesANumberNotOnTheWallBeforeAnythingChanges) {
  struct Case {
    const char* name;
    std::vector<std::string> numbers;
    std::string reason;
  };
  // In the row with 2 and 101, post 2 exists and 101 does not, so an unchanged file shows that the
  // numbers are all checked before a removal starts.
  const Case cases[] = {
      {"zero", {"0"}, "there is no post 0"},
      {"negative", {"-1"}, "\"-1\" is not a post number"},
      {"beyond the wall", {"2", "101"}, "there is no post 101: the wall has 3 posts"},
      {"a word", {"first"}, "\"first\" is not a post number"},
      {"a number twice", {"1", "1"}, "post 1 is named twice"},
      {"no number", {}, "--remove needs the numbers"},
  };
  const std::string log = (folder.path() / "wallnote.log").string();
  settings.environment["WALLNOTE_LOG"] = log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write(kPostFile, kThreePosts);
    std::vector<std::string> words = {"--remove"};
    words.insert(words.end(), c.numbers.begin(), c.numbers.end());
    EXPECT_EQ(Command(words), 1);
    EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
    EXPECT_EQ(folder.Read(kPostFile), kThreePosts);
  }
  // The cases share one log, so this single search after the loop covers them together: a refused
  // removal must not be logged as done.
  EXPECT_EQ(folder.Read("wallnote.log").find("post removed"), std::string::npos);
}

TEST_F(WallCommand, RemoveKeepsEveryOtherRecordByteForByteAndLogsTheAuthors) {
  struct Case {
    const char* name;
    std::string wall;
    std::vector<std::string> words;
    std::string expected;
  };
  const std::string long_line(120, 'L');  // longer than a field: kept whole, not cut to 80
  // Expected files are exact bytes. In the Ctrl-Z row only B's three lines go, while C keeps its
  // LF line ends and the tail from 1A on stays. In the row with a leading LF, removing A makes B
  // the first record, and the LF before its name is dropped.
  const Case cases[] = {
      {"the middle one", kThreePosts, {"--remove", "2"}, DosLines({"Amber", "one", "two", "Owl", "five", "six"})},
      {"the first and the last", kThreePosts, {"--remove", "3", "1"}, DosLines({"Mike", "three", "four"})},
      {"all of them", kThreePosts, {"--remove", "1", "2", "3"}, ""},
      {"a long line, LF line ends and the bytes after a Ctrl-Z kept",
       DosLines({"A", long_line, "x"}) + "B\nb1\nb2\n" + "C\n" + long_line + "\nc2\n\x1A junk",
       {"--remove", "2"},
       DosLines({"A", long_line, "x"}) + "C\n" + long_line + "\nc2\n\x1A junk"},
      {"an LF that a caller's line input left loses it at the start of the file",
       DosLines({"A", "a1", "a2", "\nB", "b1", "b2"}), {"--remove", "1"}, DosLines({"B", "b1", "b2"})},
      {"InterBBS records", kInterBbsPosts, {"--remove", "1", "IBBS"},
       DosLines({"Mike", "three", "four", "*Origin: Test BBS 9:870/1"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write(kPostFile, c.wall);
    EXPECT_EQ(Command(c.words), 0) << notice << error_line;
    EXPECT_EQ(folder.Read(kPostFile), c.expected);
  }

  folder.Write(kPostFile, kThreePosts);
  settings.environment["WALLNOTE_LOG"] = (folder.path() / "wallnote.log").string();
  ASSERT_EQ(Command({"--remove", "3", "1"}), 0);
  // Numbers refer to the wall as it was before the command, so 3 still means Owl although post 1
  // goes too. The report follows wall order, not the order 3, 1 of the words.
  EXPECT_EQ(output, "removed 1 From: Amber\nremoved 3 From: Owl\n");
  const std::string log = folder.Read("wallnote.log");
  EXPECT_NE(log.find("post removed number=1 author=\"Amber\""), std::string::npos) << log;
  EXPECT_NE(log.find("post removed number=3 author=\"Owl\""), std::string::npos) << log;
}

TEST_F(WallCommand, AWallWhoseRecordsDoNotFitTheModeIsRefusedAndNeverRewritten) {
  struct Case {
    const char* name;
    std::string wall;
    std::vector<std::string> words;
  };
  // A line count alone can't decide the fit. Eight InterBBS lines don't divide by three, nor nine
  // normal lines by four, but the last row has six lines, two full records, and is refused because
  // its second author would be an origin line.
  const Case cases[] = {
      {"InterBBS wall listed without IBBS", kInterBbsPosts, {"--list"}},
      {"InterBBS wall, a removal without IBBS", kInterBbsPosts, {"--remove", "1"}},
      {"InterBBS wall exported without IBBS", kInterBbsPosts, {"--export", "json"}},
      {"normal wall listed with IBBS", kThreePosts, {"--list", "IBBS"}},
      {"normal wall, a removal with IBBS", kThreePosts, {"--remove", "1", "IBBS"}},
      {"a FidoNet origin line where an author belongs",
       DosLines({"A", "a1", "a2", " * Origin: Far (9:870/2)", "b1", "b2"}), {"--remove", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write(kPostFile, c.wall);
    output.clear();
    EXPECT_EQ(Command(c.words), 1);
    EXPECT_NE(notice.find("wnote.dat does not fit"), std::string::npos) << notice;
    EXPECT_EQ(output, "");
    EXPECT_EQ(folder.Read(kPostFile), c.wall);
  }
}

TEST_F(WallCommand, WithoutAConfigurationFileNothingIsReadOrChanged) {
  // Undoes the constructor's write, so the command finds a wall but no configuration.
  std::filesystem::remove(folder.path() / "wall.cfg");
  folder.Write(kPostFile, kThreePosts);
  EXPECT_EQ(Command({"--remove", "1"}), 1);
  EXPECT_EQ(notice, "The SysOp has a blank configuration file!");
  EXPECT_EQ(folder.Read(kPostFile), kThreePosts);
}

// A host that says when the command first waits (for the lock another process holds).
class SignallingHost : public testing_support::PacedHost {
 public:
  // Takes over the pipe's write end: Signal closes it after the first wait.
  explicit SignallingHost(int fd) : fd_(fd) {}
  // Both kinds of wait are overridden, so the signal goes out whichever one the command uses for
  // the lock.
  void WaitForInput(std::int64_t deadline_monotonic_us) override {
    Signal();
    PacedHost::WaitForInput(deadline_monotonic_us);
  }
  void WaitForInputOrReadable(std::int64_t deadline_monotonic_us, int wake_fd) override {
    Signal();
    PacedHost::WaitForInputOrReadable(deadline_monotonic_us, wake_fd);
  }

 private:
  // Tells the parent, at the first wait, that the copy waits.
  void Signal() {
    // Later waits find -1 and send nothing, so the parent gets one byte at most.
    if (fd_ < 0) return;
    const char byte = 1;
    // A failed write needs no handling: the close that follows ends the parent's read with 0,
    // which fails its assertion.
    if (write(fd_, &byte, 1) != 1) {
    }
    close(fd_);
    fd_ = -1;
  }
  int fd_;
};

TEST_F(WallCommand, ARemovalWaitsForASaveThatHoldsTheLockAndLosesNothing) {
  folder.Write(kPostFile, kThreePosts);
  const std::string path = (folder.path() / kPostFile).string();
  // This process is the session that saves: it holds the lock while it appends.
  const int wall_fd = open(path.c_str(), O_RDWR | O_APPEND);
  ASSERT_GE(wall_fd, 0);
  // The lock belongs to this open file description, so the child's removal, opening the file for
  // itself, has to compete for it even though it was forked from the holder.
  ASSERT_EQ(flock(wall_fd, LOCK_EX), 0);
  int waiting[2];
  ASSERT_EQ(pipe(waiting), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(waiting[0]);
    close(wall_fd);
    // Stays 3 if an exception is caught below, which the parent can tell from success, 0, and from
    // a refusal, 1.
    int code = 3;
    try {
      SignallingHost copy_host(waiting[1]);
      copy_host.SetHasTerminal(false);
      pc::PcSettings run_settings;
      run_settings.arguments = {"wall.cfg", "--remove", "1"};
      run_settings.working_directory = folder.path().string();
      code = wall::RunWallCommand(copy_host, std::move(run_settings), nullptr);
    } catch (...) {
    }
    // Leaves without returning into the test framework or running the destructors of the fixture
    // copied by fork, which belong to the parent's run.
    _exit(code);
  }
  // With the parent's own write end open, the read below would never see end of file if the child
  // ended without signalling.
  close(waiting[1]);
  char byte = 0;
  ASSERT_EQ(read(waiting[0], &byte, 1), 1) << "the removal never waited for the lock";
  close(waiting[0]);
  const std::string post = DosLines({"Saver", "new", "post"});
  // Appended only once the child is known to be waiting. A removal that had read the wall before
  // getting the lock, and rewrote it from that reading, would lose this post.
  ASSERT_EQ(write(wall_fd, post.data(), post.size()), static_cast<ssize_t>(post.size()));
  ASSERT_EQ(flock(wall_fd, LOCK_UN), 0);
  close(wall_fd);
  int status = 0;
  // The file is read only after the child has exited, when its rewrite is complete.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Amber's record is gone and the post saved during the wait follows the two older ones.
  EXPECT_EQ(folder.Read(kPostFile),
            DosLines({"Mike", "three", "four", "Owl", "five", "six", "Saver", "new", "post"}));
}

}  // namespace
