#include "door/ansi_interpreter.h"

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "host/ascii.h"
#include "host/pc_text_attribute.h"

namespace door {

// Apart from the host's ECMA-48 tokenizer: any byte but a digit or ";" ends a sequence, an ESC without "[" is drawn.
namespace {

// Control bytes with a meaning of their own while no sequence is pending.
using namespace host::ascii;
constexpr std::uint8_t kBlank = ' ';
// The control sequence introducer's second byte (ECMA-48 CSI as ESC [).
constexpr std::uint8_t kIntroducer = '[';
constexpr std::uint8_t kSeparator = ';';

// The length of AnsiSequence is the interpreter's state; 3 or more means parameters.
constexpr std::size_t kIdle = 0;
constexpr std::size_t kEscapeSeen = 1;
constexpr std::size_t kIntroducerSeen = 2;

// Tab stops stand in columns 1, 9, 17, ...
constexpr int kTabWidth = 8;

// Select graphic rendition numbers understood (ECMA-48 SGR).
constexpr std::uint16_t kSgrReset = 0;
constexpr std::uint16_t kSgrBright = 1;
constexpr std::uint16_t kSgrBlink = 5;
constexpr std::uint16_t kSgrForegroundFirst = 30;
constexpr std::uint16_t kSgrForegroundLast = 37;
constexpr std::uint16_t kSgrBackgroundFirst = 40;
constexpr std::uint16_t kSgrBackgroundLast = 47;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Outside a sequence these bytes are glyphs and nothing else: every control of the
// interpreter or the console is below the blank, or DEL.
bool IsPlainText(std::uint8_t c) { return c >= kBlank && c != kDelete; }

// The parameter text of a finished sequence (the bytes after ESC "[", then the final byte),
// read from the front as the sequence's actions take numbers and separators off it.
class ParameterText {
 public:
  ParameterText(std::string_view parameters, std::uint8_t final_byte)
      : parameters_(parameters), final_byte_(final_byte) {}

  // The next byte, or 0 past the final byte.
  std::uint8_t Peek() const {
    if (position_ < parameters_.size()) return static_cast<std::uint8_t>(parameters_[position_]);
    return position_ == parameters_.size() ? final_byte_ : 0;
  }
  // Removes a leading ";" and says whether there was one.
  bool TakeSeparator() {
    if (Peek() != kSeparator) return false;
    ++position_;
    return true;
  }
  // Reads and removes the leading run of digits in 16-bit wrapping arithmetic; 0 when none.
  std::uint16_t TakeNumber() {
    std::uint16_t number = 0;
    while (IsDigit(Peek())) {
      number = static_cast<std::uint16_t>(number * 10 + (Peek() - '0'));
      ++position_;
    }
    return number;
  }

 private:
  std::string_view parameters_;
  std::uint8_t final_byte_;
  std::size_t position_ = 0;
};

// Moves the cursor to a window position, each coordinate taken modulo 256 first; a target
// outside the window leaves the cursor where it is rather than being clamped to the edge.
void MoveTo(pc::Console& console, int column, int row) {
  const int target_column = static_cast<std::uint8_t>(column);
  const int target_row = static_cast<std::uint8_t>(row);
  if (target_column < 1 || target_column > console.WindowWidth()) return;
  if (target_row < 1 || target_row > console.WindowHeight()) return;
  console.GotoXY(target_column, target_row);
}

// The attribute after one select-graphic-rendition number; unknown numbers change nothing.
std::uint8_t ApplyRendition(std::uint8_t attribute, std::uint16_t number) {
  if (number == kSgrReset) return host::kLightGreyOnBlack;
  if (number == kSgrBright) return static_cast<std::uint8_t>(attribute | host::kBrightBit);
  if (number == kSgrBlink) return static_cast<std::uint8_t>(attribute | host::kBlinkBit);
  if (number >= kSgrForegroundFirst && number <= kSgrForegroundLast) {
    const std::uint8_t colour = host::kPcColourOfAnsi[number - kSgrForegroundFirst];
    return static_cast<std::uint8_t>((attribute & ~host::kForegroundBits) | colour);
  }
  if (number >= kSgrBackgroundFirst && number <= kSgrBackgroundLast) {
    const std::uint8_t colour = host::kPcColourOfAnsi[number - kSgrBackgroundFirst];
    return static_cast<std::uint8_t>((attribute & ~host::kBackgroundBits) | (colour << host::kBackgroundShift));
  }
  return attribute;
}

// Stands in for the listener when there is none: each report compiles to nothing, so the
// interpreter unheard runs as if it told no one. Whether anyone listens is asked once a call.
struct Unheard {
  void Glyphs(std::string_view, int) {}
  void LineControl(std::uint8_t) {}
  void EraseLeft() {}
  void ClearScreen(AnsiClear) {}
  void ClearToEndOfRow() {}
  void CursorMoved(int, int) {}
  void PositionSaved(int, int) {}
  void AttributeSet(std::uint8_t) {}
  void StatusQuery(std::string_view) {}
  void EscapeShown(int, int) {}
};

// Tells the listener where a cursor move left the cursor.
template <class Listener>
void TellMoved(const pc::Console& console, Listener& listener) {
  listener.CursorMoved(console.WhereX(), console.WhereY());
}

// Draws one byte as a glyph and tells the listener.
template <class Listener>
void WriteGlyph(pc::Console& console, std::uint8_t c, Listener& listener) {
  const int column = console.WhereX();
  console.WriteChar(c);
  const char glyph = static_cast<char>(c);
  listener.Glyphs(std::string_view(&glyph, 1), column);
}

// Draws a run of plain text; a listener hears of it a row's stretch at a time.
template <class Listener>
void WriteRun(pc::Console& console, std::string_view run, Listener& listener) {
  if constexpr (std::is_same_v<Listener, Unheard>) {
    console.WriteGlyphs(run);
  } else {
    while (!run.empty()) {
      const int column = console.WhereX();
      const auto room = static_cast<std::size_t>(console.WindowWidth() - column + 1);
      const std::string_view stretch = run.substr(0, room);
      console.WriteGlyphs(stretch);
      listener.Glyphs(stretch, column);
      run.remove_prefix(stretch.size());
    }
  }
}

// A byte with no sequence pending: a few controls of its own, the rest as characters.
template <class Listener>
void PutIdle(AnsiState& state, pc::Console& console, std::uint8_t c, Listener& listener) {
  switch (c) {
    case kEscape:
      state.AnsiSequence.PushByte(kEscape);
      return;
    case kNul:
      return;
    case kBackspace:
    case kDelete:
      if (console.WhereX() == 1) return;
      console.WriteChar(kBackspace);
      console.WriteChar(kBlank);
      console.WriteChar(kBackspace);
      listener.EraseLeft();
      return;
    case kTab:
      // A blank in the last column wraps to column 1, itself a tab stop, which ends the tab.
      do {
        WriteGlyph(console, kBlank, listener);
      } while ((console.WhereX() - 1) % kTabWidth != 0);
      return;
    case kFormFeed:
      console.ClrScr();
      listener.ClearScreen(AnsiClear::kFormFeed);
      return;
    case kBel:
    case kCarriageReturn:
    case kLineFeed:
      console.WriteChar(c);
      listener.LineControl(c);
      return;
    default:
      WriteGlyph(console, c, listener);
      return;
  }
}

// The byte after a lone ESC: "[" opens a sequence, anything else shows the ESC as a glyph.
template <class Listener>
void PutAfterEscape(AnsiState& state, pc::Console& console, std::uint8_t c, Listener& listener) {
  if (c == kIntroducer) {
    state.AnsiSequence.PushByte(kIntroducer);
    return;
  }
  if (c == kEscape) {
    WriteGlyph(console, kEscape, listener);
    return;  // the new ESC stays pending
  }
  console.WriteChar(kEscape);
  // Straight to the console's character output: only its own controls act.
  console.WriteChar(c);
  state.AnsiSequence.Clear();
  listener.EscapeShown(console.WhereX(), console.WhereY());
}

// The byte right after ESC "[": one-byte sequences, or the first digit of parameters.
template <class Listener>
void PutAfterIntroducer(AnsiState& state, pc::Console& console, std::uint8_t c, Listener& listener) {
  if (IsDigit(c)) {
    state.AnsiSequence.PushByte(c);
    return;
  }
  state.AnsiSequence.Clear();
  const int column = console.WhereX();
  const int row = console.WhereY();
  switch (c) {
    case 's':
      state.SavedRow = static_cast<std::int16_t>(row);
      state.SavedColumn = static_cast<std::int16_t>(column);
      listener.PositionSaved(column, row);
      return;
    case 'u':
      MoveTo(console, state.SavedColumn, state.SavedRow);
      break;
    case 'K':
      console.ClrEol();
      listener.ClearToEndOfRow();
      return;
    case 'H':
    case 'f':
      MoveTo(console, 1, 1);
      break;
    case 'A':
      MoveTo(console, column, row - 1);
      break;
    case 'B':
      MoveTo(console, column, row + 1);
      break;
    case 'C':
      MoveTo(console, column + 1, row);
      break;
    case 'D':
      MoveTo(console, column - 1, row);
      break;
    default:
      return;  // dropped
  }
  TellMoved(console, listener);
}

// Carries out a sequence with parameters on its final byte.
template <class Listener>
void FinishSequence(const AnsiState& state, pc::Console& console, std::uint8_t c, Listener& listener) {
  const std::string_view parameters = state.AnsiSequence.view().substr(kIntroducerSeen);
  ParameterText text(parameters, c);
  const int column = console.WhereX();
  const int row = console.WhereY();
  switch (c) {
    case 'H':
    case 'f': {
      const std::uint16_t target_row = text.TakeNumber();
      if (!text.TakeSeparator()) {
        MoveTo(console, 1, target_row);
      } else if (IsDigit(text.Peek())) {
        MoveTo(console, text.TakeNumber(), target_row);
      }
      break;
    }
    case 'A':
      MoveTo(console, column, row - text.TakeNumber());
      break;
    case 'B':
      MoveTo(console, column, row + text.TakeNumber());
      break;
    case 'C':
      MoveTo(console, column + text.TakeNumber(), row);
      break;
    case 'D':
      MoveTo(console, column - text.TakeNumber(), row);
      break;
    case 'J':
      if (text.TakeNumber() != 2) return;
      console.ClrScr();
      listener.ClearScreen(AnsiClear::kEraseDisplay);
      return;
    case 'm': {
      std::uint8_t attribute = console.TextAttr();
      do {
        attribute = ApplyRendition(attribute, text.TakeNumber());
      } while (text.TakeSeparator());
      console.SetTextAttr(attribute);
      listener.AttributeSet(attribute);
      return;
    }
    case 'n':
      listener.StatusQuery(parameters);
      return;
    default:
      return;  // K, s, u with parameters and all others
  }
  TellMoved(console, listener);
}

// A byte after ESC "[" and a digit: more parameters, or the final byte.
template <class Listener>
void PutParameter(AnsiState& state, pc::Console& console, std::uint8_t c, Listener& listener) {
  if (IsDigit(c) || c == kSeparator) {
    // A full buffer takes no more; the final byte then acts on what fits.
    state.AnsiSequence.PushByte(c);
    return;
  }
  FinishSequence(state, console, c, listener);
  state.AnsiSequence.Clear();
}

// One byte, told to the listener. Inlined into both entry points: a call per byte of a
// sequence, with the whole interpreter behind it, costs more than the work.
template <class Listener>
[[gnu::always_inline]] inline void Put(AnsiState& state, pc::Console& console, std::uint8_t c, Listener& listener) {
  switch (state.AnsiSequence.size()) {
    case kIdle:
      PutIdle(state, console, c, listener);
      return;
    case kEscapeSeen:
      PutAfterEscape(state, console, c, listener);
      return;
    case kIntroducerSeen:
      PutAfterIntroducer(state, console, c, listener);
      return;
    default:
      PutParameter(state, console, c, listener);
      return;
  }
}

// A string: runs of plain text at once, the other bytes one by one.
template <class Listener>
void Write(AnsiState& state, pc::Console& console, std::string_view text, Listener& listener) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (state.AnsiSequence.size() == kIdle) {
      std::size_t end = at;
      while (end < text.size() && IsPlainText(static_cast<std::uint8_t>(text[end]))) ++end;
      if (end > at) {
        WriteRun(console, text.substr(at, end - at), listener);
        at = end;
        continue;
      }
    }
    Put(state, console, static_cast<std::uint8_t>(text[at]), listener);
    ++at;
  }
}

}  // namespace

void AnsiPutChar(AnsiState& state, pc::Console& console, std::uint8_t c, AnsiListener* listener) {
  if (listener == nullptr) {
    Unheard unheard;
    Put(state, console, c, unheard);
  } else {
    Put(state, console, c, *listener);
  }
}

void AnsiWrite(AnsiState& state, pc::Console& console, std::string_view text, AnsiListener* listener) {
  if (listener == nullptr) {
    Unheard unheard;
    Write(state, console, text, unheard);
  } else {
    Write(state, console, text, *listener);
  }
}

}  // namespace door
