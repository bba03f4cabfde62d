// A fixture for the sysop's commands on the wall (--list, --remove, --export), run as the
// program runs them, wall::RunWallCommand, on real files in a folder of the test's own, with
// no terminal. Each test writes its configuration as wall.cfg.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness/session.h"
#include "sysop/wall_command.h"

namespace wall_command_test {

class WallCommandTest : public ::testing::Test {
 protected:
  WallCommandTest() { host.SetHasTerminal(false); }

  // Runs `wallnote wall.cfg WORDS...`; its standard output is kept in `output`.
  int Command(const std::vector<std::string>& words) {
    pc::PcSettings run_settings = settings;
    run_settings.arguments = {"wall.cfg"};
    run_settings.arguments.insert(run_settings.arguments.end(), words.begin(), words.end());
    run_settings.working_directory = folder.path().string();
    output.clear();
    return wall::RunWallCommand(host, std::move(run_settings), &output, &error_line, &notice);
  }

  testing_support::TempFolder folder;
  host::FakeHost host;
  pc::PcSettings settings;
  std::string output;
  std::string error_line;
  std::string notice;
};

}  // namespace wall_command_test
