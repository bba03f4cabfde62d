#include "host/system/linux_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// The host's mutable state at namespace scope, all of it, is in this file. A signal handler
// reaches nothing else, so the flags it leaves for the door, the pipe that wakes a wait and
// what a crash needs to give the terminal back live here; the list of termination signals
// is filled once by InstallSignalHandlers, as the real-time signals' numbers are known only
// at run time. Beyond its own variables the host changes three things that belong to the
// whole process: the signal dispositions (here), the locale's character type (when the
// terminal opens) and ncurses' current screen (which the terminal selects before use).
std::atomic<int> pending_signal{0};
std::atomic<bool> resized{false};
int wake_pipe[2] = {-1, -1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr int kFixedTerminationSignals[] = {SIGHUP,  SIGINT,    SIGQUIT,   SIGTERM,  SIGUSR1,
                                            SIGUSR2, SIGALRM,   SIGXCPU,   SIGVTALRM, SIGPROF,
                                            SIGIO,   SIGPWR,    SIGSTKFLT};
constexpr std::size_t kMostSignals = 64;
std::array<int, kMostSignals> termination_signals{};
std::size_t termination_signal_count = 0;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr std::size_t kCrashSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
struct sigaction crash_previous[kCrashSignalCount];
bool crash_handlers_installed = false;

constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Read only by the crash handler, which can use nothing but async-signal-safe calls.
struct CrashRestore {
  volatile sig_atomic_t armed = 0;
  int input_fd = -1;
  int output_fd = -1;
  bool have_termios = false;
  termios saved{};
  char reset[256] = {};
  std::size_t reset_length = 0;
};
CrashRestore crash_restore;

void WakeTheWait() {
  if (wake_pipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
  }
}

void OnSignal(int number) {
  const int saved_errno = errno;
  if (number == SIGWINCH) {
    resized.store(true);
  } else {
    pending_signal.store(number);
  }
  WakeTheWait();
  errno = saved_errno;
}

void OnCrash(int number) {
  if (crash_restore.armed != 0) {
    crash_restore.armed = 0;
    if (crash_restore.have_termios) tcsetattr(crash_restore.input_fd, TCSANOW, &crash_restore.saved);
    if (crash_restore.reset_length > 0) {
      [[maybe_unused]] const ssize_t written =
          write(crash_restore.output_fd, crash_restore.reset, crash_restore.reset_length);
    }
  }
  // hand the signal on to whoever had it before (the default action, or a sanitizer's report)
  for (std::size_t i = 0; i < kCrashSignalCount; ++i) {
    if (kCrashSignals[i] == number) sigaction(number, &crash_previous[i], nullptr);
  }
  raise(number);
}

void ListTerminationSignals() {
  termination_signal_count = 0;
  for (const int number : kFixedTerminationSignals) termination_signals[termination_signal_count++] = number;
  for (int number = SIGRTMIN; number <= SIGRTMAX && termination_signal_count < kMostSignals; ++number) {
    termination_signals[termination_signal_count++] = number;
  }
}

struct sigaction ActionOf(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  ListTerminationSignals();
  // SA_RESTART keeps blocking file and line calls elsewhere going; poll() is never restarted
  const struct sigaction remember = ActionOf(OnSignal, SA_RESTART);
  for (const int number : TerminationSignals()) sigaction(number, &remember, nullptr);
  sigaction(SIGWINCH, &remember, nullptr);
  const struct sigaction ignore = ActionOf(SIG_IGN, 0);
  for (const int number : kIgnoredSignals) sigaction(number, &ignore, nullptr);
  if (!crash_handlers_installed) {
    crash_handlers_installed = true;
    const struct sigaction crash = ActionOf(OnCrash, 0);
    for (std::size_t i = 0; i < kCrashSignalCount; ++i) sigaction(kCrashSignals[i], &crash, &crash_previous[i]);
  }
}

int TakeTerminationSignal() { return pending_signal.exchange(0); }

bool TerminationSignalPending() { return pending_signal.load() != 0; }

bool TakeResize() { return resized.exchange(false); }

int SignalWakeFd() { return wake_pipe[0]; }

void DrainSignalWake() {
  char buffer[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

std::span<const int> TerminationSignals() {
  return std::span<const int>(termination_signals.data(), termination_signal_count);
}
std::span<const int> CrashSignals() { return kCrashSignals; }
std::span<const int> IgnoredSignals() { return kIgnoredSignals; }

void ArmCrashRestore(int input_fd, int output_fd, const termios* saved, const std::string& reset_text) {
  crash_restore.armed = 0;
  crash_restore.input_fd = input_fd;
  crash_restore.output_fd = output_fd;
  crash_restore.have_termios = saved != nullptr;
  if (saved != nullptr) crash_restore.saved = *saved;
  crash_restore.reset_length = std::min(reset_text.size(), sizeof crash_restore.reset - 1);
  std::memcpy(crash_restore.reset, reset_text.data(), crash_restore.reset_length);
  crash_restore.armed = 1;
}

void DisarmCrashRestore() { crash_restore.armed = 0; }

ForegroundProgramSignals::ForegroundProgramSignals() {
  const struct sigaction ignore = ActionOf(SIG_IGN, 0);
  sigaction(SIGINT, &ignore, &interrupt_before_);
  sigaction(SIGQUIT, &ignore, &quit_before_);
}

ForegroundProgramSignals::~ForegroundProgramSignals() {
  sigaction(SIGINT, &interrupt_before_, nullptr);
  sigaction(SIGQUIT, &quit_before_, nullptr);
}

void ForegroundProgramSignals::ResetInChild() {
  const struct sigaction fallback = ActionOf(SIG_DFL, 0);
  for (const int number : TerminationSignals()) sigaction(number, &fallback, nullptr);
  for (const int number : kCrashSignals) sigaction(number, &fallback, nullptr);
  for (const int number : kIgnoredSignals) sigaction(number, &fallback, nullptr);
  sigaction(SIGWINCH, &fallback, nullptr);
}

}  // namespace host
