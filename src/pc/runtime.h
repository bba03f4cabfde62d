// The program's run time: the one way to end the program, run-time errors, the chain of
// end-of-program procedures, and the one end path that every run goes through. Ending unwinds
// to the end path, which runs the chain once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cpu.h"

namespace pc {

class Pc;

// The interrupt vectors that the run time takes over when the program starts (division by
// zero, NMI, Ctrl-Break, DOS, Ctrl-C, critical error, the floating-point emulator's 0x34-0x3F
// and the coprocessor's IRQ 13) and hands back to DOS around a program that it runs.
inline constexpr std::array<std::uint8_t, 19> kRuntimeVectors = {
    0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};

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
  // Ends the program with the exit code and one plain line for standard error, "wallnote: "
  // and `what`: an end the program chose that is no run-time error.
  [[noreturn]] void HaltWithLine(int exit_code, std::string_view what);
  // Ends the program for a termination signal: exit code 128 + its number.
  [[noreturn]] void HaltForSignal(int signal_number);

  // Adds a procedure to run when the program ends.
  void AddExitProcedure(ExitProcedure procedure);
  // Runs every procedure still in the chain, newest first. Each leaves the chain before it
  // runs, so none runs twice; an end inside one ends only that procedure and keeps the exit
  // code already chosen. Called by RunToEnd after the body has ended, however it ended.
  void RunExitProcedures();

  // Remembers what the vectors of kRuntimeVectors hold and points them at the run time's own
  // handlers (routines placed in the program's code that do nothing: the stand-in raises
  // none of these interrupts itself). Done once, when the program starts.
  void TakeOverVectors(InterruptVectors& vectors);
  // Exchanges the remembered vectors with those in the table: before a program is run, so
  // that it finds DOS's handlers, and after it, to take them over again.
  void SwapVectors(InterruptVectors& vectors);
  // True while the run time's handlers stand in the table.
  bool HoldsVectors() const { return holds_vectors_; }
  // Gives DOS its vectors back if the run time holds them; the end path does this last.
  void RestoreVectors(InterruptVectors& vectors);

  // True once the program has started to end; signals are then no longer acted on.
  bool Ending() const { return ending_; }
  int ExitCode() const { return exit_code_; }
  // True when a termination signal chose the end: whoever sent it wants the door gone, so
  // the end path does not wait on a caller who takes no output.
  bool EndedBySignal() const { return ended_by_signal_; }
  // The line for standard error after a run-time error or HaltWithLine; empty otherwise.
  const std::string& ErrorLine() const { return error_line_; }
  // True when ErrorLine is a run-time error's.
  bool EndedByRunTimeError() const { return !error_line_.empty() && !plain_line_; }
  // A message the program gave the sysop on the local screen as it ended (code page 437
  // text); told on standard error too when there is no terminal to read it on.
  void SetNotice(std::string_view text) { notice_ = std::string(text); }
  const std::string& Notice() const { return notice_; }

 private:
  bool ending_ = false;
  bool code_chosen_ = false;
  bool ended_by_signal_ = false;
  bool plain_line_ = false;  // error_line_ came from HaltWithLine
  int exit_code_ = 0;
  std::string error_line_;
  std::string notice_;
  std::vector<ExitProcedure> chain_;
  // DOS's handlers while the run time holds the vectors, the run time's while DOS has them
  std::array<FarPointer, kRuntimeVectors.size()> swapped_vectors_{};
  bool holds_vectors_ = false;
  bool took_over_vectors_ = false;
};

// The program's one end path, taken by the program entry and by the tests alike. Runs `body`;
// an end inside it unwinds here, and an unexpected exception becomes the internal run-time
// error. Then the end-of-program procedures run once, the last screen is presented and the
// exit code is returned: the one chosen by the first end, or 0 when `body` returned.
int RunToEnd(Pc& pc, const std::function<void()>& body);

}  // namespace pc
