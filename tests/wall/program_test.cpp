#include "wall/program.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/session.h"

namespace {

using testing_support::SessionTest;

// A door-layer error is shown on the local screen only; the program entry hands it back so
// that a run without a terminal can still tell the sysop what went wrong.
TEST_F(SessionTest, TheDoorsLastMessageIsHandedBackWithTheExitCode) {
  pc::PcSettings run_settings;
  run_settings.arguments = {"missing.cfg"};
  run_settings.working_directory = folder.path().string();
  std::string error;
  std::string notice;
  EXPECT_EQ(wall::RunWallnote(host, run_settings, &error, &notice), 0);
  EXPECT_EQ(notice, "\xFE ERROR: Unable to open file 'missing.cfg'!");
  EXPECT_EQ(error, "");
}

TEST_F(SessionTest, ANormalEndHandsBackNoMessage) {
  folder.Write("wall.cfg", testing_support::DosLines({"GAP", ".", "BBS", "", "0"}));
  host.Type("Ann\r");
  host.Type(" n");
  pc::PcSettings run_settings;
  run_settings.arguments = {"wall.cfg", "/L"};
  run_settings.working_directory = folder.path().string();
  std::string notice = "unchanged";
  EXPECT_EQ(wall::RunWallnote(host, run_settings, nullptr, &notice), 0);
  EXPECT_EQ(notice, "");
}

}  // namespace
