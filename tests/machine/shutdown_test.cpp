#include "machine/shutdown.h"

#include <gtest/gtest.h>

#include "host/fake_host.h"
#include "machine/machine.h"
#include "pc/pc.h"

namespace {

class ShutdownTest : public ::testing::Test {
 protected:
  ShutdownTest() : pc(host, pc::PcSettings{}), machine(pc) {}

  // Fills the whole screen with one character in one attribute.
  void FillScreen(std::uint8_t character, std::uint8_t attribute) {
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) pc.video.Put(column, row, character, attribute);
  }

  host::FakeHost host;
  pc::Pc pc;
  machine::Machine machine;
};

TEST_F(ShutdownTest, ClearsTheStatusRowsAndLeavesTheCursorAtRow24) {
  FillScreen('#', 0x1E);
  pc.console.Window(1, 1, 80, 23);
  pc.console.GotoXY(10, 5);
  pc.console.SetTextAttr(0x4F);
  machine::RegisterDoorShutdown(machine, [] {});
  pc.runtime.RunExitProcedures();

  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      const bool status_row = row >= 24;
      EXPECT_EQ(pc.video.Character(column, row), status_row ? ' ' : '#');
      EXPECT_EQ(pc.video.Attribute(column, row), status_row ? 0x07 : 0x1E);
    }
  }
  EXPECT_EQ(pc.console.TextAttr(), 0x07);
  EXPECT_EQ(pc.console.WindowTop(), 24);
  EXPECT_EQ(pc.console.WindowBottom(), 25);
  EXPECT_EQ(pc.console.ScreenRow(), 24);
  EXPECT_EQ(pc.console.ScreenColumn(), 1);
}

// The colour goes back first, while the output window is still the session's.
TEST_F(ShutdownTest, ResetsTheColourBeforeTouchingTheStatusRows) {
  pc.console.Window(1, 1, 80, 23);
  int window_bottom_seen = 0;
  int calls = 0;
  machine::RegisterDoorShutdown(machine, [&] {
    ++calls;
    window_bottom_seen = pc.console.WindowBottom();
  });
  pc.runtime.RunExitProcedures();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(window_bottom_seen, 23);
}

TEST_F(ShutdownTest, RunsOnceAndKeepsTheExitCodeThatWasChosen) {
  int calls = 0;
  machine::RegisterDoorShutdown(machine, [&] { ++calls; });
  EXPECT_THROW(pc.runtime.Halt(3), pc::ProgramHalt);
  pc.runtime.RunExitProcedures();
  pc.runtime.RunExitProcedures();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pc.runtime.ExitCode(), 3);
}

}  // namespace
