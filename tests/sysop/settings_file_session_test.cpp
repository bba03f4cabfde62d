// Whole sessions started from one settings file for every node: each node's session reads
// its own drop file from the folder that %N and its [node N] section give, takes its own
// values, and the caller's post reaches the wall the nodes share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "harness/session.h"
#include "host/system/settings_check.h"
#include "sysop/settings_file.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

constexpr std::int64_t kUsPerSecond = 1'000'000;

struct NodeCase {
  int node;
  const char* caller;  // line 10 of the node's DOOR.SYS
};

class SettingsFileSession : public testing_support::SessionTest, public ::testing::WithParamInterface<NodeCase> {
 protected:
  SettingsFileSession() { host.AttachLine(true); }
};

TEST_P(SettingsFileSession, EachNodeReadsItsOwnDropFileFromTheOneFile) {
  const NodeCase& c = GetParam();
  folder.Write("wall.ini",
               "; the door's settings for every node\n;\n;\n;\n"
               "[wallnote]\n"
               "bbs_type = GAP\n"
               "drop_dir = " + (folder.path() / "node%N").string() + "\n"
               "bbs_name = Test BBS\n"
               "handles = no\n"
               "[node 2]\n"
               "max_posts = 1\n");
  for (const NodeCase& node : {NodeCase{1, "JOHN DOE"}, NodeCase{2, "JANE ROE"}}) {
    folder.Write("node" + std::to_string(node.node) + "/DOOR.SYS",
                 JoinLines(WithChanges(DoorSysLines(), {{10, node.caller}}), LineEnds::kCrLf));
  }
  folder.Write("wnote.dat", DosLines({"Ann", "hello", "there"}));
  pc::PcSettings given = settings;
  given.arguments = {(folder.path() / "wall.ini").string(), "--node", std::to_string(c.node)};
  const host::settings::FileRead read = wall::FirstWordRead(given);
  const host::settings::Resolved resolved = wall::ApplySettingsFile(given, read, host::LinuxSettingChecks());
  ASSERT_TRUE(resolved.problems.empty()) << resolved.problems.front();
  settings = given;

  host.line().ArriveAt(2 * kUsPerSecond, " y");
  host.line().ArriveAt(3 * kUsPerSecond, "Hello\r");
  host.line().ArriveAt(4 * kUsPerSecond, "World\r\r");
  ASSERT_EQ(Run(given.arguments), 0) << error_line;
  // node 2 keeps one post, its [node 2] section says; node 1 the default 20
  if (c.node == 1) {
    EXPECT_EQ(folder.Read("wnote.dat"), DosLines({"Ann", "hello", "there", c.caller, "Hello", "World"}));
  } else {
    EXPECT_EQ(folder.Read("wnote.dat"), DosLines({c.caller, "Hello", "World"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Nodes, SettingsFileSession,
                         ::testing::Values(NodeCase{1, "JOHN DOE"}, NodeCase{2, "JANE ROE"}),
                         [](const auto& param_info) { return "node" + std::to_string(param_info.param.node); });

}  // namespace
