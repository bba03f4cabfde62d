#include "pc/runtime.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST(Runtime, AProcedureCanTakeItselfOutOfTheChain) {
  pc::Runtime runtime;
  int runs = 0;
  int id = 0;
  id = runtime.AddExitProcedure([&] {
    runtime.RemoveExitProcedure(id);
    ++runs;
  });
  runtime.RunExitProcedures();
  EXPECT_EQ(runs, 1);
}

TEST(Runtime, RunErrorNamesTheErrorAndKeepsItsCode) {
  pc::Runtime runtime;
  EXPECT_THROW(runtime.RunError(pc::runtime_error::kPathNotFound, "opening C:\\NOPE\\X.DAT"), pc::ProgramHalt);
  EXPECT_EQ(runtime.ExitCode(), 3);
  EXPECT_EQ(runtime.ErrorLine(), "wallnote: run-time error 3 (path not found): opening C:\\NOPE\\X.DAT");
}

}  // namespace
