// Key and line input with the session watchdogs (carrier, inactivity, time left), and the
// session clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"

namespace door {

// Waits for one key from the caller or the sysop; the door's one waiting point. While it
// waits it keeps the status line current and ends the session after three idle minutes,
// when the caller's time is used up, or (remote) as soon as carrier is lost.
// Sysop keys are acted on here and never returned. A caller's key press is one key
// (ReadCallerKey): a sequence the door has no use for is dropped whole, and the caller's
// Ctrl-R draws the caller's screen again; both restart the wait.
std::uint8_t DoorGetKey(Door& door);

// A key from the caller (call it when CallerKeyWaiting): the key, or nothing for a key
// dropped whole or the caller's Ctrl-R, which draws the caller's screen again.
std::optional<std::uint8_t> TakeCallerKey(Door& door);
// A key from the caller, for a loop of its own that has seen CallerKeyWaiting: as DoorGetKey
// takes it (the status line redrawn, carrier tested, Ctrl-R drawing the caller's screen
// again), or nothing for a key dropped whole or Ctrl-R.
std::optional<std::uint8_t> DoorGetCallerKey(Door& door);

// Which bytes a line may take.
enum class LineFilter {
  kAnyByte,        // every byte but backspace, DEL and carriage return is a character
  kPrintableText,  // printable code page 437 only: control bytes are dropped and the
                   // escape sequences a terminal sends for its cursor and function keys
                   // are swallowed whole, so the line cannot make a terminal act
};

// Reads an edited line of at most max_length characters (80 when max_length <= 0, 255 at
// most): backspace or DEL takes back the last character (DoorEraseLeft), carriage
// return ends the line, further characters on a full line are dropped silently. Every byte
// but 8, 13 and 127 is a character.
void DoorReadLine(Door& door, ShortString& line, std::int16_t max_length);
// The same, taking only the bytes that the filter lets through.
void DoorReadLine(Door& door, ShortString& line, std::int16_t max_length, LineFilter filter);
// What the printable-text filter keeps of a text taken as typed keys: the characters that a
// line would hold, without control bytes (backspace and carriage return included) and
// without whole escape sequences. For text that reaches the wall by another way than typing.
std::string PrintableText(std::string_view text);

// Run by the serial driver while the caller holds the door's output with XOFF: ends the
// session with the time message when the caller's time is used up, and returns true when
// the output must wait no longer because the session or the program is ending, so that
// neither the last message nor the shutdown can be held for ever.
bool HeldOutputMustEnd(Door& door);

// Whole minutes since the door started.
std::int16_t MinutesUsed(Door& door);
// TimeAllowed minus MinutesUsed; may be zero or negative.
std::int16_t TimeLeft(Door& door);

// The time of day in whole seconds since midnight (hundredths are dropped).
std::int32_t NowSeconds(Door& door);
// Seconds from `earlier_s` to `now_s`, both seconds since midnight; a negative difference
// has crossed midnight once.
std::int32_t SecondsSince(std::int32_t now_s, std::int32_t earlier_s);

}  // namespace door
