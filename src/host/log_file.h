// The sysop's log file on the host: each line appended with one write() to a file opened for
// appending, so that the lines of several doors sharing the file never mix within a line.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Opens (creating it when missing, mode 0666 less the umask) and closes the file, to learn
// whether lines can be appended to it. Returns 0 or the errno value.
int CheckLogFile(const std::string& path);
// Appends `line` (with its line end) in one write() and closes the file again. Returns 0, the
// errno value, or EIO when the system wrote only part of it.
int AppendLogLine(const std::string& path, std::string_view line);
// Writes "wallnote: " and the text as one line on standard error.
void TellOnStandardError(std::string_view text);

}  // namespace host
