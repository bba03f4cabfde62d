// Wall-application tests. SessionTest runs the whole program in-process, as the program
// entry does (wall::RunWallnote), on the fake host in a fresh temporary folder; after Run()
// the screen, the caller's bytes, the files and the exit code are there to be looked at.
// WallTest gives the application's records on a door-layer run, built as the program builds
// them (wall::WallRun), for tests of one application routine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "harness/door_test.h"
#include "harness/temp_folder.h"
#include "host/fake_host.h"
#include "pc/pc.h"
#include "wall/wall.h"
#include "wall/wall_run.h"

namespace testing_support {

class SessionTest : public ::testing::Test {
 protected:
  SessionTest();

  // Runs the whole program with this command line (the words after the program name).
  int Run(const std::vector<std::string>& arguments);

  // A screen row (1-25) of the last screen the program showed, as code page 437 bytes.
  std::string ScreenRow(int row) const;
  // The rows joined with "\n", trailing blanks of each row removed.
  std::string ScreenText(int first_row = 1, int last_row = 25) const;
  std::uint8_t AttributeAt(int column, int row) const;
  std::uint8_t CharacterAt(int column, int row) const;
  // The session window's rows (1-23, above the status line), trailing blanks removed, up to
  // the last row with text on it.
  std::vector<std::string> Rows() const;
  // The last rows of the session window, as many as `expected` has.
  void ExpectScreenEndsWith(const std::vector<std::string>& expected) const;
  bool ScreenHas(const std::string& text) const { return ScreenText().find(text) != std::string::npos; }

  TempFolder folder;
  host::FakeHost host;
  // adjusted by a test before Run; arguments and folder are set by Run. Its environment starts
  // as NoTerminalQuestions().
  pc::PcSettings settings;
  std::string error_line;
};

// A DoorTest whose run carries the wall application too: `wall` is the run's application
// record, fresh with every Start.
class WallTest : public DoorTest {
 protected:
  WallTest();
  // Makes a fresh whole run's records with this command line.
  void Start(const std::vector<std::string>& arguments = {});

  std::unique_ptr<wall::WallRun> wall_run;
  wall::Wall* wall = nullptr;
};

}  // namespace testing_support
