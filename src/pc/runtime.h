// The program's run time: the one way to end the program, run-time errors, the chain of
// end-of-program procedures, and the one end path that every run goes through. Ending unwinds
// to the end path, which runs the chain once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Pc;

// Run-time error codes: DOS error codes for I/O failures, and the run time's own codes for
// the other kinds of failure. They are the program's exit code after such an error.
namespace runtime_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;  // also a full disk
inline constexpr int kFileNotOpen = 103;
inline constexpr int kInvalidNumericFormat = 106;  // text where a number is required
inline constexpr int kHardwareFailure = 162;       // a device that cannot be reached
inline constexpr int kRangeCheck = 201;            // a number outside the 16 bits it is stored in
inline constexpr int kInternalError = 255;
}  // namespace runtime_error

// Plain words for a run-time error code, for the one line on standard error.
std::string_view RunTimeErrorText(int code);

// Thrown by Runtime::Halt and caught only by the end path, RunToEnd.
struct ProgramHalt {
  int exit_code;
};

class Runtime {
 public:
  using ExitProcedure = std::function<void()>;

  // Ends the program with the exit code: unwinds to the end path.
  [[noreturn]] void Halt(int exit_code);
  // Ends the program with a run-time error; `what` says plainly what failed and on which file.
  [[noreturn]] void RunError(int code, std::string_view what);
  // Ends the program for a termination signal: exit code 128 + its number.
  [[noreturn]] void HaltForSignal(int signal_number);

  // Adds a procedure to run when the program ends.
  void AddExitProcedure(ExitProcedure procedure);
  // Runs every procedure still in the chain, newest first. Each leaves the chain before it
  // runs, so none runs twice; an end inside one ends only that procedure and keeps the exit
  // code already chosen. Called by RunToEnd after the body has ended, however it ended.
  void RunExitProcedures();

  // True once the program has started to end; signals are then no longer acted on.
  bool Ending() const { return ending_; }
  int ExitCode() const { return exit_code_; }
  // True when a termination signal chose the end: whoever sent it wants the door gone, so
  // the end path does not wait on a caller who takes no output.
  bool EndedBySignal() const { return ended_by_signal_; }
  // The line for standard error after a run-time error; empty otherwise.
  const std::string& ErrorLine() const { return error_line_; }
  // A message the program gave the sysop on the local screen as it ended (code page 437
  // text); told on standard error too when there is no terminal to read it on.
  void SetNotice(std::string_view text) { notice_ = std::string(text); }
  const std::string& Notice() const { return notice_; }

 private:
  bool ending_ = false;
  bool code_chosen_ = false;
  bool ended_by_signal_ = false;
  int exit_code_ = 0;
  std::string error_line_;
  std::string notice_;
  std::vector<ExitProcedure> chain_;
};

// The program's one end path, taken by the program entry and by the tests alike. Runs `body`;
// an end inside it unwinds here, and an unexpected exception becomes the internal run-time
// error. Then the end-of-program procedures run once, the last screen is presented and the
// exit code is returned: the one chosen by the first end, or 0 when `body` returned.
int RunToEnd(Pc& pc, const std::function<void()>& body);

}  // namespace pc
