#include "door/late_wrap.h"

#include <optional>
#include <string>

#include "door/ansi_interpreter.h"
#include "door/ansi_probe.h"
#include "door/door.h"
#include "door/output.h"
#include "host/ascii.h"
#include "host/words.h"
#include "machine/com_port.h"
#include "machine/screen_layout.h"

namespace door {

namespace {

using namespace host::ascii;
constexpr std::size_t kHeldMost = 255;
constexpr std::size_t kIntroducerLength = 2;  // ESC [

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEraseLeft = "\b \b";
constexpr std::string_view kClearAndHome = "\x1b[2J\x1b[H";
constexpr std::string_view kClearToEndOfRow = "\x1b[K";
constexpr std::string_view kWholeScreenScrolls = "\x1b[r";

// The probe: the last column of row 1, a blank there, and the cursor report query.
constexpr std::string_view kWrapProbe = "\x1b[1;80H \x1b[6n";
constexpr std::uint16_t kAnswerByte_s = 1;
constexpr int kAnswerMostBytes = 16;   // ESC [ row ; col R, with room for long numbers
constexpr int kDrainMostBytes = 256;   // of an answer that was not taken
constexpr std::int16_t kTimedOut = -1;
constexpr std::uint8_t kReportEnd = 'R';
// An ANSI-BBS terminal has wrapped at the blank and reports row 2; a late-wrapping one holds
// the cursor in column 80 of row 1.
constexpr int kVtRow = 1;
constexpr int kMostRow = 999;

struct Cursor {
  int column;
  int row;
};

Cursor LocalCursor(Door& door) { return Cursor{door.pc.console.WhereX(), door.pc.console.WhereY()}; }

std::string Position(const Cursor& at) { return CursorPositionSequence(at.column, at.row).str(); }

// The first number of a sequence's parameters, as the interpreter takes it (16-bit wrap).
std::uint16_t FirstNumber(std::string_view sequence) {
  std::uint16_t number = 0;
  for (std::size_t i = kIntroducerLength; i < sequence.size() && sequence[i] >= '0' && sequence[i] <= '9'; ++i) {
    number = static_cast<std::uint16_t>(number * 10 + (sequence[i] - '0'));
  }
  return number;
}

// A glyph drawn at `before`: the character, and the wrap made explicit after column 80.
void Glyph(std::string& out, std::uint8_t shown, const Cursor& before) {
  out.push_back(static_cast<char>(shown));
  if (before.column == machine::kScreenColumns) out += kCrLf;
}

// What the caller is sent for a byte that the interpreter took while idle.
void IdleByte(Door& door, std::string& out, std::uint8_t c, const Cursor& before, const Cursor& after) {
  switch (c) {
    case kNul:
      return;
    case kBackspace:
    case kDelete:
      if (before.column > 1) out += kEraseLeft;
      return;
    case kTab: {
      // the blanks it wrote: to the tab stop, or to column 80 and the wrap
      const bool wrapped = after.column <= before.column;
      const int blanks = wrapped ? machine::kScreenColumns - before.column + 1 : after.column - before.column;
      out.append(static_cast<std::size_t>(blanks), ' ');
      if (wrapped) out += kCrLf;
      return;
    }
    case kFormFeed:
      if (door.session.Graphics) {
        out += kClearAndHome;
      } else {
        out.push_back(static_cast<char>(c));
      }
      return;
    case kBel:
    case kCarriageReturn:
    case kLineFeed:
      out.push_back(static_cast<char>(c));
      return;
    default:
      // a control byte's glyph has no form on the caller's terminal: a blank keeps its place
      Glyph(out, c < kFirstPrintable ? ' ' : c, before);
      return;
  }
}

// What the caller is sent for a finished escape sequence.
void FinishedSequence(Door& door, std::string& out, const std::string& sequence, const Cursor& after) {
  if (sequence.size() == kIntroducerLength) {
    // ESC and one byte that is not "[": both were drawn as glyphs
    out += "  ";
    out += Position(after);
    return;
  }
  const char final_byte = sequence.back();
  const bool parameters = sequence.size() > kIntroducerLength + 1;
  switch (final_byte) {
    case 'H':
    case 'f':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      out += Position(after);
      return;
    case 's':
    case 'u':
      if (!parameters) out += Position(after);
      return;
    case 'K':
      if (!parameters) out += kClearToEndOfRow;
      return;
    case 'J':
      if (parameters && FirstNumber(sequence) == 2) out += kClearAndHome;
      return;
    case 'm':
      if (parameters) out += AnsiColorSequence(door.pc.console.TextAttr()).view();
      return;
    case 'n':
      if (parameters) out += sequence;  // the cursor report query: it changes no screen
      return;
    default:
      return;
  }
}

void RewriteByte(Door& door, std::string& out, std::uint8_t c) {
  LateWrapState& state = door.late_wrap;
  const Cursor before = LocalCursor(door);
  const std::size_t pending_before = door.ansi.AnsiSequence.size();
  AnsiPutChar(door.ansi, door.pc.console, c);
  const std::size_t pending_after = door.ansi.AnsiSequence.size();
  const Cursor after = LocalCursor(door);
  if (pending_before == 0) {
    if (pending_after > 0) {
      state.held.assign(1, static_cast<char>(c));
    } else {
      IdleByte(door, out, c, before, after);
    }
    return;
  }
  if (pending_after > 0) {
    if (pending_before == 1 && c == kEscape) {
      Glyph(out, ' ', before);  // the ESC before it was drawn; this one is pending now
      state.held.assign(1, static_cast<char>(c));
    } else if (state.held.size() < kHeldMost) {
      state.held.push_back(static_cast<char>(c));
    }
    return;
  }
  std::string sequence = std::move(state.held);
  state.held.clear();
  sequence.push_back(static_cast<char>(c));
  FinishedSequence(door, out, sequence, after);
}

}  // namespace

WrapMode ParseWrapSetting(std::string_view value) {
  if (host::SameWord(value, "vt")) return WrapMode::kVt;
  if (host::SameWord(value, "auto")) return WrapMode::kAuto;
  return WrapMode::kBbs;
}

bool ProbeLateWrap(Door& door) {
  machine::Machine& m = door.machine;
  while (machine::ComCarrier(m) && machine::ComCharReady(m)) machine::ComReadByte(m);
  RemoteWrite(door, kWrapProbe);
  int row = 0;
  bool answered = false;
  const std::int16_t first = TimedReadByte(door, AnswerWait_s(door.session));
  if (first == kTimedOut) return false;  // silence: nothing to throw away
  if (first == kEscape) {
    std::string answer;
    for (int n = 0; n < kAnswerMostBytes; ++n) {
      const std::int16_t byte = TimedReadByte(door, kAnswerByte_s);
      if (byte == kTimedOut) break;
      if (byte == kReportEnd) {
        answered = answer.size() > 1 && answer[0] == '[';
        break;
      }
      answer.push_back(static_cast<char>(byte));
    }
    // "[row;col": the row's digits
    for (std::size_t i = 1; answered && i < answer.size() && answer[i] != ';'; ++i) {
      if (answer[i] < '0' || answer[i] > '9' || row > kMostRow) {
        answered = false;
      } else {
        row = row * 10 + (answer[i] - '0');
      }
    }
  }
  if (!answered) {
    for (int n = 0; n < kDrainMostBytes && machine::ComCarrier(m) && TimedReadByte(door, kAnswerByte_s) != kTimedOut;
         ++n) {
    }
    return false;
  }
  return row == kVtRow;
}

void ChooseWrapMode(Door& door) {
  if (!door.session.Remote()) return;
  const std::optional<std::string> value = door.pc.dos.GetEnv(kWrapSettingName);
  switch (ParseWrapSetting(value.has_value() ? std::string_view(*value) : std::string_view())) {
    case WrapMode::kVt:
      door.late_wrap.active = true;
      break;
    case WrapMode::kAuto:
      door.late_wrap.active = door.session.Graphics && ProbeLateWrap(door);
      break;
    case WrapMode::kBbs:
      break;
  }
}

void LateWrapWrite(Door& door, std::string_view text) {
  const bool remote = door.session.Remote();
  std::string out;
  if (remote && !door.late_wrap.region_set && door.session.Graphics && !text.empty()) {
    door.late_wrap.region_set = true;
    out += "\x1b[1;" + std::to_string(machine::kOutputBottomRow) + "r";
    out += Position(LocalCursor(door));
  }
  for (const char c : text) RewriteByte(door, out, static_cast<std::uint8_t>(c));
  if (remote) RemoteWrite(door, out);
}

void EndLateWrap(Door& door) {
  if (!door.late_wrap.region_set || !door.session.Remote()) return;
  door.late_wrap.region_set = false;
  RemoteWrite(door, std::string(kWholeScreenScrolls) + Position(LocalCursor(door)));
}

}  // namespace door
