// The post file on a multi-line BBS: nodes that run as different users, walls shared through
// symbolic links, a limit on file size, and the files a stopped copy leaves behind.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/session.h"
#include "posts/post_store.h"
#include "wall/post_file.h"
#include "wall/wall_screen.h"

namespace {

namespace fs = std::filesystem;
namespace re = pc::runtime_error;

using testing_support::DosLines;

// Ids of users and a group that do not exist on the machine: the nodes of a BBS.
constexpr uid_t kOwner = 41001;       // the user that made the wall
constexpr uid_t kOtherNode = 41002;   // the user of another line
constexpr gid_t kBbsGroup = 41100;    // the group all nodes share
constexpr int kChildSetupFailed = 250;
constexpr mode_t kSharedWall = 0664;

std::string NumberedRecords(int from, int count) {
  std::string text;
  for (int k = from; k < from + count; ++k) {
    const std::string n = std::to_string(k);
    text += DosLines({"Author " + n, "first " + n, "second " + n});
  }
  return text;
}

class PostFileSafetyTest : public testing_support::DoorTest {
 protected:
  PostFileSafetyTest() { Fresh(); }
  void Fresh() {
    Start({"wall.cfg", "/L"});
    door->session.Graphics = false;
    wall = std::make_unique<wall::Wall>(*door);
  }
  fs::path PathOf(const std::string& name) const { return folder.path() / name; }
  std::string Read(const std::string& name) const { return folder.Read(name); }

  // Runs `body` in a child process as `uid` with `gid` as its only group; returns the exit
  // code: the program's when `body` ended it, else 0.
  int RunAs(uid_t uid, gid_t gid, const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(kChildSetupFailed);
      _exit(Halts(body) ? halt_code : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  static bool Root() { return geteuid() == 0; }
  static void Own(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
  static struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }

  std::unique_ptr<wall::Wall> wall;
};

// ---------------------------------------------------------------- nodes as different users

struct OwnerCase {
  const char* name;
  bool as_other_node;  // the trim runs as another node's user, who may not give files away
};

// After a trim everyone who could write the wall still can: the file keeps its owner, its
// group and its mode, whoever trimmed it.
TEST_F(PostFileSafetyTest, ATrimKeepsTheWallsOwnerGroupAndMode) {
  if (!Root()) GTEST_SKIP() << "needs root to give files to other users";
  for (const OwnerCase& c : {OwnerCase{"Root", false}, OwnerCase{"AnotherNode", true}}) {
    SCOPED_TRACE(c.name);
    folder.Write(wall::kPostFileName, NumberedRecords(1, 3));
    Own(PathOf(wall::kPostFileName), kOwner, kBbsGroup, kSharedWall);
    Own(folder.path(), 0, kBbsGroup, 0775);
    Fresh();
    const int code = c.as_other_node ? RunAs(kOtherNode, kBbsGroup, [&] { wall::TrimOldestPost(*wall); })
                                     : (Halts([&] { wall::TrimOldestPost(*wall); }) ? halt_code : 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Read(wall::kPostFileName), NumberedRecords(2, 2));
    const struct stat st = StatOf(PathOf(wall::kPostFileName));
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(st.st_gid, kBbsGroup);
    EXPECT_EQ(st.st_mode & 07777, kSharedWall);
    EXPECT_FALSE(folder.Exists(wall::kPostTempFileName));
    EXPECT_FALSE(folder.Exists(wall::kPostJournalFileName));
  }
}

// ---------------------------------------------------------------- what a stopped copy leaves

struct LeftoverCase {
  const char* name;
  std::string wall_file;  // wnote.dat as the stopped copy left it
  std::string temp;       // wnote.$$$, if any
  std::string journal;    // wnote.new, if any
  std::string shown;      // the wall the next copy reads
};

// A copy stopped while it wrote wnote.$$$ leaves the old wall; one stopped while it copied a
// journal into wnote.dat leaves the journal, which is the new wall: readers take it, and the
// next change finishes the copy first.
TEST_F(PostFileSafetyTest, AStoppedCopyLeavesTheOldWallOrTheNewOne) {
  const std::string old_wall = NumberedRecords(1, 3);
  const std::string new_wall = NumberedRecords(2, 2);
  const LeftoverCase cases[] = {
      {"HalfATempFile", old_wall, NumberedRecords(2, 1) + "Auth", "", old_wall},
      {"JournalNotCopiedYet", old_wall, "", new_wall, new_wall},
      {"JournalHalfCopied", new_wall.substr(0, 20) + old_wall.substr(20), "", new_wall, new_wall},
      {"JournalCopiedButNotDeleted", new_wall, "", new_wall, new_wall},
  };
  for (const LeftoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(PathOf(wall::kPostTempFileName));
    folder.Write(wall::kPostFileName, c.wall_file);
    if (!c.temp.empty()) folder.Write(wall::kPostTempFileName, c.temp);
    if (!c.journal.empty()) folder.Write(wall::kPostJournalFileName, c.journal);

    Fresh();
    ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
    EXPECT_EQ(static_cast<std::size_t>(wall->PostCount), wall::ParsePostRecords(c.shown, 3).size());
    EXPECT_EQ(wall->PostTable[0].Author.str(), wall::ParsePostRecords(c.shown, 3)[0].Author.str());

    ASSERT_FALSE(Halts([&] { wall::AppendPost(*wall, "Ann", "hi", "there", ""); }));
    EXPECT_EQ(Read(wall::kPostFileName), c.shown + DosLines({"Ann", "hi", "there"}));
    EXPECT_FALSE(folder.Exists(wall::kPostJournalFileName));
    ASSERT_FALSE(Halts([&] { wall::TrimOldestPost(*wall); }));
    EXPECT_FALSE(folder.Exists(wall::kPostTempFileName));
  }
}

// ---------------------------------------------------------------- symbolic links

// A wnote.$$$ that is a link is removed, never followed: what it names stays as it was.
TEST_F(PostFileSafetyTest, ATempFileThatIsALinkIsNotFollowed) {
  folder.Write("victim.txt", "keep me\r\n");
  folder.Write(wall::kPostFileName, NumberedRecords(1, 3));
  fs::create_symlink(PathOf("victim.txt"), PathOf(wall::kPostTempFileName));
  ASSERT_FALSE(Halts([&] { wall::TrimOldestPost(*wall); }));
  EXPECT_EQ(Read("victim.txt"), "keep me\r\n");
  EXPECT_EQ(Read(wall::kPostFileName), NumberedRecords(2, 2));
  EXPECT_FALSE(fs::is_symlink(PathOf(wall::kPostFileName)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(PathOf(wall::kPostTempFileName))));
}

// Nodes that share one wall by linking their wnote.dat to one file keep sharing it: every
// change goes to that file, and the links stay links.
TEST_F(PostFileSafetyTest, NodesLinkedToOneWallKeepSharingIt) {
  folder.Write("shared/wall.dat", NumberedRecords(1, 3));
  fs::create_directories(PathOf("node2"));
  fs::create_symlink("shared/wall.dat", PathOf(wall::kPostFileName));
  fs::create_symlink("../shared/wall.dat", PathOf("node2") / wall::kPostFileName);

  ASSERT_FALSE(Halts([&] { wall::TrimOldestPost(*wall); }));
  {
    // The other node, in its own folder.
    pc::PcSettings node2;
    node2.arguments = {"wall.cfg", "/L"};
    node2.working_directory = PathOf("node2").string();
    pc::Pc pc2(host, node2);
    machine::Machine machine2(pc2);
    door::Door door2(pc2, machine2);
    wall::Wall wall2(door2);
    EXPECT_NO_THROW(wall::AppendPost(wall2, "Ann", "hi", "there", ""));
  }
  const std::string expected = NumberedRecords(2, 2) + DosLines({"Ann", "hi", "there"});
  EXPECT_EQ(Read("shared/wall.dat"), expected);
  EXPECT_EQ(Read("node2/wnote.dat"), expected);
  EXPECT_TRUE(fs::is_symlink(PathOf(wall::kPostFileName)));
  EXPECT_TRUE(fs::is_symlink(PathOf("node2") / wall::kPostFileName));
  for (const char* left : {"wnote.$$$", "shared/wall.$$$", "shared/wall.new"}) EXPECT_FALSE(folder.Exists(left)) << left;
}

// ---------------------------------------------------------------- the disk

// A rewrite is made durable by flushing the folder after the rename: a folder that cannot
// be flushed is reported. The record of where each post came from is flushed the same way
// before the wall is renamed, so the failure comes there and the wall stays as it was.
TEST_F(PostFileSafetyTest, AFolderThatCannotBeFlushedIsReported) {
  if (!Root()) GTEST_SKIP() << "needs root to run a copy as another user";
  folder.Write(wall::kPostFileName, NumberedRecords(1, 3));
  Own(PathOf(wall::kPostFileName), kOtherNode, kBbsGroup, kSharedWall);
  Own(folder.path(), 0, 0, 0333);  // others may make and rename files, but not open the folder
  Fresh();
  const int code = RunAs(kOtherNode, kBbsGroup, [&] { wall::TrimOldestPost(*wall); });
  Own(folder.path(), 0, 0, 0755);
  EXPECT_EQ(code, re::kDiskWriteError);
  EXPECT_EQ(Read(wall::kPostFileName), NumberedRecords(1, 3));
  EXPECT_FALSE(folder.Exists(wall::kPostTempFileName));
}

struct SizeLimitCase {
  const char* name;
  bool trim;
  std::size_t limit_bytes;  // of a wall of `kWallBytes`
};

// With SIGXFSZ ignored, a write past the file-size limit (ulimit -f) fails like a full disk:
// error 101, the wall as it was, no wnote.$$$ left.
TEST_F(PostFileSafetyTest, AFileSizeLimitEndsTheSaveLikeAFullDisk) {
  const std::string before = NumberedRecords(1, 50);
  const SizeLimitCase cases[] = {
      {"AppendPartOfARecord", false, before.size() + 10},
      {"RewriteHalfTheWall", true, before.size() / 2},
  };
  struct rlimit original {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  for (const SizeLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write(wall::kPostFileName, before);
    Fresh();
    struct rlimit limited = original;
    limited.rlim_cur = c.limit_bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool halted = Halts([&] {
      if (c.trim) {
        wall::TrimOldestPost(*wall);
      } else {
        wall::AppendPost(*wall, "Ann", "a line of the new post", "and its second line", "");
      }
    });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    EXPECT_TRUE(halted);
    EXPECT_EQ(halt_code, re::kDiskWriteError);
    EXPECT_EQ(Read(wall::kPostFileName), before);
    EXPECT_FALSE(folder.Exists(wall::kPostTempFileName));
  }
  sigaction(SIGXFSZ, &previous, nullptr);
}

}  // namespace
