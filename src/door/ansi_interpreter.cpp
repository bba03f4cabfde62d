#include "door/ansi_interpreter.h"

#include <cstddef>
#include <string_view>

#include "host/ascii.h"
#include "host/pc_text_attribute.h"

namespace door {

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

// A byte with no sequence pending: a few controls of its own, the rest as characters.
void PutIdle(AnsiState& state, pc::Console& console, std::uint8_t c) {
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
      return;
    case kTab:
      // A blank in the last column wraps to column 1, itself a tab stop, which ends the tab.
      do {
        console.WriteChar(kBlank);
      } while ((console.WhereX() - 1) % kTabWidth != 0);
      return;
    case kFormFeed:
      console.ClrScr();
      return;
    default:
      console.WriteChar(c);
      return;
  }
}

// The byte after a lone ESC: "[" opens a sequence, anything else shows the ESC as a glyph.
void PutAfterEscape(AnsiState& state, pc::Console& console, std::uint8_t c) {
  if (c == kIntroducer) {
    state.AnsiSequence.PushByte(kIntroducer);
    return;
  }
  console.WriteChar(kEscape);
  if (c == kEscape) return;  // the new ESC stays pending
  // Straight to the console's character output: only its own controls act.
  console.WriteChar(c);
  state.AnsiSequence.Clear();
}

// The byte right after ESC "[": one-byte sequences, or the first digit of parameters.
void PutAfterIntroducer(AnsiState& state, pc::Console& console, std::uint8_t c) {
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
      return;
    case 'u':
      MoveTo(console, state.SavedColumn, state.SavedRow);
      return;
    case 'K':
      console.ClrEol();
      return;
    case 'H':
    case 'f':
      MoveTo(console, 1, 1);
      return;
    case 'A':
      MoveTo(console, column, row - 1);
      return;
    case 'B':
      MoveTo(console, column, row + 1);
      return;
    case 'C':
      MoveTo(console, column + 1, row);
      return;
    case 'D':
      MoveTo(console, column - 1, row);
      return;
    default:
      return;  // dropped
  }
}

// Carries out a sequence with parameters on its final byte.
void FinishSequence(const AnsiState& state, pc::Console& console, std::uint8_t c) {
  ParameterText text(state.AnsiSequence.view().substr(kIntroducerSeen), c);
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
      return;
    }
    case 'A':
      MoveTo(console, column, row - text.TakeNumber());
      return;
    case 'B':
      MoveTo(console, column, row + text.TakeNumber());
      return;
    case 'C':
      MoveTo(console, column + text.TakeNumber(), row);
      return;
    case 'D':
      MoveTo(console, column - text.TakeNumber(), row);
      return;
    case 'J':
      if (text.TakeNumber() == 2) console.ClrScr();
      return;
    case 'm': {
      std::uint8_t attribute = console.TextAttr();
      do {
        attribute = ApplyRendition(attribute, text.TakeNumber());
      } while (text.TakeSeparator());
      console.SetTextAttr(attribute);
      return;
    }
    default:
      return;  // K, s, u with parameters and all others
  }
}

// A byte after ESC "[" and a digit: more parameters, or the final byte.
void PutParameter(AnsiState& state, pc::Console& console, std::uint8_t c) {
  if (IsDigit(c) || c == kSeparator) {
    // A full buffer takes no more; the final byte then acts on what fits.
    state.AnsiSequence.PushByte(c);
    return;
  }
  FinishSequence(state, console, c);
  state.AnsiSequence.Clear();
}

}  // namespace

void AnsiPutChar(AnsiState& state, pc::Console& console, std::uint8_t c) {
  switch (state.AnsiSequence.size()) {
    case kIdle:
      PutIdle(state, console, c);
      return;
    case kEscapeSeen:
      PutAfterEscape(state, console, c);
      return;
    case kIntroducerSeen:
      PutAfterIntroducer(state, console, c);
      return;
    default:
      PutParameter(state, console, c);
      return;
  }
}

void AnsiWrite(AnsiState& state, pc::Console& console, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (state.AnsiSequence.size() == kIdle) {
      std::size_t end = at;
      while (end < text.size() && IsPlainText(static_cast<std::uint8_t>(text[end]))) ++end;
      if (end > at) {
        console.WriteGlyphs(text.substr(at, end - at));
        at = end;
        continue;
      }
    }
    AnsiPutChar(state, console, static_cast<std::uint8_t>(text[at]));
    ++at;
  }
}

}  // namespace door
