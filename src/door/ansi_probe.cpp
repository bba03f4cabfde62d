/*
 * Tests for an ANSI terminal by timed reads from the caller's line. DetectAnsi empties the receive
 * ring before sending the query, so an earlier key cannot pass for the answer, then reads through
 * TimedReadByte, which waits in WaitForCallerByte.
 */
#include "door/ansi_probe.h"

#include "door/output.h"
#include "machine/com_port.h"

namespace door {

namespace {
constexpr std::int32_t kTicksPerSecond = 18;  // the probe's round figure for 18.2
constexpr std::uint16_t kSlowLineAnswer_s = 6;
constexpr std::uint16_t kFastLineAnswer_s = 3;
constexpr std::int32_t kFastLineBps = 2400;
constexpr std::uint16_t kDrainQuiet_s = 1;
constexpr std::int16_t kEscape = 0x1B;
constexpr std::int16_t kTimedOut = -1;
}  // namespace

std::uint16_t AnswerWait_s(const DoorSession& session) {
  return session.BaudRate < kFastLineBps ? kSlowLineAnswer_s : kFastLineAnswer_s;
}

bool WaitForCallerByte(Door& door, std::int32_t ticks) {
  std::int32_t ticks_left = ticks;
  std::uint16_t last_tick = door.pc.TickCountLow();
  while (true) {
    if (!machine::ComCarrier(door.machine)) return false;
    if (machine::ComCharReady(door.machine)) return true;
    const std::uint16_t tick = door.pc.TickCountLow();
    // Testing for a change, not an order, keeps the count right when the 16-bit tick wraps to 0.
    if (tick != last_tick) {
      last_tick = tick;
      // The first change may come at once, so 54 ticks (3 s) last between 53 and 54.
      if (--ticks_left <= 0) return false;
    }
    // the count of tick changes is the same whether the loop spins or sleeps to the next one
    door.pc.WaitForInterrupt();
  }
}

std::int16_t TimedReadByte(Door& door, std::uint16_t seconds) {
  if (WaitForCallerByte(door, kTicksPerSecond * seconds)) return machine::ComReadByte(door.machine);
  // The wait returns false for both timeout and lost carrier; this tells them apart.
  if (!machine::ComCarrier(door.machine)) door.pc.runtime.Halt(0);
  return kTimedOut;
}

bool DetectAnsi(Door& door) {
  if (!door.session.Remote()) return true;
  while (machine::ComCarrier(door.machine) && machine::ComCharReady(door.machine)) machine::ComReadByte(door.machine);
  DoorWrite(door, kAnsiProbe);
  if (TimedReadByte(door, AnswerWait_s(door.session)) != kEscape) return false;
  // Each byte restarts the one-second wait; unread, the answer's rest would pass for keys.
  while (machine::ComCarrier(door.machine) && TimedReadByte(door, kDrainQuiet_s) != kTimedOut) {
  }
  return true;
}

}  // namespace door
