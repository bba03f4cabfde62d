// Code page 437, the character set of the PC's text screen, and Unicode. The screen shows
// every byte as a glyph, the control range 0x01-0x1F and 0x7F included; these tables say
// which Unicode character stands for each glyph, and which byte a typed character is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The Unicode character drawn for a code page 437 byte. Bytes 0x00 and 0xFF show as blanks
// on a PC screen and map to U+0020 here, so that a terminal draws them the same way.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte whose glyph is the Unicode character; false when there is none.
// The inverse of Cp437ToUnicode over its glyphs, plus U+00A0 for 0xFF and U+0000 for 0x00.
bool UnicodeToCp437(char32_t code_point, std::uint8_t& byte);

// Appends the UTF-8 form of a Unicode character (invalid code points become U+FFFD).
void AppendUtf8(std::string& out, char32_t code_point);

// The UTF-8 text that shows a row of code page 437 bytes.
std::string Cp437ToUtf8(const std::uint8_t* bytes, std::size_t length);
std::string Cp437ToUtf8(std::string_view cp437);
// Code page 437 text of others for the sysop's terminal: its glyphs in a UTF-8 locale, else
// the bytes as they are with control bytes as "?", which would act on the terminal.
std::string Cp437ForTerminal(std::string_view cp437, bool utf8);

}  // namespace host
