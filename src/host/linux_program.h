// Running a program on Linux, in the foreground: the door waits until it ends.
#pragma once

#include <string>
#include <vector>

namespace host {

// Runs the program (looked up in PATH when the name has no slash) with the arguments, in
// working_directory (the door's own when empty). While it runs, the keyboard's interrupt
// and quit reach the program and not the door. Returns its exit status (128 + the signal's
// number when a signal ended it), or -1 with error_number set when it could not start
// (the errno of the fork, chdir or exec).
int RunForegroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_directory, int& error_number);

}  // namespace host
