// The start-up questions to a remote caller's terminal, asked together so that a terminal
// that answers costs one round trip: does it wrap late (WALLNOTE_WRAP=auto), and does it
// take UTF-8 (WALLNOTE_CHARSET=auto)? Both settings default to auto; an explicit one wins and
// its question is not asked. Only a caller whose drop file says ANSI is asked, so a terminal
// that never answers costs at most the answer wait (AnswerWait_s), and only there.
//
// The wrap question: ESC[1;80H, a blank, ESC[6n. An ANSI-BBS terminal has wrapped at the
// blank and reports row 2; a late-wrapping one holds the cursor in column 80 of row 1.
// The charset question: ESC[2;1H, the two bytes of U+00E9 in UTF-8, ESC[6n. A UTF-8 terminal
// shows one character and reports column 2; a terminal of a one-byte code page (CP437) shows
// two and reports column 3.
// The answers come in the order asked. Silence, junk, a report that is malformed, comes late
// or does not end within its bounds keeps the fallback for that question and every later
// one: bbs and cp437. What the caller typed before is thrown away, and so is the rest of an
// answer that was not taken.
#pragma once

#include <string_view>

namespace door {

struct Door;

inline constexpr std::string_view kWrapQuestion = "\x1b[1;80H \x1b[6n";
inline constexpr std::string_view kCharsetQuestion = "\x1b[2;1H\xc3\xa9\x1b[6n";

// Reads WALLNOTE_WRAP and WALLNOTE_CHARSET at start-up for a remote caller and asks what is
// auto: vt turns the late-wrap rewrite on; a UTF-8 answer has the door carry the caller's
// line as UTF-8 (unless the host's line does already, which shows as two columns).
void ChooseTerminalModes(Door& door);

}  // namespace door
