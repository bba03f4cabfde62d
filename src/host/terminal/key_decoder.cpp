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
constexpr std::uint8_t kSingleShift3 = 'O';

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

// The keys of the tokens of one character.
class KeyDecoder::Tokens final : public Ecma48Listener {
 public:
  Tokens(KeyDecoder& decoder, DecodedKeys& out) : decoder_(decoder), out_(out) {}
  bool string_opened = false;

  void Text(std::uint8_t byte) override { decoder_.Character(byte, out_); }
  // ESC comes as a control only when it stands alone.
  void Control(std::uint8_t byte) override {
    if (byte == kEscape) {
      Push(out_, KeyCode{kEscape, 0});
    } else {
      decoder_.Character(byte, out_);
    }
  }
  void Escape(const Ecma48Sequence& sequence) override {
    if (sequence.intermediates.empty() && !sequence.malformed) decoder_.AltKey(sequence.final_byte, out_);
  }
  // SS2 is Alt+N to the keyboard; an SS3 key that ncurses did not know is dropped.
  void SingleShift(std::uint8_t shift, std::uint8_t byte) override {
    if (shift == kSingleShift3) return;
    decoder_.AltKey(shift, out_);
    decoder_.Character(byte, out_);
  }
  void StringStart(std::uint8_t introducer) override {
    decoder_.AltKey(introducer, out_);
    string_opened = true;
  }
  void Broken() override {
    if (decoder_.byte_after_escape_ != 0) decoder_.AltKey(decoder_.byte_after_escape_, out_);
  }

 private:
  KeyDecoder& decoder_;
  DecodedKeys& out_;
};

DecodedKeys KeyDecoder::Take(CursesKey key) {
  DecodedKeys out;
  if (key.function_key) {
    int number = 0;
    if (tokenizer_.AfterLoneEscape() && IsTerminalFunctionKey(key.code, number)) {
      PcFunctionKey pc_key = PcKeyOfTerminalKey(layout_, number);
      if (pc_key.modifier == Modifier::kNone) {
        Ecma48Listener ignored;
        tokenizer_.Abandon(ignored);
        pc_key.modifier = Modifier::kAlt;  // Esc and F1-F12: Alt+F1-F12
        std::uint8_t scan_code = 0;
        if (ScanOf(pc_key, scan_code)) PushExtended(out, scan_code);
        return out;
      }
    }
    Flush(out);
    FunctionKey(key.code, out);
  } else if (key.code >= kFirstNonAscii) {
    Flush(out);
    Character(key.code, out);
  } else {
    Feed(static_cast<std::uint8_t>(key.code), out);
  }
  return out;
}

DecodedKeys KeyDecoder::Idle() {
  DecodedKeys out;
  Flush(out);
  return out;
}

void KeyDecoder::Feed(std::uint8_t byte, DecodedKeys& out) {
  const bool after_lone_escape = tokenizer_.AfterLoneEscape();
  const bool cancels = tokenizer_.InSequence() && CancelsSequence(byte);  // Ctrl-X, Ctrl-Z: keys
  Tokens tokens(*this, out);
  tokenizer_.Feed(byte, tokens);
  if (cancels) Character(byte, out);
  if (tokens.string_opened) {
    Ecma48Listener ignored;
    tokenizer_.Abandon(ignored);
  }
  const bool two_bytes_held = after_lone_escape && tokenizer_.InSequence() && !tokenizer_.AfterLoneEscape();
  byte_after_escape_ = two_bytes_held ? byte : 0;
}

// A lone Esc comes out as Esc, Esc and one byte as that byte with Alt; a longer sequence cut
// off is dropped.
void KeyDecoder::Flush(DecodedKeys& out) {
  Tokens tokens(*this, out);
  tokenizer_.Abandon(tokens);
  byte_after_escape_ = 0;
}

void KeyDecoder::AltKey(std::uint8_t byte, DecodedKeys& out) {
  if (byte >= 'a' && byte <= 'z') {
    PushExtended(out, scan::kAltLetter[byte - 'a']);
  } else if (byte >= 'A' && byte <= 'Z') {
    PushExtended(out, scan::kAltLetter[byte - 'A']);
  } else if (byte >= '1' && byte <= '9') {
    PushExtended(out, static_cast<std::uint8_t>(scan::kAlt1 + (byte - '1')));
  } else if (byte == '0') {
    PushExtended(out, scan::kAlt0);
  } else {
    Push(out, KeyCode{kEscape, 0});
    Character(byte, out);
  }
}

void KeyDecoder::Character(std::uint32_t code, DecodedKeys& out) {
  if (code == kDelete || code == kBackspace) {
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
