// Signals on Linux: which ones end the door through its end path, which ones are crashes,
// and what a crash needs to give the sysop's terminal back. This file's implementation holds
// all the process-wide state of the host: a signal handler can reach nothing else.
#pragma once

#include <signal.h>
#include <termios.h>

#include <span>
#include <string>

namespace host {

// Installs the process-wide signal handlers. Every signal whose default action ends the
// process (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
// SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals) is remembered for
// TakeTerminationSignal, so that the door ends through its end path with 128 + its number;
// SIGWINCH marks the terminal as resized; each of them wakes a wait through SignalWakeFd.
// SIGPIPE and SIGXFSZ are ignored, so that a closed line or a file past its size limit shows
// as a write error (EPIPE, EFBIG). Call once, before the terminal is opened, so that ncurses
// leaves these signals to us. Calling it again does no harm.
void InstallSignalHandlers();

// The termination signal that arrived, once; 0 when none. A later one replaces an earlier
// one that was not taken yet.
int TakeTerminationSignal();
// True while a termination signal waits to be taken.
bool TerminationSignalPending();

// True once after each SIGWINCH.
bool TakeResize();

// A descriptor that becomes readable when a handled signal arrives (-1 if the pipe behind
// it could not be made), and the call that empties it after a wait.
int SignalWakeFd();
void DrainSignalWake();

// The signals that end the process through the end path, the ones treated as crashes, and
// the ones ignored. The real-time signals are in the first list.
std::span<const int> TerminationSignals();
std::span<const int> CrashSignals();
std::span<const int> IgnoredSignals();

// Arms the crash handler for a terminal: a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS) first puts the terminal modes `saved` back on input_fd (when
// given) and writes `reset_text` (the terminal's reset sequences) to output_fd, then hands
// the signal on to the action that was there before (the default one, which ends the
// process, or a sanitizer's report). reset_text longer than 255 bytes is cut.
void ArmCrashRestore(int input_fd, int output_fd, const termios* saved, const std::string& reset_text);
// The terminal has been given back: a crash no longer touches it.
void DisarmCrashRestore();

// While a program runs in the foreground: the keyboard's interrupt and quit reach it and
// not the door, as with system(). Made before the fork, dropped after the wait.
class ForegroundProgramSignals {
 public:
  ForegroundProgramSignals();
  ~ForegroundProgramSignals();
  ForegroundProgramSignals(const ForegroundProgramSignals&) = delete;
  ForegroundProgramSignals& operator=(const ForegroundProgramSignals&) = delete;

  // In the child between fork and exec: every signal the door handles or ignores gets its
  // default action back. Async-signal-safe.
  static void ResetInChild();

 private:
  struct sigaction interrupt_before_ {};
  struct sigaction quit_before_ {};
};

}  // namespace host
