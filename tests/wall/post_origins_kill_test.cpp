// A copy of the door killed outright (SIGKILL) in the middle of a change of the wall, at each
// of the steps that decide what a crash leaves (every flush, rename and folder flush): the wall
// is the old one or the new one, and no post shows a date that is not its own.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/session.h"
#include "pc/dos.h"
#include "posts/post_store.h"
#include "wall/post_dialog.h"
#include "wall/post_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

constexpr int kChildDone = 0;
constexpr int kChildHalted = 3;
// More steps than any change makes: the loop ends once a change runs to its end.
constexpr int kMaxSteps = 64;

// A post of the wall as the test follows it: its author and the date it must show, if any.
struct Expected {
  std::string author;
  std::optional<std::int64_t> reached_utc_s;
};

class PostOriginsKill : public testing_support::DoorTest {
 public:
  PostOriginsKill() {
    fs::create_directory(folder.path() / "IN");
    Fresh(false);
  }
  void Fresh(bool inter_bbs) {
    Start({"wall.cfg", "/L"});
    door->session.Graphics = false;
    door->session.UserName = "JOHN DOE";
    door->session.NodeNumber = 4;
    wall = std::make_unique<wall::Wall>(*door);
    wall->InterBbsMode = inter_bbs;
    wall->config.InboundDir = "IN";
    wall->config.MaxPosts = 2;
  }
  void At(int hour) { host.SetStartTime(host::LocalDateTime{2026, 3, 5, hour, 0, 0}); }
  // Saves a post as the post dialog does, through SavePost.
  void Save(const std::string& author) {
    wall->PostCount = 1;
    wall->PostTable[0] = wall::PostRecord{};
    wall->PostTable[0].Author.Assign(author);
    wall->PostTable[0].Line1 = "same words";
    wall->PostTable[0].Line2 = "as ever";
    wall::SavePost(*wall);
  }
  // A post of the wall before the change: saved here in normal mode, imported in InterBBS mode.
  void Seed(const std::string& author) {
    if (!wall->InterBbsMode) {
      Save(author);
      return;
    }
    Inbound(author + ".WLN", author);
    wall::ImportInboundPackets(*wall);
  }
  // A packet in IN with a post of the same words as the others.
  void Inbound(const std::string& name, const std::string& author) {
    folder.Write("IN/" + name, DosLines({author, "same words", "as ever", "*Origin: Far BBS 9:870/12"}));
  }
  // The wall as it reads now: its authors and the dates it shows.
  std::vector<Expected> Shown(bool inter_bbs) {
    Fresh(inter_bbs);
    std::vector<wall::PostRecord> posts;
    std::vector<std::optional<wall::PostOrigin>> origins;
    wall::PostOriginsReading reading = wall::PostOriginsReading::kRead;
    EXPECT_TRUE(wall::ReadPostsWithOrigins(*pc, wall::RecordLines(inter_bbs), posts, origins, reading));
    std::vector<Expected> shown;
    for (std::size_t n = 0; n < posts.size(); ++n) {
      shown.push_back({posts[n].Author.str(), origins[n].has_value() ? std::optional(origins[n]->reached_utc_s)
                                                                      : std::nullopt});
    }
    return shown;
  }
  // Runs `change` in a child that kills itself after `step` file services; true when it was
  // killed there, false when the change ended first.
  bool KilledAt(int step, bool inter_bbs, const std::function<void()>& change) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      Fresh(inter_bbs);
      int calls = 0;
      pc->dos.SetFileServiceHook([&](const pc::FileServiceCall&) {
        if (++calls == step) raise(SIGKILL);
      });
      _exit(Halts(change) ? kChildHalted : kChildDone);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
      return true;
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kChildDone);
    return false;
  }
  // Every file the wall keeps beside it, to start each try from the same place.
  std::vector<std::pair<std::string, std::string>> Files() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (entry.is_regular_file()) files.emplace_back(entry.path().filename(), folder.Read(entry.path().filename()));
    }
    return files;
  }
  void Restore(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (entry.is_regular_file()) fs::remove(entry.path());
    }
    for (const auto& [name, bytes] : files) folder.Write(name, bytes);
  }

  std::unique_ptr<wall::Wall> wall;
};

std::vector<std::string> Authors(const std::vector<Expected>& posts) {
  std::vector<std::string> names;
  for (const Expected& post : posts) names.push_back(post.author);
  return names;
}

// The shown wall is one of `walls`, each post with its own date or none; returns which.
std::size_t ExpectOneOf(const std::vector<Expected>& shown, const std::vector<std::vector<Expected>>& walls) {
  std::size_t which = 0;
  while (which < walls.size() && Authors(walls[which]) != Authors(shown)) ++which;
  EXPECT_LT(which, walls.size()) << "a wall that no step of the change makes";
  if (which == walls.size()) return which;
  for (std::size_t n = 0; n < shown.size(); ++n) {
    SCOPED_TRACE("post " + std::to_string(n + 1) + " of wall " + std::to_string(which));
    if (shown[n].reached_utc_s.has_value()) {
      EXPECT_EQ(shown[n].reached_utc_s, walls[which][n].reached_utc_s);
    }
  }
  return which;
}

struct KillCase {
  const char* name;
  bool inter_bbs;
  // The change that is killed; the wall before it is A (saved at 10:00) and B (11:00), the
  // change comes at 12:00 and adds a post with A's very words, so that the wall holds two
  // posts alike while the oldest is dropped.
  std::function<void(PostOriginsKill&)> change;
  std::vector<Expected> new_wall;
  // Walls that a step of the change leaves on the way (an import appends, then trims).
  std::vector<std::vector<Expected>> between = {};
};
std::ostream& operator<<(std::ostream& out, const KillCase& c) { return out << c.name; }

constexpr std::int64_t kTen = 1'772'704'800;  // 2026-03-05 10:00 UTC (the fake host's zone is UTC)
constexpr std::int64_t kEleven = kTen + 3600;
constexpr std::int64_t kTwelve = kTen + 7200;

class KilledChange : public PostOriginsKill, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledChange, LeavesTheOldWallOrTheNewOneAndNoWrongDate) {
  const KillCase& c = GetParam();
  Fresh(c.inter_bbs);
  At(10);
  ASSERT_FALSE(Halts([&] { Seed("A"); }));
  At(11);
  ASSERT_FALSE(Halts([&] { Seed("B"); }));
  const std::vector<Expected> old_wall = {{"A", kTen}, {"B", kEleven}};
  ExpectOneOf(Shown(c.inter_bbs), {old_wall});
  ASSERT_EQ(Shown(c.inter_bbs)[0].reached_utc_s, kTen);
  const auto before = Files();
  std::vector<std::vector<Expected>> walls = {old_wall, c.new_wall};
  walls.insert(walls.end(), c.between.begin(), c.between.end());

  int kills = 0;
  for (int step = 1; step <= kMaxSteps; ++step) {
    SCOPED_TRACE("killed after file service " + std::to_string(step));
    Restore(before);
    At(12);
    const bool killed = KilledAt(step, c.inter_bbs, [&] { c.change(*this); });
    const std::vector<Expected> shown = Shown(c.inter_bbs);
    const std::size_t which = ExpectOneOf(shown, walls);
    if (!killed) {
      // the change ran to its end: every post has its date
      ASSERT_EQ(shown.size(), c.new_wall.size());
      for (std::size_t n = 0; n < shown.size(); ++n) EXPECT_EQ(shown[n].reached_utc_s, c.new_wall[n].reached_utc_s);
      break;
    }
    ++kills;
    ASSERT_LT(which, walls.size());
    // the next change finishes what the kill left, and still gives no wrong date
    At(13);
    ASSERT_FALSE(Halts([&] { wall::TrimOldestPost(*wall); }));
    ExpectOneOf(Shown(c.inter_bbs), {std::vector<Expected>(walls[which].begin() + 1, walls[which].end())});
  }
  EXPECT_GE(kills, 4) << "the change took fewer steps than a save makes";
}

INSTANTIATE_TEST_SUITE_P(
    PostOrigins, KilledChange,
    ::testing::Values(
        KillCase{"ASaveThatDropsTheOldest", false, [](PostOriginsKill& test) { test.Save("A"); },
                 {{"B", kEleven}, {"A", kTwelve}}},
        KillCase{"AnImportThatIsTrimmed", true,
                 [](PostOriginsKill& test) {
                   // another packet of the very post A that came before
                   test.Inbound("AGAIN.WLN", "A");
                   wall::ImportInboundPackets(*test.wall);
                 },
                 {{"B", kEleven}, {"A", kTwelve}},
                 {{{"A", kTen}, {"B", kEleven}, {"A", kTwelve}}}}),
    [](const ::testing::TestParamInfo<KillCase>& param) { return std::string(param.param.name); });

}  // namespace
