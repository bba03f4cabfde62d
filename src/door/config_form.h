// Which of its two forms the file named first on the command line is. The fifteen-line
// configuration holds the locked speed, a number, where its fifth line starts: the first word
// from there on (blanks and blank lines skipped, as the door reads it) is a whole number, or
// the text ends before any word. A settings file never meets that, as from its fifth line on
// every line is a comment, a section or a key. Pure: the file's bytes only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace door {

bool IsFifteenLineForm(std::string_view bytes);

// The first `count` lines of a text as the door's reader takes them, each at most 255 bytes.
std::vector<std::string> ConfigurationLines(std::string_view bytes, int count);

}  // namespace door
