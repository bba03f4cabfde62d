// Running a program on Linux, in the foreground: the door waits until it ends.
#pragma once

#include <string>
#include <vector>

namespace host {

// Runs the program (looked up in PATH when the name has no slash) with the arguments, in
// working_directory (the door's own when empty). It gets the door's standard input and
// output and no other descriptor of the door's (not the caller's line); its standard error
// is the terminal when the door's is not (a shell's prompt goes there). While it runs, the
// keyboard's interrupt and quit reach the program and not the door; a job-control shell
// that leaves the terminal to its own process group has it taken back afterwards. Returns its exit status (128 + the signal's
// number when a signal ended it), or -1 with error_number set when it could not start
// (the errno of the fork, chdir or exec).
int RunForegroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_directory, int& error_number);

}  // namespace host
