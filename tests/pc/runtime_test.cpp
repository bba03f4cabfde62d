#include "pc/runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

// The first end chooses the code; procedures run newest first, each once, even when one of
// them ends the program again.
TEST(Runtime, ExitProceduresRunOnceAndTheFirstCodeIsKept) {
  pc::Runtime runtime;
  std::vector<int> order;
  runtime.AddExitProcedure([&] { order.push_back(1); });
  runtime.AddExitProcedure([&] {
    order.push_back(2);
    runtime.Halt(9);
  });
  EXPECT_THROW(runtime.Halt(3), pc::ProgramHalt);
  runtime.RunExitProcedures();
  runtime.RunExitProcedures();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(runtime.ExitCode(), 3);
}

TEST(Runtime, RunErrorNamesTheErrorAndKeepsItsCode) {
  pc::Runtime runtime;
  EXPECT_THROW(runtime.RunError(pc::runtime_error::kPathNotFound, "opening C:\\NOPE\\X.DAT"), pc::ProgramHalt);
  EXPECT_EQ(runtime.ExitCode(), 3);
  EXPECT_EQ(runtime.ErrorLine(), "wallnote: run-time error 3 (path not found): opening C:\\NOPE\\X.DAT");
}

// --- the one end path

struct WayOutCase {
  const char* name;
  std::function<void(pc::Pc&, host::FakeHost&)> body;
  int exit_code;
  std::string error_line;
};

class EndPath : public ::testing::TestWithParam<WayOutCase> {};

// However the body ends, the end-of-program procedures run exactly once, after it, and the
// last screen reaches the host.
TEST_P(EndPath, RunsTheProceduresOnceAndPresentsTheLastScreen) {
  host::FakeHost host;
  pc::Pc machine(host, pc::PcSettings{});
  int runs = 0;
  bool ran_after_body = false;
  machine.runtime.AddExitProcedure([&] {
    ++runs;
    ran_after_body = machine.runtime.Ending();
    machine.video.Put(1, 1, 'E', 0x07);
  });
  const int code = pc::RunToEnd(machine, [&] { GetParam().body(machine, host); });
  EXPECT_EQ(code, GetParam().exit_code);
  EXPECT_EQ(machine.runtime.ExitCode(), GetParam().exit_code);
  EXPECT_EQ(machine.runtime.ErrorLine(), GetParam().error_line);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(ran_after_body);
  EXPECT_EQ(host.LastScreen()[0], 'E');  // presented after the procedures ran
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, EndPath,
    ::testing::Values(
        WayOutCase{"BodyReturns", [](pc::Pc&, host::FakeHost&) {}, 0, ""},
        WayOutCase{"Halt", [](pc::Pc& p, host::FakeHost&) { p.runtime.Halt(7); }, 7, ""},
        WayOutCase{"RunTimeError",
                   [](pc::Pc& p, host::FakeHost&) {
                     p.runtime.RunError(pc::runtime_error::kDiskWriteError, "writing X.DAT");
                   },
                   pc::runtime_error::kDiskWriteError,
                   "wallnote: run-time error 101 (disk write error or disk full): writing X.DAT"},
        WayOutCase{"UnexpectedException", [](pc::Pc&, host::FakeHost&) { throw std::logic_error("broken invariant"); },
                   pc::runtime_error::kInternalError, "wallnote: run-time error 255 (internal error): broken invariant"},
        WayOutCase{"Signal",
                   [](pc::Pc& p, host::FakeHost& h) {
                     h.SignalAt(0, 15);  // SIGTERM
                     p.Pump();
                   },
                   143, ""}),
    [](const ::testing::TestParamInfo<WayOutCase>& param) { return std::string(param.param.name); });

// An end from inside an end-of-program procedure ends only that procedure: it does not run
// again, the others still run, and the code chosen first stays.
TEST(EndPath, AnEndInsideAProcedureDoesNotRunItAgain) {
  host::FakeHost host;
  pc::Pc machine(host, pc::PcSettings{});
  int older_runs = 0;
  int ending_runs = 0;
  machine.runtime.AddExitProcedure([&] { ++older_runs; });
  machine.runtime.AddExitProcedure([&] {
    ++ending_runs;
    machine.runtime.RunError(pc::runtime_error::kDiskWriteError, "inside the procedure");
  });
  EXPECT_EQ(pc::RunToEnd(machine, [&] { machine.runtime.Halt(4); }), 4);
  EXPECT_EQ(ending_runs, 1);
  EXPECT_EQ(older_runs, 1);
  EXPECT_EQ(machine.runtime.ErrorLine(), "");
}

// The run time holds its vectors from the start: each points at a routine of the program,
// not at the BIOS. Swapped, DOS's handlers are back (for a program that is run); swapped
// again, the run time's; and the end path leaves DOS's in the table.
TEST(RuntimeVectors, AreTakenOverHandedBackAndGivenBackAtTheEnd) {
  host::FakeHost host;
  pc::Pc machine(host, pc::PcSettings{});
  std::vector<pc::FarPointer> runtime_handlers;
  for (const std::uint8_t vector : pc::kRuntimeVectors) {
    const pc::FarPointer handler = machine.cpu.vectors.Get(vector);
    EXPECT_NE(machine.cpu.vectors.RoutineAt(handler), nullptr) << "vector " << int{vector};
    runtime_handlers.push_back(handler);
  }
  EXPECT_TRUE(machine.runtime.HoldsVectors());
  EXPECT_EQ(machine.cpu.vectors.Get(0x22), pc::BiosHandlerOf(0x22)) << "a vector not in the list";

  machine.runtime.SwapVectors(machine.cpu.vectors);
  EXPECT_FALSE(machine.runtime.HoldsVectors());
  for (const std::uint8_t vector : pc::kRuntimeVectors)
    EXPECT_EQ(machine.cpu.vectors.Get(vector), pc::BiosHandlerOf(vector)) << "vector " << int{vector};

  machine.runtime.SwapVectors(machine.cpu.vectors);
  for (std::size_t i = 0; i < pc::kRuntimeVectors.size(); ++i)
    EXPECT_EQ(machine.cpu.vectors.Get(pc::kRuntimeVectors[i]), runtime_handlers[i]);

  EXPECT_EQ(pc::RunToEnd(machine, [] {}), 0);
  EXPECT_FALSE(machine.runtime.HoldsVectors());
  for (const std::uint8_t vector : pc::kRuntimeVectors)
    EXPECT_EQ(machine.cpu.vectors.Get(vector), pc::BiosHandlerOf(vector)) << "vector " << int{vector};
}

}  // namespace
