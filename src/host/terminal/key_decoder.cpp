#include "host/terminal/key_decoder.h"

#include <curses.h>

#include <cstring>

#include "host/ascii.h"
#include "host/terminal/cp437.h"
#include "host/pc_keys.h"

namespace host {

namespace {

using namespace host::ascii;
constexpr std::uint8_t kFirstNonAscii = 0x80;

// The bytes of a control sequence between Esc [ and its final byte (ECMA-48).
constexpr std::uint32_t kFirstParameterByte = 0x20;
constexpr std::uint32_t kLastParameterByte = 0x3F;

// The VT220's F13 key, which terminals of its numbering send for Shift+F3.
constexpr const char* kVt220F13 = "\x1b[25~";

enum class Modifier { kNone, kShift, kCtrl, kAlt, kUnknown };

// A function key as the PC knows it: F1-F12 (index 0-11) with one modifier.
struct PcFunctionKey {
  Modifier modifier = Modifier::kUnknown;
  int index = 0;
};

constexpr int kKeysPerXtermSet = 12;
constexpr Modifier kXtermSets[] = {Modifier::kNone, Modifier::kShift,   Modifier::kCtrl,
                                   Modifier::kUnknown /* Ctrl+Shift */, Modifier::kAlt,
                                   Modifier::kUnknown /* Alt+Shift */};

// The VT220's numbering, as the Linux console and rxvt use it: runs of terminal keys and the
// PC keys they stand for (F13 is Shift+F3, F21 Shift+F11, F23 Ctrl+F1).
struct Vt220Range {
  int first;
  int last;
  Modifier modifier;
  int first_index;  // the PC key of `first`: 0 is F1
};
constexpr Vt220Range kVt220Ranges[] = {
    {1, 12, Modifier::kNone, 0}, {13, 22, Modifier::kShift, 2}, {23, 34, Modifier::kCtrl, 0}};

// The PC key of the terminal's F<number> (1-based).
PcFunctionKey PcKeyOfTerminalKey(FunctionKeyLayout layout, int number) {
  if (layout == FunctionKeyLayout::kXterm) {
    const int set = (number - 1) / kKeysPerXtermSet;
    if (set >= static_cast<int>(sizeof kXtermSets / sizeof kXtermSets[0])) return {};
    return {kXtermSets[set], (number - 1) % kKeysPerXtermSet};
  }
  for (const Vt220Range& range : kVt220Ranges) {
    if (number >= range.first && number <= range.last) return {range.modifier, range.first_index + number - range.first};
  }
  return {};
}

bool ScanOf(PcFunctionKey key, std::uint8_t& scan) {
  std::uint8_t first = 0;     // F1
  std::uint8_t eleventh = 0;  // F11; F12 follows
  switch (key.modifier) {
    case Modifier::kNone: first = scan::kF1; eleventh = scan::kF11; break;
    case Modifier::kShift: first = scan::kShiftF1; eleventh = scan::kShiftF11; break;
    case Modifier::kCtrl: first = scan::kCtrlF1; eleventh = scan::kCtrlF11; break;
    case Modifier::kAlt: first = scan::kAltF1; eleventh = scan::kAltF11; break;
    case Modifier::kUnknown: return false;
  }
  constexpr int kKeysBeforeF11 = 10;
  scan = static_cast<std::uint8_t>(key.index < kKeysBeforeF11 ? first + key.index : eleventh + key.index - kKeysBeforeF11);
  return true;
}

bool IsTerminalFunctionKey(std::uint32_t code, int& number) {
  constexpr int kHighestFunctionKey = 63;  // ncurses' KEY_F(0)-KEY_F(63)
  const int key = static_cast<int>(code);
  if (key < KEY_F(1) || key > KEY_F(kHighestFunctionKey)) return false;
  number = key - KEY_F(0);
  return true;
}

void Push(DecodedKeys& out, KeyCode key) {
  if (out.count < out.keys.size()) out.keys[out.count++] = key;
}

void PushExtended(DecodedKeys& out, std::uint8_t scan) { Push(out, KeyCode{0, scan}); }

}  // namespace

FunctionKeyLayout LayoutOfTerminal(const char* kf13) {
  return kf13 != nullptr && std::strcmp(kf13, kVt220F13) == 0 ? FunctionKeyLayout::kVt220 : FunctionKeyLayout::kXterm;
}

DecodedKeys KeyDecoder::Take(CursesKey key) {
  DecodedKeys out;
  if (key.function_key) {
    int number = 0;
    if (state_ == State::kEscape && IsTerminalFunctionKey(key.code, number)) {
      PcFunctionKey pc_key = PcKeyOfTerminalKey(layout_, number);
      if (pc_key.modifier == Modifier::kNone) {
        state_ = State::kGround;
        pc_key.modifier = Modifier::kAlt;  // Esc and F1-F12: Alt+F1-F12
        std::uint8_t scan_code = 0;
        if (ScanOf(pc_key, scan_code)) PushExtended(out, scan_code);
        return out;
      }
    }
    Flush(out);
    FunctionKey(key.code, out);
    return out;
  }
  const std::uint32_t code = key.code;
  switch (state_) {
    case State::kGround:
      Character(code, out);
      break;
    case State::kEscape:
      state_ = State::kGround;
      if (code == '[') {
        state_ = State::kEscapeBracket;
      } else if (code == 'O') {
        state_ = State::kEscapeO;
      } else if (code >= 'a' && code <= 'z') {
        PushExtended(out, scan::kAltLetter[code - 'a']);
      } else if (code >= 'A' && code <= 'Z') {
        PushExtended(out, scan::kAltLetter[code - 'A']);
      } else if (code >= '1' && code <= '9') {
        PushExtended(out, static_cast<std::uint8_t>(scan::kAlt1 + (code - '1')));
      } else if (code == '0') {
        PushExtended(out, scan::kAlt0);
      } else {
        Push(out, KeyCode{kEscape, 0});
        Character(code, out);  // a second Esc is held in its turn
      }
      break;
    case State::kEscapeBracket:
    case State::kControlSequence:
      if (code == kEscape) {
        state_ = State::kEscape;  // an Esc abandons the sequence and may begin another
      } else if (code >= kFirstParameterByte && code <= kLastParameterByte) {
        state_ = State::kControlSequence;
      } else {
        state_ = State::kGround;  // the final byte: the unknown sequence is dropped whole
      }
      break;
    case State::kEscapeO:
      state_ = code == kEscape ? State::kEscape : State::kGround;
      break;
  }
  return out;
}

DecodedKeys KeyDecoder::Idle() {
  DecodedKeys out;
  Flush(out);
  return out;
}

void KeyDecoder::Flush(DecodedKeys& out) {
  switch (state_) {
    case State::kGround:
    case State::kControlSequence:  // cut off: dropped
      break;
    case State::kEscape:
      Push(out, KeyCode{kEscape, 0});
      break;
    case State::kEscapeBracket:
      Push(out, KeyCode{kEscape, 0});
      Push(out, KeyCode{'[', 0});
      break;
    case State::kEscapeO:
      PushExtended(out, scan::kAltLetter['o' - 'a']);
      break;
  }
  state_ = State::kGround;
}

void KeyDecoder::Character(std::uint32_t code, DecodedKeys& out) {
  if (code == kEscape) {
    state_ = State::kEscape;
  } else if (code == kDelete || code == kBackspace) {
    Push(out, KeyCode{kBackspace, 0});
  } else if (code == 0) {
    PushExtended(out, scan::kCtrlAt);  // the PC reports Ctrl-@ as an extended key
  } else if (code < kDelete) {
    Push(out, KeyCode{static_cast<std::uint8_t>(code), 0});
  } else {
    std::uint8_t byte = 0;
    if (UnicodeToCp437(static_cast<char32_t>(code), byte) && byte >= kFirstNonAscii) Push(out, KeyCode{byte, 0});
  }
}

void KeyDecoder::FunctionKey(std::uint32_t code, DecodedKeys& out) {
  int number = 0;
  if (IsTerminalFunctionKey(code, number)) {
    std::uint8_t scan_code = 0;
    if (ScanOf(PcKeyOfTerminalKey(layout_, number), scan_code)) PushExtended(out, scan_code);
    return;
  }
  switch (static_cast<int>(code)) {
    case KEY_BACKSPACE: Push(out, KeyCode{kBackspace, 0}); return;
    case KEY_ENTER: Push(out, KeyCode{kCarriageReturn, 0}); return;
    case KEY_BTAB: PushExtended(out, scan::kShiftTab); return;
    case KEY_HOME: case KEY_FIND: case KEY_A1: PushExtended(out, scan::kHome); return;
    case KEY_END: case KEY_SELECT: case KEY_C1: PushExtended(out, scan::kEnd); return;
    case KEY_UP: PushExtended(out, scan::kUp); return;
    case KEY_DOWN: PushExtended(out, scan::kDown); return;
    case KEY_LEFT: PushExtended(out, scan::kLeft); return;
    case KEY_RIGHT: PushExtended(out, scan::kRight); return;
    case KEY_PPAGE: case KEY_A3: PushExtended(out, scan::kPageUp); return;
    case KEY_NPAGE: case KEY_C3: PushExtended(out, scan::kPageDown); return;
    case KEY_IC: PushExtended(out, scan::kInsert); return;
    case KEY_DC: PushExtended(out, scan::kDelete); return;
    case KEY_RESIZE: out.resized = true; return;
    default: return;  // a key the PC keyboard lacks (a mouse report, Ctrl+arrows, ...)
  }
}

}  // namespace host
