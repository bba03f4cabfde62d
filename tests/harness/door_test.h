// Door-layer tests: the door layer alone on the fake host (virtual clock, scripted keys,
// scripted caller line), in a fresh temporary folder of real files that is the current
// directory. The run's records are built as the program builds them (door::DoorRun), and a
// piece of code runs through the program's one end path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_run.h"
#include "harness/temp_folder.h"
#include "host/fake_host.h"
#include "machine/machine.h"
#include "pc/pc.h"

namespace testing_support {

class DoorTest : public ::testing::Test {
 protected:
  DoorTest();
  // Makes fresh records for a run with this command line (the folder is the current directory).
  void Start(const std::vector<std::string>& arguments = {});
  // Runs `body` as the program would: an end inside it unwinds here, then the end-of-program
  // procedures run once. Returns the exit code (0 when `body` returned normally).
  int RunToEnd(const std::function<void()>& body);
  // Runs `body`; returns true when it ended the program (the exit code is then in halt_code).
  // Nothing else happens: the end-of-program procedures do not run.
  bool Halts(const std::function<void()>& body);

  std::string ScreenRow(int row) const;  // of the live video memory, 1-25
  std::string ScreenText(int first_row = 1, int last_row = 25) const;
  std::uint8_t AttributeAt(int column, int row) const;
  std::uint8_t CharacterAt(int column, int row) const;

  // The settings of a run with these arguments in the test's folder.
  pc::PcSettings RunSettings(const std::vector<std::string>& arguments) const;
  // Points pc, machine and door at the records of `run`.
  void Attach(door::DoorRun& run);

  TempFolder folder;
  host::FakeHost host;
  // adjusted by a test before Start; arguments and folder are set by Start. Its environment
  // starts as NoTerminalQuestions().
  pc::PcSettings settings;
  std::unique_ptr<door::DoorRun> door_run;
  // The current run's records (owned by the run).
  pc::Pc* pc = nullptr;
  machine::Machine* machine = nullptr;
  door::Door* door = nullptr;
  int halt_code = -1;
};

}  // namespace testing_support
