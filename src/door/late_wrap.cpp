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
constexpr std::string_view kControlSequenceIntroducer = "\x1b[";
constexpr char kStatusQueryFinal = 'n';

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

// Turns what the local interpreter did into the bytes that make a late-wrapping terminal
// show the local screen: absolute places instead of moves, wraps and homes made explicit.
class Rewriter final : public AnsiListener {
 public:
  Rewriter(std::string& out, bool graphics) : out_(out), graphics_(graphics) {}

  // A control byte's glyph has no form on the caller's terminal: a blank keeps its place. A
  // glyph in column 80 is followed by the wrap, made explicit.
  void Glyphs(std::string_view glyphs, int column) override {
    for (const char glyph : glyphs) {
      out_.push_back(static_cast<std::uint8_t>(glyph) < kFirstPrintable ? ' ' : glyph);
    }
    if (column + static_cast<int>(glyphs.size()) - 1 == machine::kScreenColumns) out_ += kCrLf;
  }
  void LineControl(std::uint8_t c) override { out_.push_back(static_cast<char>(c)); }
  void EraseLeft() override { out_ += kEraseLeft; }
  // Without graphics the caller is sent the form feed itself.
  void ClearScreen(AnsiClear by) override {
    if (by == AnsiClear::kFormFeed && !graphics_) {
      out_.push_back(static_cast<char>(kFormFeed));
    } else {
      out_ += kClearAndHome;
    }
  }
  void ClearToEndOfRow() override { out_ += kClearToEndOfRow; }
  void CursorMoved(int column, int row) override { out_ += Position(Cursor{column, row}); }
  // Sent as the place itself: some late-wrapping terminals take ESC[s for another command.
  void PositionSaved(int column, int row) override { out_ += Position(Cursor{column, row}); }
  void AttributeSet(std::uint8_t attribute) override { out_ += AnsiColorSequence(attribute).view(); }
  // The cursor report query changes no screen; the caller's terminal answers it.
  void StatusQuery(std::string_view parameters) override {
    out_ += kControlSequenceIntroducer;
    out_ += parameters;
    out_.push_back(kStatusQueryFinal);
  }
  // Both bytes were drawn as glyphs.
  void EscapeShown(int column, int row) override {
    out_ += "  ";
    out_ += Position(Cursor{column, row});
  }

 private:
  std::string& out_;
  bool graphics_;
};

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
  Rewriter rewriter(out, door.session.Graphics);
  AnsiWrite(door.ansi, door.pc.console, text, &rewriter);
  if (remote) RemoteWrite(door, out);
}

void EndLateWrap(Door& door) {
  if (!door.late_wrap.region_set || !door.session.Remote()) return;
  door.late_wrap.region_set = false;
  RemoteWrite(door, std::string(kWholeScreenScrolls) + Position(LocalCursor(door)));
}

}  // namespace door
