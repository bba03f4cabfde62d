// The ANSI probe: asks the caller's terminal for its cursor position and takes an answer that
// begins with ESC for a terminal that understands ANSI. Nothing is set from the answer; chat
// mode uses it to choose its layout when the drop file said no graphics.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/door.h"

namespace door {

// The query, then four times BS, blank, BS: a terminal that prints the four bytes of the
// query instead of answering has them wiped again.
inline constexpr std::string_view kAnsiProbe = "\x1b[6n\b \b\b \b\b \b\b \b";

// Waits until the receive ring has a byte (true), for at most `ticks` timer ticks; false when
// the time runs out or carrier is lost.
bool WaitForCallerByte(Door& door, std::int32_t ticks);

// One byte from the receive ring, waiting at most `seconds` (18 timer ticks a second); -1
// when the time runs out. A lost carrier ends the program at once with exit code 0.
std::int16_t TimedReadByte(Door& door, std::uint16_t seconds);

// How long a terminal is given to begin its answer to a query: 6 s below 2400 bits per
// second, 3 s from there up.
std::uint16_t AnswerWait_s(const DoorSession& session);

// True for a local session at once. Otherwise throws away what the caller typed ahead, sends
// the probe to both screens, and takes an ESC within AnswerWait_s as a yes; the rest of the
// answer is drained until a second passes without a byte.
bool DetectAnsi(Door& door);

}  // namespace door
