// Chat mode (F10): the sysop and the caller type to each other until the sysop presses
// escape; the screen is then put back and the prompt that was waiting goes on. With ANSI the
// screen is split, the sysop typing in rows 1-10 in white and the caller in rows 12-21 in
// light cyan below a yellow bar, each pane with word wrap and a scroll that keeps its last
// four rows. Without ANSI both type into one running text that wraps words at column 80.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/door.h"

namespace door {

inline constexpr std::string_view kChatEnteredMessage = "Chat mode entered..........";
inline constexpr std::string_view kChatEndedMessage = "Chat mode ended..........";

// The two panes of the split layout.
enum class ChatSide { kSysop, kCaller };

// Runs a chat: InChat is set for its length. The layout is the split one with graphics;
// without, the caller's terminal is probed (DetectAnsi): a terminal that does not answer gets
// the line chat, one that answers (and a local session) the split layout, with the colour
// and cursor codes that it needs sent for the chat's length. In the split layout the keys
// of both sides are taken through DoorGetKey (sysop keys act there, and its watchdogs run
// while it waits); a caller who hangs up while nobody types ends the session at once with
// the carrier message. In the line chat a lost carrier ends the program with exit code 0 and
// no message. The loops poll; the keyboard test sleeps to the next timer tick while nothing
// is waiting, so an idle chat costs next to nothing.
void ChatMode(Door& door);

// Split layout: erases the unfinished last word of a full row (79 characters, `row_text`)
// on both screens and returns the text that starts the next row: the word and `ch`. A blank
// `ch` just ends the row (nothing carried); a row without a blank is broken at column 79
// with a line end, and `ch` alone is carried.
ShortString ChatWrapWord(Door& door, const ShortString& row_text, std::uint8_t ch);

// Split layout: clears the side's pane (ten rows, the bar untouched) and writes its last
// four rows back at its top in the pane's colour.
void ChatScrollPane(Door& door, ChatSide side);

// Line chat: writes `ch`; in column 80, the unfinished word moves to the start of the next
// line first (a blank in column 1 does not count as a word's start).
void ChatWrapLine(Door& door, std::uint8_t ch);

}  // namespace door
