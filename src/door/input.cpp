#include "door/input.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "door/caller_keys.h"
#include "door/output.h"
#include "door/repaint.h"
#include "door/status_line.h"
#include "host/ascii.h"
#include "host/terminal/ecma48_tokenizer.h"
#include "host/time_units.h"
#include "machine/com_port.h"
#include "machine/multitasker.h"
#include "machine/screen_layout.h"

namespace door {

namespace {

// Inactivity: three successive idle periods of more than a minute each end the session.
constexpr std::int32_t kIdlePeriod_s = host::kSecondsPerMinute;
constexpr std::int16_t kIdlePeriodsAllowed = 3;
constexpr int kEndingPause_ms = 1000;
constexpr int kMessageRow = machine::kOutputBottomRow;  // the last row of the output window
constexpr int kMessageColour = 14;  // yellow

constexpr std::string_view kInactivityMessage = "Keyboard input time has expired!";
constexpr std::string_view kTimeUsedUpMessage = "Sorry, your time has expired!";
constexpr std::string_view kCarrierLostMessage = "Loss of Carrier Detected!  Returning to BBS!";

constexpr std::size_t kDefaultLineLength = 80;

using namespace host::ascii;
// An escape sequence: ESC "[" (CSI) or ESC "O" (SS3), parameter and intermediate bytes,
// then one final byte (ECMA-48).
constexpr std::uint8_t kSequenceIntroducer = '[';
constexpr std::uint8_t kSingleShift3 = 'O';

std::int32_t SecondsOfDay(std::int32_t hour, std::int32_t minute, std::int32_t second) {
  return hour * host::kSecondsPerHour + minute * host::kSecondsPerMinute + second;
}

// Ends the session with the message on row 23 in yellow, on both screens.
[[noreturn]] void EndSession(Door& door, std::string_view message, bool pause) {
  door.session_ending = true;
  door.end_reason = std::string(message);
  DoorGotoXY(door, 1, kMessageRow);
  DoorSetColor(door, kMessageColour, 0);
  DoorWriteLine(door, "");
  DoorWriteLine(door, message);
  if (pause) door.pc.Delay(kEndingPause_ms);
  door.pc.runtime.Halt(0);
}

// The state of one wait for a key; made afresh at every start of the wait.
struct Wait {
  std::int32_t reference_s = 0;
  std::int16_t idle_periods = 0;
};

// One pass of the watchdogs while no key is waiting.
void WatchdogPoll(Door& door, Wait& wait) {
  if (SecondsSince(NowSeconds(door), wait.reference_s) > kIdlePeriod_s) {
    DrawStatusLine(door, false);
    wait.reference_s = NowSeconds(door);
    ++wait.idle_periods;
    if (wait.idle_periods >= kIdlePeriodsAllowed) EndSession(door, kInactivityMessage, true);
  }
  if (TimeLeft(door) < 1) EndSession(door, kTimeUsedUpMessage, true);
  // A caller who hangs up during the wait is let go at once, not after the idle limit under
  // the wrong message: the node is free for the next caller.
  if (door.session.Remote() && !machine::ComCarrier(door.machine)) {
    EndSession(door, kCarrierLostMessage, false);
  }
  if (door.session.Multitasker != machine::MultitaskerKind::kNone) machine::ReleaseTimeSlice(door.pc, door.session.Multitasker);
}

// What a key means to the line being edited.
enum class LineKey { kCharacter, kBackspace, kCarriageReturn, kDropped };

// Sorts keys for DoorReadLine. The printable-text filter is a small state machine that
// remembers, between keys, how far into an escape sequence the input is.
class LineKeyFilter {
 public:
  explicit LineKeyFilter(LineFilter filter) : filter_(filter) {}

  LineKey Take(std::uint8_t c) {
    if (filter_ == LineFilter::kAnyByte) return Editing(c, LineKey::kCharacter);
    switch (state_) {
      case State::kEscape:
        // a second ESC starts the sequence afresh; "[" or "O" makes it a key's sequence, to
        // be swallowed whole; anything else was typed after a lone Esc and counts
        if (c == kEscape) return LineKey::kDropped;
        if (c == kSequenceIntroducer || c == kSingleShift3) {
          state_ = State::kSequence;
          return LineKey::kDropped;
        }
        state_ = State::kText;
        return Text(c);
      case State::kSequence:
        if (host::IsParameterByte(c) || host::IsIntermediateByte(c)) return LineKey::kDropped;
        state_ = State::kText;
        if (host::IsCsiFinalByte(c)) return LineKey::kDropped;
        // Not part of a sequence (a control or high byte): the sequence is broken off and
        // the byte counts as typed.
        return Text(c);
      case State::kText:
        break;
    }
    return Text(c);
  }

 private:
  enum class State { kText, kEscape, kSequence };

  // DEL erases as Backspace does: PuTTY, many xterm set-ups and the Linux telnet client send
  // it for the Backspace key.
  static LineKey Editing(std::uint8_t c, LineKey otherwise) {
    if (c == kBackspace || c == kDelete) return LineKey::kBackspace;
    if (c == kCarriageReturn) return LineKey::kCarriageReturn;
    return otherwise;
  }

  // A byte outside any escape sequence, under the printable-text filter.
  LineKey Text(std::uint8_t c) {
    if (c == kEscape) {
      state_ = State::kEscape;
      return LineKey::kDropped;
    }
    const bool control = c < kFirstPrintable || c == kDelete;
    return Editing(c, control ? LineKey::kDropped : LineKey::kCharacter);
  }

  LineFilter filter_;
  State state_ = State::kText;
};

}  // namespace

std::optional<std::uint8_t> TakeCallerKey(Door& door) {
  const std::optional<std::uint8_t> key = ReadCallerKey(door);
  if (key != kRepaintKey) return key;
  // a burst of requests (a window dragged to a new size) is drawn once
  while (CallerKeyWaiting(door)) {
    const std::optional<std::uint8_t> next = ReadCallerKey(door);
    if (next == kRepaintKey) continue;
    if (next.has_value()) door.caller_keys.next_keys.push_front(*next);
    break;
  }
  RepaintCallerScreen(door);
  return std::nullopt;
}

std::optional<std::uint8_t> DoorGetCallerKey(Door& door) {
  DrawStatusLine(door, false);
  if (!machine::ComCarrier(door.machine)) EndSession(door, kCarrierLostMessage, false);
  return TakeCallerKey(door);
}

std::int32_t NowSeconds(Door& door) {
  const pc::DosTime now = door.pc.dos.GetTime();
  return SecondsOfDay(now.hour, now.minute, now.second);
}

std::int32_t SecondsSince(std::int32_t now_s, std::int32_t earlier_s) {
  std::int32_t difference = now_s - earlier_s;
  if (difference < 0) difference += host::kSecondsPerDay;
  return difference;
}

std::string PrintableText(std::string_view text) {
  LineKeyFilter keys(LineFilter::kPrintableText);
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (keys.Take(static_cast<std::uint8_t>(c)) == LineKey::kCharacter) kept.push_back(c);
  }
  return kept;
}

std::int16_t MinutesUsed(Door& door) {
  const TimeOfDay& start = door.session.StartTime;
  const std::int32_t start_s = SecondsOfDay(start.Hour, start.Minute, start.Second);
  return static_cast<std::int16_t>(SecondsSince(NowSeconds(door), start_s) / host::kSecondsPerMinute);
}

std::int16_t TimeLeft(Door& door) {
  return static_cast<std::int16_t>(door.session.TimeAllowed - MinutesUsed(door));
}

bool HeldOutputMustEnd(Door& door) {
  if (door.session_ending || door.pc.runtime.Ending()) return true;
  if (TimeLeft(door) < 1) EndSession(door, kTimeUsedUpMessage, true);
  return false;
}

std::uint8_t DoorGetKey(Door& door) {
  const bool remote = door.session.Remote();
  pc::Console& console = door.pc.console;
  while (true) {
    Wait wait;
    wait.reference_s = NowSeconds(door);
    DrawStatusLine(door, false);
    if (remote && !machine::ComCarrier(door.machine)) EndSession(door, kCarrierLostMessage, false);
    while (true) {
      // The keyboard comes first; its test sleeps until input or the next tick only while
      // the caller has no byte waiting either.
      const bool byte_waiting = remote && CallerKeyWaiting(door);
      if (byte_waiting ? console.KeyWaiting() : console.KeyPressed()) {
        const std::uint8_t key = ReadLocalKey(door);
        if (key != 0) return key;
        break;  // a sysop key or another extended key: the wait starts again
      }
      if (byte_waiting) {
        const std::optional<std::uint8_t> key = TakeCallerKey(door);
        if (key.has_value()) return *key;
        // a key dropped whole, the screen drawn again, or a part of an endless sequence,
        // which must not hold off the watchdogs: the wait starts again after one poll
        WatchdogPoll(door, wait);
        break;
      }
      WatchdogPoll(door, wait);
    }
  }
}

void DoorReadLine(Door& door, ShortString& line, std::int16_t max_length) {
  DoorReadLine(door, line, max_length, LineFilter::kAnyByte);
}

void DoorReadLine(Door& door, ShortString& line, std::int16_t max_length, LineFilter filter) {
  const std::size_t limit = max_length <= 0
                                ? kDefaultLineLength
                                : std::min(static_cast<std::size_t>(max_length), ShortString::kCapacity);
  ShortString text;
  LineKeyFilter keys(filter);
  while (true) {
    const std::uint8_t c = DoorGetKey(door);
    switch (keys.Take(c)) {
      case LineKey::kBackspace:
        if (!text.empty()) {
          text.PopBack();
          DoorEraseLeft(door);
        }
        break;
      case LineKey::kCarriageReturn:
        line = text;
        DoorWriteLine(door, "");
        return;
      case LineKey::kCharacter:
        if (text.size() < limit) {
          text.PushByte(c);
          const char echo = static_cast<char>(c);
          DoorWrite(door, std::string_view(&echo, 1));
        }
        break;
      case LineKey::kDropped:
        break;
    }
  }
}

}  // namespace door
