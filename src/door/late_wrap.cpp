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
constexpr std::string_view kWholeScreenScrolls = "\x1b[r";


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
  Rewriter(std::string& out, Door& door) : out_(out), door_(door), graphics_(door.session.Graphics) {}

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
  // Blanks to column 80 rather than ESC[K, which on a wider terminal would paint the row in
  // the current colour to its far end: the door's screen stays within 80 columns.
  void ClearToEndOfRow() override {
    const Cursor at = LocalCursor(door_);
    out_.append(static_cast<std::size_t>(machine::kScreenColumns - at.column + 1), ' ');
    out_ += Position(at);
  }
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
  Door& door_;
  bool graphics_;
};

}  // namespace

WrapMode ParseWrapSetting(std::string_view value) {
  if (value.empty() || host::SameWord(value, "auto")) return WrapMode::kAuto;
  if (host::SameWord(value, "vt")) return WrapMode::kVt;
  return WrapMode::kBbs;
}

void LateWrapWrite(Door& door, std::string_view text) {
  const bool remote = door.session.Remote();
  std::string out;
  if (remote && !door.late_wrap.region_set && door.session.Graphics && !text.empty()) {
    door.late_wrap.region_set = true;
    out += "\x1b[1;" + std::to_string(machine::kOutputBottomRow) + "r";
    out += Position(LocalCursor(door));
  }
  Rewriter rewriter(out, door);
  AnsiWrite(door.ansi, door.pc.console, text, &rewriter);
  if (remote) RemoteWrite(door, out);
}

void EndLateWrap(Door& door) {
  if (!door.late_wrap.region_set || !door.session.Remote()) return;
  door.late_wrap.region_set = false;
  RemoteWrite(door, std::string(kWholeScreenScrolls) + Position(LocalCursor(door)));
}

}  // namespace door
