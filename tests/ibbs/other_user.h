// Runs a piece of a test in a child process as a user that is not root, so that file
// permissions (a read-only folder, an unreadable file) act on it as they act on a BBS's
// door; root is refused nothing by the host.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace testing_support {

// A user id that no account has.
inline constexpr uid_t kOtherUser = 41021;
inline constexpr int kChildSetupFailed = 250;

inline bool RunningAsRoot() { return geteuid() == 0; }

// Lets every user into the folder and write there (the test's folder is root's own).
inline void OpenToEveryone(const std::filesystem::path& folder) { ::chmod(folder.c_str(), 0777); }

// Runs `body` in a child as kOtherUser; `body` returns the exit code the child ends with.
// Returns that code, or -1 when the child did not end by itself.
inline int RunAsOtherUser(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(kChildSetupFailed);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace testing_support
