// The import's way into the wall: each post appended once and its packet deleted only after
// it, whatever stops the program in between (a full disk, a crash), and however many copies
// of the door import the same folder at once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/paced_host.h"
#include "harness/session.h"
#include "host/fake_host.h"
#include "posts/post_store.h"
#include "sysop/import.h"
#include "wall/post_file.h"

namespace {

namespace fs = std::filesystem;
namespace re = pc::runtime_error;
using testing_support::DosLines;
using testing_support::PacedHost;

std::vector<std::string> Post(const std::string& author) { return {author, "a line", "another", "*Origin: X 1:2/3"}; }

// A packet and a wall record have the same four lines, so this text is the exact content expected
// of the wall once packets from these authors are appended in this order.
std::string Posts(const std::vector<std::string>& authors) {
  std::string text;
  for (const std::string& author : authors) text += DosLines(Post(author));
  return text;
}

class ImportStoreTest : public testing_support::DoorTest {
 protected:
  ImportStoreTest() {
    fs::create_directory(folder.path() / "IN");
    Fresh();
  }
  // Sets up a door and a wall anew over the same folder, as a restarted program would. The files
  // stay, but the settings return to those below, so a test that wants another MaxPosts has to set
  // it afterwards.
  void Fresh() {
    Start({"wall.cfg", "/L", "IBBS"});
    wall = std::make_unique<wall::Wall>(*door);
    wall->InterBbsMode = true;
    wall->config.InboundDir = "IN";
    wall->config.MaxPosts = 100;
  }
  // Packets that arrived one second apart, the first the oldest.
  void Packets(const std::vector<std::string>& authors) {
    const auto now = fs::file_time_type::clock::now();
    for (std::size_t n = 0; n < authors.size(); ++n) {
      const std::string name = "IN/" + authors[n] + ".wln";
      folder.Write(name, DosLines(Post(authors[n])));
      // Set after the write, which leaves the present time on the file. One `now` serves all
      // packets, so two of them are dated exactly 2 and 1 seconds back; quick writes alone could
      // leave equal times and no certain order.
      fs::last_write_time(folder.path() / name, now - std::chrono::seconds(authors.size() - n));
    }
  }
  std::size_t PacketsLeft() const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder.path() / "IN")) count += entry.is_regular_file() ? 1u : 0u;
    return count;
  }
  // Imports; the exit code when that ended the program, else -1.
  int Import() {
    // Reset first, so that the code of an earlier halt is not taken for this run's.
    halt_code = -1;
    Halts([&] { wall::ImportInboundPackets(*wall); });
    return halt_code;
  }
  // Appends the posts of the packets as the import does, deleting `blocker` first: a folder
  // of that name cannot be deleted, so the program ends after the posts are in the file and
  // before any packet is deleted, as a crash there would leave it.
  void StopBetweenAppendAndDelete(const std::vector<std::string>& authors) {
    fs::create_directory(folder.path() / "IN" / "blocker");
    const bool halted = Halts([&] {
      // The callback fills two lists: the posts to append, and the files to delete once those
      // posts are in the wall.
      wall::AppendPostsConsuming(*pc, wall::kInterBbsRecordLines,
                                 [&](std::vector<wall::PostRecord>& posts, std::vector<wall::ConsumedFile>& files) {
                                   const std::string blocker = (folder.path() / "IN" / "blocker").string();
                                   // The blocker has to be first in the list: its failed deletion
                                   // then ends the run before the packets listed behind it are
                                   // reached.
                                   files.push_back(wall::ConsumedFile{blocker, blocker});
                                   for (const std::string& author : authors) {
                                     const std::vector<std::string> lines = Post(author);
                                     wall::PostRecord post;
                                     post.Author.Assign(lines[0]);
                                     post.Line1.Assign(lines[1]);
                                     post.Line2.Assign(lines[2]);
                                     post.Origin.Assign(lines[3]);
                                     posts.push_back(post);
                                     const std::string path = (folder.path() / "IN" / (author + ".wln")).string();
                                     files.push_back(wall::ConsumedFile{"IN\\" + author + ".wln", path});
                                   }
                                 });
    });
    ASSERT_TRUE(halted);
    // This code shows that the run ended at the deletion and not earlier, at a failed write.
    ASSERT_EQ(halt_code, re::kAccessDenied);
    fs::remove(folder.path() / "IN" / "blocker");
    Fresh();
  }

  // The member shares its name with the namespace. Names such as wall::Wall still work inside the
  // class, because the lookup of a name before :: passes over variables.
  std::unique_ptr<wall::Wall> wall;
};

TEST_F(ImportStoreTest, PostsGoInOnceAndTheirPacketsAreGone) {
  folder.Write(wall::kPostFileName, Posts({"Old"}));
  Packets({"Ann", "Bob"});
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(folder.Read(wall::kPostFileName), Posts({"Old", "Ann", "Bob"}));
  EXPECT_EQ(PacketsLeft(), 0u);
  EXPECT_FALSE(folder.Exists(wall::kPostImportFileName));
}

// With SIGXFSZ ignored, a write past the file-size limit fails as on a full disk.
TEST_F(ImportStoreTest, AFullDiskKeepsThePacketsAndTheWall) {
  const std::string before = Posts({"A", "B", "C", "D", "E"});
  folder.Write(wall::kPostFileName, before);
  Packets({"Ann", "Bob", "Cy"});
  struct rlimit original {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit limited = original;
  // The room of ten bytes past the wall is less than Ann's record needs, so the append cannot be
  // completed. Only the soft limit is lowered, since a process may raise that again without
  // privileges.
  limited.rlim_cur = before.size() + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int code = Import();
  // The limit and the ignored signal hold for the whole process, so both are put back before the
  // checks, which may write output of their own. The result waits in `code` meanwhile.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(code, re::kDiskWriteError);
  EXPECT_EQ(folder.Read(wall::kPostFileName), before);
  EXPECT_EQ(PacketsLeft(), 3u);
  Fresh();
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(folder.Read(wall::kPostFileName), before + Posts({"Ann", "Bob", "Cy"}));
  EXPECT_EQ(PacketsLeft(), 0u);
}

TEST_F(ImportStoreTest, AStopBetweenAppendAndDeleteIsFinishedWithoutAPostTwice) {
  folder.Write(wall::kPostFileName, Posts({"Old"}));
  Packets({"Ann", "Bob"});
  StopBetweenAppendAndDelete({"Ann", "Bob"});
  // These three checks make sure that the stop left the state to be tested: posts in the wall,
  // packets still there and the journal in place.
  ASSERT_EQ(folder.Read(wall::kPostFileName), Posts({"Old", "Ann", "Bob"}));
  ASSERT_EQ(PacketsLeft(), 2u);
  ASSERT_TRUE(folder.Exists(wall::kPostImportFileName));
  // A packet that were read again would bring this in.
  folder.Write("IN/Ann.wln", DosLines({"Ann again"}));
  // The posts are already whole in the wall, so this run only has to delete the packets, without
  // reading them.
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(folder.Read(wall::kPostFileName), Posts({"Old", "Ann", "Bob"}));
  EXPECT_EQ(PacketsLeft(), 0u);
  EXPECT_FALSE(folder.Exists(wall::kPostImportFileName));
}

TEST_F(ImportStoreTest, AStopInTheMiddleOfTheAppendIsCutBackAndImportedOnce) {
  const std::string before = Posts({"Old"});
  folder.Write(wall::kPostFileName, before);
  Packets({"Ann", "Bob"});
  StopBetweenAppendAndDelete({"Ann", "Bob"});
  // The records of Old, Ann and Bob have 40 bytes each, so the wall shrinks from 120 bytes to 70.
  // The next run has to drop the 30 stray bytes and then take both posts from their packets, which
  // are still there.
  fs::resize_file(folder.path() / wall::kPostFileName, before.size() + 30);  // part of Ann's record
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(folder.Read(wall::kPostFileName), Posts({"Old", "Ann", "Bob"}));
  EXPECT_EQ(PacketsLeft(), 0u);
}

TEST_F(ImportStoreTest, AnyChangeOfTheWallFinishesAStoppedImport) {
  folder.Write(wall::kPostFileName, Posts({"Old"}));
  Packets({"Ann"});
  StopBetweenAppendAndDelete({"Ann"});
  // The stopped import is finished before the new post goes in, which is why Ann stands ahead of
  // Sysop. Her packet is deleted too, although this call is no import.
  ASSERT_FALSE(Halts([&] { wall::AppendPost(*wall, "Sysop", "x", "y", "*Origin: here"); }));
  EXPECT_EQ(folder.Read(wall::kPostFileName), Posts({"Old", "Ann"}) + DosLines({"Sysop", "x", "y", "*Origin: here"}));
  EXPECT_EQ(PacketsLeft(), 0u);
  EXPECT_FALSE(folder.Exists(wall::kPostImportFileName));
}

TEST_F(ImportStoreTest, AJournalCutShortWasNeverActedOn) {
  folder.Write(wall::kPostFileName, Posts({"Old"}));
  Packets({"Ann"});
  wall::ImportJournal journal;
  journal.keep_bytes = 10;
  journal.files = {(folder.path() / "IN" / "Ann.wln").string()};
  const std::string text = wall::FormatImportJournal(journal);
  // Obeying this journal would cut the wall to 10 bytes, in the middle of Old's record. Without
  // its last three characters it does not count as a journal, so the wall stays whole and Ann is
  // imported as usual.
  folder.Write(wall::kPostImportFileName, text.substr(0, text.size() - 3));
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(folder.Read(wall::kPostFileName), Posts({"Old", "Ann"}));
  EXPECT_FALSE(folder.Exists(wall::kPostImportFileName));
}

TEST_F(ImportStoreTest, ThePostsOfAnImportKeepTheirOrderPastTheMaximum) {
  // One old post and three new ones make four, so the two oldest, Old and Ann, have to go.
  wall->config.MaxPosts = 2;
  folder.Write(wall::kPostFileName, Posts({"Old"}));
  Packets({"Ann", "Bob", "Cy"});
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(folder.Read(wall::kPostFileName), Posts({"Bob", "Cy"}));
}

TEST_F(ImportStoreTest, AMaximumOfZeroKeepsNothing) {
  // Zero is a real limit and does not mean "no limit": the packet is used up although its post is
  // not kept.
  wall->config.MaxPosts = 0;
  Packets({"Ann"});
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(folder.Read(wall::kPostFileName), "");
  EXPECT_EQ(PacketsLeft(), 0u);
}

// ---------------------------------------------------------------- the journal's text

TEST(ImportJournal, ReadsBackWhatWasWritten) {
  wall::ImportJournal journal;
  journal.keep_bytes = 1234;
  journal.addition_bytes = 56;
  // The largest number that 64 bits hold has to survive the way through text. One more is refused,
  // as the PastSixtyFourBits case below shows.
  journal.addition_hash = 18446744073709551615ULL;
  journal.file_bytes_before = 1300;
  journal.files = {"/srv/bbs/in/140709.WLN", "/srv/bbs/in/140709.WLN.1"};
  const std::optional<wall::ImportJournal> read = wall::ParseImportJournal(wall::FormatImportJournal(journal));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->keep_bytes, 1234u);
  EXPECT_EQ(read->addition_bytes, 56u);
  EXPECT_EQ(read->addition_hash, 18446744073709551615ULL);
  EXPECT_EQ(read->file_bytes_before, 1300u);
  EXPECT_EQ(read->files, journal.files);
}

struct JournalCase {
  const char* name;
  std::string text;
};
// GoogleTest prints a failing parameter with this operator, so a failure shows the case's name
// instead of text full of line ends.
std::ostream& operator<<(std::ostream& out, const JournalCase& c) { return out << c.name; }

class BrokenImportJournal : public ::testing::TestWithParam<JournalCase> {};

TEST_P(BrokenImportJournal, IsNoJournal) { EXPECT_FALSE(wall::ParseImportJournal(GetParam().text).has_value()); }

// The texts break different rules. NumberTooLong has 21 digits, where 64 bits need at most 20;
// PastSixtyFourBits has 20 digits but is one too large. The names become part of the test names,
// so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Journals, BrokenImportJournal,
    ::testing::Values(JournalCase{"Empty", ""}, JournalCase{"WithoutItsEnd", "Wallnote import\r\n1\r\n2\r\n3\r\n4\r\n"},
                      JournalCase{"LastLineCut", "Wallnote import\r\n1\r\n2\r\n3\r\n4\r\nen"},
                      JournalCase{"OtherTag", "Other\r\n1\r\n2\r\n3\r\n4\r\nend\r\n"},
                      JournalCase{"NotANumber", "Wallnote import\r\n1\r\nx\r\n3\r\n4\r\nend\r\n"},
                      JournalCase{"NumberTooLong", "Wallnote import\r\n123456789012345678901\r\n2\r\n3\r\n4\r\nend\r\n"},
                      JournalCase{"PastSixtyFourBits", "Wallnote import\r\n1\r\n2\r\n18446744073709551616\r\n4\r\nend\r\n"},
                      JournalCase{"AdditionPastAnyWall", "Wallnote import\r\n1\r\n99999999999\r\n3\r\n4\r\nend\r\n"}),
    [](const ::testing::TestParamInfo<JournalCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- copies at once

// Two copies of the import command on the same inbound folder, started together: every post
// is in the wall once, in the order its packet arrived, and every packet is gone.
TEST_F(ImportStoreTest, TwoCopiesImportingAtOnceTakeEachPacketOnce) {
  constexpr int kCopies = 2;
  constexpr int kPackets = 2500;  // three batches each
  // RunImport takes its settings from the folder, not from the fixture's wall, so the
  // configuration and the node list have to be there as files. The 100 is the most posts that the
  // wall keeps.
  folder.Write("wall.cfg", DosLines({"GAP", ".", "BBS", "x", "0", "IN", "OUT", "NET", "0", "1", "2", "3", "4", "100", "N"}));
  folder.Write("NODE.DAT", DosLines({"9:870/1"}));
  std::vector<std::string> authors;
  // Starting at 10000 keeps the names equally long, P10000 to P12499, so their order by name is
  // also their order of arrival.
  for (int n = 0; n < kPackets; ++n) authors.push_back("P" + std::to_string(10000 + n));
  Packets(authors);
  // The pipe is the starting gate: each child waits in read until the parent, with all children
  // forked, writes one byte for each.
  int go[2] = {-1, -1};
  ASSERT_EQ(pipe(go), 0);
  // Text still in the buffers would be copied into each child by fork and could be printed more
  // than once.
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int copy = 0; copy < kCopies; ++copy) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // With its own copy of the writing end open, a child would never see the end of the pipe.
      // Closed, a parent that stops early makes read return 0, and the child leaves with code 2.
      close(go[1]);
      char byte = 0;
      if (read(go[0], &byte, 1) != 1) _exit(2);
      int code = 2;
      try {
        PacedHost copy_host;
        copy_host.SetHasTerminal(false);
        pc::PcSettings run_settings;
        run_settings.arguments = {"wall.cfg"};
        run_settings.working_directory = folder.path().string();
        code = wall::RunImport(copy_host, std::move(run_settings));
      } catch (...) {
        code = 3;
      }
      // _exit skips destructors and exit handlers, so a child neither tears down the fixture that
      // the parent still uses nor runs on into the rest of the tests. An exception ends here as
      // code 3 for the same reason.
      _exit(code);
    }
    children.push_back(pid);
  }
  close(go[0]);
  const std::string release(kCopies, '\1');
  EXPECT_EQ(write(go[1], release.data(), release.size()), static_cast<ssize_t>(release.size()));
  close(go[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // These are P12400 to P12499. A packet taken twice or out of turn among them would change the
  // text.
  EXPECT_EQ(folder.Read(wall::kPostFileName), Posts(std::vector<std::string>(authors.end() - 100, authors.end())))
      << "the wall holds the newest 100, each once and in order";
  EXPECT_EQ(PacketsLeft(), 0u);
}

}  // namespace
