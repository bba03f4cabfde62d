// Escape sequences in text that another program wrote (a BBS's drop file, another system's
// packet): dropped whole before the text reaches a terminal or the wall, so that no part of
// one (the title of an OSC, the "c" of ESC c) is left as text.
#pragma once

#include <string>
#include <string_view>

namespace door {

// The text without its escape sequences:
// - CSI, ESC [ with parameter and intermediate bytes up to its final byte (0x40-0x7E);
// - OSC, ESC ], up to BEL or the string terminator ESC \;
// - the other control strings, DCS (ESC P), SOS (ESC X), PM (ESC ^) and APC (ESC _), up to ESC \;
// - every other ESC with its intermediate bytes (0x20-0x2F) and final byte (0x30-0x7E),
//   ESC c or ESC ( B for instance.
// A sequence that a byte of no sequence breaks off is dropped up to that byte, which stays;
// a control string that does not end runs to the end of the text. Other bytes are kept.
std::string WithoutEscapeSequences(std::string_view text);

// Text from another program as the door takes it: escape sequences go whole first, then what
// typed text may not hold (PrintableText), so no byte of it acts on any terminal.
std::string ForeignText(std::string_view text);

}  // namespace door
