#include "host/system/linux_program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "host/system/linux_signals.h"

namespace host {

namespace {
constexpr int kSignalStatusBase = 128;  // a shell's exit status for "ended by a signal"
constexpr int kCannotRun = 127;
constexpr int kFirstInheritedFd = 3;        // after standard input, output and error
constexpr int kDescriptorsMarkedAtMost = 4096;  // when close_range is not there

// In the child: only standard input, output and error go to the program. The caller's line,
// the door's files and the terminal's copies are closed when it starts.
void CloseOnExecAllButStandard() {
  if (close_range(kFirstInheritedFd, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = kFirstInheritedFd; fd < kDescriptorsMarkedAtMost; ++fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// In the child: a program run on the terminal writes its errors and prompts there too, even
// when the door's own standard error goes to a log.
void ErrorsToTheTerminal() {
  if (isatty(STDERR_FILENO)) return;
  if (isatty(STDOUT_FILENO)) {
    dup2(STDOUT_FILENO, STDERR_FILENO);
  } else if (isatty(STDIN_FILENO)) {
    dup2(STDIN_FILENO, STDERR_FILENO);
  }
}

// A job-control shell makes itself the terminal's foreground process group; if it leaves
// without giving the terminal back, the door takes it back, so that its own use of the
// terminal does not stop it.
void TakeBackTheForeground(bool door_was_foreground) {
  if (!door_was_foreground || tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
  sigset_t tty_output, before;
  sigemptyset(&tty_output);
  sigaddset(&tty_output, SIGTTOU);
  sigprocmask(SIG_BLOCK, &tty_output, &before);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &before, nullptr);
}
}  // namespace

int RunForegroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_directory, int& error_number) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // the child reports a failed chdir or exec through this pipe; a successful exec closes it
  int status_pipe[2];
  if (pipe2(status_pipe, O_CLOEXEC) != 0) {
    error_number = errno;
    return -1;
  }
  const bool door_was_foreground = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
  const ForegroundProgramSignals keyboard_signals_to_program;
  std::fflush(nullptr);  // nothing buffered may come out twice or after the program's output
  const pid_t child = fork();
  if (child == 0) {
    ForegroundProgramSignals::ResetInChild();
    CloseOnExecAllButStandard();
    ErrorsToTheTerminal();
    int failure = 0;
    if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) {
      failure = errno;
    } else {
      execvp(program.c_str(), argv.data());
      failure = errno;
    }
    [[maybe_unused]] const ssize_t written = write(status_pipe[1], &failure, sizeof failure);
    _exit(kCannotRun);
  }
  int result = -1;
  if (child < 0) {
    error_number = errno;
  } else {
    close(status_pipe[1]);
    status_pipe[1] = -1;
    int failure = 0;
    ssize_t got = 0;
    do {
      got = read(status_pipe[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    TakeBackTheForeground(door_was_foreground);
    if (got == static_cast<ssize_t>(sizeof failure)) {
      error_number = failure;
    } else if (WIFEXITED(status)) {
      result = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result = kSignalStatusBase + WTERMSIG(status);
    }
  }
  close(status_pipe[0]);
  if (status_pipe[1] >= 0) close(status_pipe[1]);
  return result;
}

}  // namespace host
