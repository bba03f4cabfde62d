// Text from outside the program (a setting's value, a host path) as a message on the sysop's
// terminal shows it: every byte that is not printable UTF-8 written out, so that nothing of
// it acts on the terminal or breaks the message's line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The text with printable UTF-8 kept and every other byte written out: \n, \r and \t, and
// \xNN for the other control bytes, DEL, the C1 controls (U+0080-U+009F, which some
// terminals act on) and bytes that are not UTF-8 (ESC is \x1b).
std::string EscapedText(std::string_view text);

// A value quoted in a message: EscapedText, and a value of more than kLongestShownValue bytes
// cut there with a note of its length, "... (4096 bytes)".
inline constexpr std::size_t kLongestShownValue = 80;
std::string ShownValue(std::string_view text);

}  // namespace host
