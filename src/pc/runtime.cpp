/*
 * Ends the program by throwing ProgramHalt, while the outcome itself is kept in Runtime's fields.
 * The first end wins: Halt latches code_chosen_, and the other enders test that latch before they
 * call Halt, so the error line or signal mark belongs to the exit code that was kept. RunToEnd
 * catches the throw, runs the exit chain, swaps the vectors back, presents the screen and returns
 * the stored code.
 */
#include "pc/runtime.h"

#include <exception>
#include <string>
#include <utility>

#include "pc/pc.h"

namespace pc {

std::string_view RunTimeErrorText(int code) {
  namespace re = runtime_error;
  switch (code) {
    case re::kFileNotFound: return "file not found";
    case re::kPathNotFound: return "path not found";
    case re::kTooManyOpenFiles: return "too many open files";
    case re::kAccessDenied: return "access denied";
    case re::kInvalidHandle: return "invalid file handle";
    case re::kInvalidDrive: return "invalid drive";
    case re::kDiskReadError: return "disk read error";
    case re::kDiskWriteError: return "disk write error or disk full";
    case re::kFileNotOpen: return "file not open";
    case re::kInvalidNumericFormat: return "text where a number is required";
    case re::kHardwareFailure: return "hardware failure";
    case re::kRangeCheck: return "number out of range";
    case re::kInternalError: return "internal error";
    // Codes without words of their own, such as kNoMoreFiles (18), end up here.
    default: return "I/O error";
  }
}

namespace {
constexpr int kSignalExitBase = 128;  // exit code of a termination signal: 128 + its number
}  // namespace

void Runtime::Halt(int exit_code) {
  if (!code_chosen_) {
    code_chosen_ = true;
    exit_code_ = exit_code;
  }
  ending_ = true;
  throw ProgramHalt{exit_code};
}

void Runtime::RunError(int code, std::string_view what) {
  // The line is built before Halt, which sets the latch and never returns. Code 2 gives "wallnote:
  // run-time error 2 (file not found): " and then the detail.
  if (!code_chosen_) {
    error_line_ = "wallnote: run-time error " + std::to_string(code) + " (" +
                  std::string(RunTimeErrorText(code)) + "): " + std::string(what);
  }
  Halt(code);
}

void Runtime::HaltWithLine(int exit_code, std::string_view what) {
  if (!code_chosen_) {
    error_line_ = "wallnote: " + std::string(what);
    plain_line_ = true;
  }
  Halt(exit_code);
}

void Runtime::HaltForSignal(int signal_number) {
  if (!code_chosen_) ended_by_signal_ = true;
  // Signal 15 gives exit code 143.
  Halt(kSignalExitBase + signal_number);
}

void Runtime::TakeOverVectors(InterruptVectors& vectors) {
  if (took_over_vectors_) return;
  took_over_vectors_ = true;
  for (std::size_t i = 0; i < kRuntimeVectors.size(); ++i) {
    // Storing the new routines as the remembered set lets the first swap install them and keep
    // DOS's handlers.
    swapped_vectors_[i] = vectors.PlaceRoutine([] {});
  }
  SwapVectors(vectors);
}

void Runtime::SwapVectors(InterruptVectors& vectors) {
  for (std::size_t i = 0; i < kRuntimeVectors.size(); ++i) {
    const FarPointer in_table = vectors.Get(kRuntimeVectors[i]);
    vectors.Set(kRuntimeVectors[i], swapped_vectors_[i]);
    swapped_vectors_[i] = in_table;
  }
  holds_vectors_ = !holds_vectors_;
}

void Runtime::RestoreVectors(InterruptVectors& vectors) {
  // An unconditional swap would put the run time's routines back while DOS already has its own.
  if (holds_vectors_) SwapVectors(vectors);
}

void Runtime::AddExitProcedure(ExitProcedure procedure) { chain_.push_back(std::move(procedure)); }

void Runtime::RunExitProcedures() {
  ending_ = true;
  code_chosen_ = true;  // an end inside a procedure keeps the code already chosen
  while (!chain_.empty()) {
    // Moved out before the call, so a procedure may add to the chain while it runs; the added one
    // runs next.
    ExitProcedure procedure = std::move(chain_.back());
    chain_.pop_back();
    try {
      procedure();
    } catch (const ProgramHalt&) {
      // A procedure that ends the program ends only itself; the rest of the chain still runs.
    }
  }
}

int RunToEnd(Pc& pc, const std::function<void()>& body) {
  try {
    // Two levels are needed: RunError throws from inside the inner handler, and only an enclosing
    // try can catch that.
    try {
      body();
    } catch (const std::exception& failure) {
      pc.runtime.RunError(runtime_error::kInternalError, failure.what());
    }
  } catch (const ProgramHalt&) {
  }
  pc.runtime.RunExitProcedures();
  pc.runtime.RestoreVectors(pc.cpu.vectors);
  pc.Present();
  return pc.runtime.ExitCode();
}

}  // namespace pc
