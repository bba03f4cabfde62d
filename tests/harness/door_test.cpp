/*
 * Builds a door run's records on the test's host and lets test code run against them. The
 * constructor sets an environment that asks the terminal nothing and starts a first run; each
 * later Start replaces that run and repoints pc, machine and door, so copies of the old pointers
 * dangle.
 */
#include "harness/door_test.h"

#include <utility>

#include "harness/screen_rows.h"
#include "harness/terminal_settings.h"

namespace testing_support {

DoorTest::DoorTest() {
  settings.environment = NoTerminalQuestions();
  Start();
}

pc::PcSettings DoorTest::RunSettings(const std::vector<std::string>& arguments) const {
  pc::PcSettings run_settings = settings;
  run_settings.arguments = arguments;
  run_settings.working_directory = folder.path().string();
  return run_settings;
}

void DoorTest::Attach(door::DoorRun& run) {
  pc = &run.pc;
  machine = &run.machine;
  door = &run.door;
}

void DoorTest::Start(const std::vector<std::string>& arguments) {
  // The old run is destroyed first; the assignment alone would build the new one on the same host
  // while the old still existed.
  door_run.reset();
  door_run = std::make_unique<door::DoorRun>(host, RunSettings(arguments));
  Attach(*door_run);
}

int DoorTest::RunToEnd(const std::function<void()>& body) { return pc::RunToEnd(*pc, body); }

// Only a ProgramHalt is caught: other exceptions pass through, and halt_code keeps its earlier
// value when body returns.
bool DoorTest::Halts(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc::ProgramHalt& halt) {
    halt_code = halt.exit_code;
    return true;
  }
  return false;
}

std::string DoorTest::ScreenRow(int row) const { return ScreenRowOf(pc->video.bytes.data(), row); }

std::string DoorTest::ScreenText(int first_row, int last_row) const {
  return ScreenTextOf(pc->video.bytes.data(), first_row, last_row);
}

std::uint8_t DoorTest::AttributeAt(int column, int row) const { return pc->video.Attribute(column, row); }

std::uint8_t DoorTest::CharacterAt(int column, int row) const { return pc->video.Character(column, row); }

}  // namespace testing_support
