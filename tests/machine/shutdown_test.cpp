#include "machine/shutdown.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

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
  EXPECT_EQ(pc::RunToEnd(pc, [] {}), 0);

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
  pc::RunToEnd(pc, [] {});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(window_bottom_seen, 23);
}

TEST_F(ShutdownTest, RunsOnceAndKeepsTheExitCodeThatWasChosen) {
  int calls = 0;
  machine::RegisterDoorShutdown(machine, [&] { ++calls; });
  EXPECT_EQ(pc::RunToEnd(pc, [&] { pc.runtime.Halt(3); }), 3);
  EXPECT_EQ(calls, 1);
  // the chain is empty now: running it again does nothing
  pc.runtime.RunExitProcedures();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pc.runtime.ExitCode(), 3);
}

// An end from inside the shutdown (here from its colour step) ends the shutdown but does
// not start it again, and the code chosen by the first end stays.
TEST_F(ShutdownTest, AnEndFromInsideTheShutdownDoesNotRunItAgain) {
  int calls = 0;
  machine::RegisterDoorShutdown(machine, [&] {
    ++calls;
    pc.runtime.Halt(9);
  });
  EXPECT_EQ(pc::RunToEnd(pc, [&] { pc.runtime.Halt(3); }), 3);
  EXPECT_EQ(calls, 1);
}

// Every way out of the body reaches the shutdown exactly once.
struct WayOutCase {
  const char* name;
  std::function<void(pc::Pc&)> body;
  int exit_code;
};

class ShutdownWayOut : public ShutdownTest, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(ShutdownWayOut, RunsTheShutdownOnce) {
  int calls = 0;
  machine::RegisterDoorShutdown(machine, [&] { ++calls; });
  pc.video.Put(1, 24, 'Z', 0x70);
  EXPECT_EQ(pc::RunToEnd(pc, [&] { GetParam().body(pc); }), GetParam().exit_code);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pc.video.Character(1, 24), ' ');
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, ShutdownWayOut,
    ::testing::Values(WayOutCase{"BodyReturns", [](pc::Pc&) {}, 0},
                      WayOutCase{"Halt", [](pc::Pc& p) { p.runtime.Halt(0); }, 0},
                      WayOutCase{"RunTimeError",
                                 [](pc::Pc& p) { p.runtime.RunError(pc::runtime_error::kAccessDenied, "test"); },
                                 pc::runtime_error::kAccessDenied},
                      WayOutCase{"UnexpectedException", [](pc::Pc&) { throw std::runtime_error("test"); },
                                 pc::runtime_error::kInternalError}),
    [](const ::testing::TestParamInfo<WayOutCase>& param) { return std::string(param.param.name); });

}  // namespace
