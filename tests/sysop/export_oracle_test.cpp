// The wall exported as an ANSI-BBS bulletin (--export ans), played on a terminal (libvterm
// set to code page 437), gives the door's own wall screen cell for cell: the same frames,
// labels, text and colours that ShowWall draws on the local screen for the same wall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/output.h"
#include "harness/session.h"
#include "harness/vterm_screen.h"
#include "sysop/export/wall_export.h"
#include "wall/post_file.h"
#include "wall/wall_screen.h"

namespace {

using testing_support::CallerCharset;
using testing_support::DosLines;
using testing_support::VtermScreen;

constexpr int kScreenRows = 25;
constexpr int kLastSessionRow = 23;

class AnsExport : public testing_support::WallTest {};

TEST_F(AnsExport, PlayedOnATerminalItIsTheDoorsWallScreen) {
  struct Case {
    const char* name;
    bool inter_bbs;
    std::vector<std::string> lines;
  };
  const std::string author64(64, 'A');
  const Case cases[] = {
      {"three posts", false,
       {"Amber Moon", "First time here \x82t\x82", "Bye \xB0\xB1\xB2", "", "no author", "", author64, "x", "y"}},
      {"InterBBS posts with origins", true,
       {"Mike", "one", "two", "*Origin: Far BBS 9:870/2", "Owl", "three", "four", "*Origin: Test BBS 9:870/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    wall->InterBbsMode = c.inter_bbs;
    wall->config.BoxColor = 9;
    wall->config.FromLabelColor = 11;
    wall->config.AuthorColor = 14;
    wall->config.MessageColor = 7;
    folder.Write(wall::kPostFileName, DosLines(c.lines));

    wall::ExportedWall exported;
    std::string failure;
    ASSERT_TRUE(wall::GatherWall(*wall, exported, failure)) << failure;
    const std::string ans = wall::FormatWall(exported, wall::ExportFormat::kAns);

    door::DoorClearScreen(*door);
    wall::ShowWall(*wall);
    VtermScreen terminal(kScreenRows, 80, CallerCharset::kCp437);
    terminal.Feed(ans);
    EXPECT_EQ(testing_support::ScreenDifferences(terminal, pc->video.bytes.data(), 1, kLastSessionRow), "");
    EXPECT_NE(ScreenText().find(c.lines[1]), std::string::npos) << "the wall was drawn";
  }
}

}  // namespace
