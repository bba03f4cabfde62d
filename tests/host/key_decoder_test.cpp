// The key decoder against what ncurses reports for the keys of xterm, the Linux console,
// rxvt and tmux: the PC keys that come out, as the PC keyboard BIOS numbers them.
#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// after gtest: curses.h defines macros with common names
#include <curses.h>

namespace {

using host::CursesKey;
using host::KeyCode;

// The keyboard BIOS's scan codes of F1-F12 alone and with Shift, Ctrl and Alt.
constexpr std::uint8_t kPlainF[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
constexpr std::uint8_t kShiftF[12] = {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88};
constexpr std::uint8_t kCtrlF[12] = {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A};
constexpr std::uint8_t kAltF[12] = {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C};

// A terminal as its description names F13: the decoder's layout is chosen from it.
struct Terminal {
  const char* name;
  const char* kf13;
};
constexpr Terminal kXterm{"xterm", "\x1b[1;2P"};
constexpr Terminal kLinux{"linux", "\x1b[25~"};
constexpr Terminal kRxvt{"rxvt", "\x1b[25~"};
constexpr Terminal kTmux{"tmux", "\x1b[1;2P"};
constexpr Terminal kScreen{"screen", nullptr};  // no F13 at all

CursesKey Fn(int number) { return CursesKey{true, static_cast<std::uint32_t>(KEY_F(number))}; }
CursesKey Code(int key) { return CursesKey{true, static_cast<std::uint32_t>(key)}; }
CursesKey Char(char32_t c) { return CursesKey{false, static_cast<std::uint32_t>(c)}; }
KeyCode Ext(std::uint8_t scan) { return KeyCode{0, scan}; }
KeyCode Ascii(std::uint8_t ascii) { return KeyCode{ascii, 0}; }

std::vector<CursesKey> Chars(const std::string& text) {
  std::vector<CursesKey> keys;
  for (const char c : text) keys.push_back(Char(static_cast<unsigned char>(c)));
  return keys;
}

struct DecodeCase {
  std::string name;
  Terminal terminal;
  std::vector<CursesKey> reported;  // then ncurses has nothing more
  std::vector<KeyCode> expected;
  bool resized = false;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

std::string Shown(const std::vector<KeyCode>& keys) {
  std::string text;
  for (const KeyCode& key : keys) {
    char item[16];
    std::snprintf(item, sizeof item, " %02X:%02X", key.ascii, key.scan);
    text += item;
  }
  return text.empty() ? " (none)" : text;
}

std::vector<DecodeCase> FunctionKeyCases() {
  std::vector<DecodeCase> cases;
  const auto add = [&](const Terminal& terminal, const std::string& key, int number, std::uint8_t scan) {
    cases.push_back(DecodeCase{std::string(terminal.name) + "_" + key, terminal, {Fn(number)}, {Ext(scan)}});
  };
  const auto none = [&](const Terminal& terminal, const std::string& key, int number) {
    cases.push_back(DecodeCase{std::string(terminal.name) + "_" + key, terminal, {Fn(number)}, {}});
  };
  for (const Terminal& terminal : {kXterm, kLinux, kRxvt, kTmux, kScreen}) {
    for (int i = 0; i < 12; ++i) add(terminal, "F" + std::to_string(i + 1), i + 1, kPlainF[i]);
  }
  // xterm's sets of twelve, which tmux follows
  for (const Terminal& terminal : {kXterm, kTmux}) {
    for (int i = 0; i < 12; ++i) {
      const std::string n = std::to_string(i + 1);
      add(terminal, "ShiftF" + n, 13 + i, kShiftF[i]);
      add(terminal, "CtrlF" + n, 25 + i, kCtrlF[i]);
      add(terminal, "AltF" + n, 49 + i, kAltF[i]);
    }
    none(terminal, "CtrlShiftF1", 37);
    none(terminal, "AltShiftF1", 61);
  }
  // the VT220's numbering: F13-F20 are Shift+F3-F10 (Shift+F1 and F2 send F11 and F12)
  for (const Terminal& terminal : {kLinux, kRxvt}) {
    for (int i = 2; i < 10; ++i) add(terminal, "ShiftF" + std::to_string(i + 1), 11 + i, kShiftF[i]);
  }
  add(kRxvt, "ShiftF11", 21, kShiftF[10]);
  add(kRxvt, "ShiftF12", 22, kShiftF[11]);
  for (int i = 0; i < 12; ++i) add(kRxvt, "CtrlF" + std::to_string(i + 1), 23 + i, kCtrlF[i]);
  none(kRxvt, "CtrlShiftF3", 35);
  return cases;
}

std::vector<DecodeCase> OtherCases() {
  const auto then = [](std::vector<CursesKey> first, const std::vector<CursesKey>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  return {
      // Alt as Esc and a letter or digit, in either case of letter
      {"AltA", kXterm, Chars("\x1b" "a"), {Ext(0x1E)}},
      {"AltD", kXterm, Chars("\x1b" "d"), {Ext(0x20)}},
      {"AltShiftD", kXterm, Chars("\x1b" "D"), {Ext(0x20)}},
      {"AltM", kLinux, Chars("\x1b" "m"), {Ext(0x32)}},
      {"AltQ", kRxvt, Chars("\x1b" "q"), {Ext(0x10)}},
      {"AltZ", kTmux, Chars("\x1b" "z"), {Ext(0x2C)}},
      {"AltO", kXterm, Chars("\x1b" "O"), {Ext(0x18)}},
      {"Alt1", kXterm, Chars("\x1b" "1"), {Ext(0x78)}},
      {"Alt9", kXterm, Chars("\x1b" "9"), {Ext(0x80)}},
      {"Alt0", kXterm, Chars("\x1b" "0"), {Ext(0x81)}},
      {"AltDThenAltF", kXterm, Chars("\x1b" "d\x1b" "f"), {Ext(0x20), Ext(0x21)}},
      // Esc and a function key, as rxvt sends Alt with one
      {"EscF9IsAltF9", kRxvt, {Char(0x1B), Fn(9)}, {Ext(0x70)}},
      {"EscShiftF3IsEscShiftF3", kRxvt, {Char(0x1B), Fn(13)}, {Ascii(27), Ext(0x56)}},
      {"EscHome", kXterm, {Char(0x1B), Code(KEY_HOME)}, {Ascii(27), Ext(0x47)}},
      // a lone Esc, and Esc before something that is no Alt key
      {"LoneEsc", kXterm, Chars("\x1b"), {Ascii(27)}},
      {"EscEsc", kXterm, Chars("\x1b\x1b"), {Ascii(27), Ascii(27)}},
      {"EscDot", kXterm, Chars("\x1b."), {Ascii(27), Ascii('.')}},
      {"EscEnter", kXterm, Chars("\x1b\r"), {Ascii(27), Ascii(13)}},
      {"EscBracketAlone", kXterm, Chars("\x1b["), {Ascii(27), Ascii('[')}},
      // sequences ncurses did not know are dropped whole, and what follows them is kept
      {"UnknownTildeSequence", kXterm, Chars("\x1b[99~x"), {Ascii('x')}},
      {"UnknownModifiedArrow", kXterm, Chars("\x1b[1;5Dy"), {Ascii('y')}},
      {"UnknownPrivateSequence", kLinux, Chars("\x1b[?25hz"), {Ascii('z')}},
      {"UnknownSs3Sequence", kXterm, Chars("\x1bOxa"), {Ascii('a')}},
      {"CutOffSequence", kXterm, Chars("\x1b[12;"), {}},
      {"EscAbandonsASequence", kXterm, Chars("\x1b[12\x1b" "d"), {Ext(0x20)}},
      {"FunctionKeyEndsASequence", kXterm, then(Chars("\x1b[1"), {Fn(9)}), {Ext(0x43)}},
      // cursor and editing keys, as ncurses reports them
      {"Home", kXterm, {Code(KEY_HOME)}, {Ext(0x47)}},
      {"KeypadHome", kXterm, {Code(KEY_A1)}, {Ext(0x47)}},
      {"Find", kLinux, {Code(KEY_FIND)}, {Ext(0x47)}},
      {"End", kXterm, {Code(KEY_END)}, {Ext(0x4F)}},
      {"Up", kXterm, {Code(KEY_UP)}, {Ext(0x48)}},
      {"Down", kXterm, {Code(KEY_DOWN)}, {Ext(0x50)}},
      {"Left", kXterm, {Code(KEY_LEFT)}, {Ext(0x4B)}},
      {"Right", kXterm, {Code(KEY_RIGHT)}, {Ext(0x4D)}},
      {"PageUp", kXterm, {Code(KEY_PPAGE)}, {Ext(0x49)}},
      {"PageDown", kXterm, {Code(KEY_NPAGE)}, {Ext(0x51)}},
      {"Insert", kXterm, {Code(KEY_IC)}, {Ext(0x52)}},
      {"Delete", kXterm, {Code(KEY_DC)}, {Ext(0x53)}},
      {"ShiftTab", kXterm, {Code(KEY_BTAB)}, {Ext(0x0F)}},
      {"MouseReportIsNoKey", kXterm, {Code(KEY_MOUSE)}, {}},
      {"Resize", kXterm, {Code(KEY_RESIZE)}, {}, true},
      // characters
      {"Letters", kXterm, Chars("Hi"), {Ascii('H'), Ascii('i')}},
      {"EnterAsCarriageReturn", kXterm, Chars("\r"), {Ascii(13)}},
      {"KeypadEnter", kXterm, {Code(KEY_ENTER)}, {Ascii(13)}},
      {"DelIsBackspace", kXterm, Chars("\x7f"), {Ascii(8)}},
      {"CtrlHIsBackspace", kXterm, Chars("\x08"), {Ascii(8)}},
      {"BackspaceKey", kXterm, {Code(KEY_BACKSPACE)}, {Ascii(8)}},
      {"CtrlAt", kXterm, {Char(0)}, {Ext(0x03)}},
      {"CtrlC", kXterm, Chars("\x03"), {Ascii(3)}},
      {"AccentedLetterInCodePage437", kXterm, {Char(U'\u00e9')}, {Ascii(0x82)}},
      {"CharacterOutsideCodePage437", kXterm, {Char(U'\u20ac')}, {}},
  };
}

std::vector<DecodeCase> AllCases() {
  std::vector<DecodeCase> cases = FunctionKeyCases();
  for (DecodeCase& c : OtherCases()) cases.push_back(std::move(c));
  return cases;
}

class KeyDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTest, GivesThePcKeys) {
  const DecodeCase& c = GetParam();
  host::KeyDecoder decoder(host::LayoutOfTerminal(c.terminal.kf13));
  std::vector<KeyCode> keys;
  bool resized = false;
  const auto collect = [&](const host::DecodedKeys& decoded) {
    for (std::size_t i = 0; i < decoded.count; ++i) keys.push_back(decoded.keys[i]);
    resized = resized || decoded.resized;
  };
  for (const CursesKey& reported : c.reported) collect(decoder.Take(reported));
  collect(decoder.Idle());
  EXPECT_EQ(Shown(keys), Shown(c.expected));
  EXPECT_EQ(resized, c.resized);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& param) { return param.param.name; });

// Sequences as the tokenizer reads them: Ctrl-X and Ctrl-Z, which cancel a sequence, are
// still keys; no key opens a control string, so the keys after Esc P or Esc ] are typed keys;
// Esc and one byte cut off by anything is Alt and that byte.
std::vector<DecodeCase> TokenCases() {
  return {
      {"EscThenCtrlX", kXterm, Chars("\x1b\x18"), {Ascii(27), Ascii(0x18)}},
      {"CtrlZEndsASequence", kXterm, Chars("\x1b[1\x1az"), {Ascii(0x1A), Ascii('z')}},
      {"AltPThenTyping", kXterm, Chars("\x1bPhi"), {Ext(0x19), Ascii('h'), Ascii('i')}},
      {"AltXThenTyping", kXterm, Chars("\x1bXyz"), {Ext(0x2D), Ascii('y'), Ascii('z')}},
      {"EscBracketCloseThenTyping", kXterm, Chars("\x1b]x\x07"), {Ascii(27), Ascii(']'), Ascii('x'), Ascii(7)}},
      {"AltNThenAKey", kXterm, Chars("\x1bNx"), {Ext(0x31), Ascii('x')}},
      {"AltBracketThenAltD", kXterm, Chars("\x1b[\x1b" "d"), {Ascii(27), Ascii('['), Ext(0x20)}},
      {"AltOThenEsc", kXterm, Chars("\x1bO\x1b"), {Ext(0x18), Ascii(27)}},
      {"EscapeSequenceWithIntermediateIsNoKey", kXterm, Chars("\x1b(Bq"), {Ascii('q')}},
      {"CharacterBeyondAsciiEndsASequence", kXterm, {Char(0x1B), Char('['), Char('1'), Char(U'\u00e9')}, {Ascii(0x82)}},
      {"EscThenCharacterBeyondAscii", kXterm, {Char(0x1B), Char(U'\u00e9')}, {Ascii(27), Ascii(0x82)}},
  };
}

INSTANTIATE_TEST_SUITE_P(Tokens, KeyDecoderTest, ::testing::ValuesIn(TokenCases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& param) { return param.param.name; });

TEST(KeyDecoderTest, AnEscHeldAcrossResultsIsDecodedWithWhatFollows) {
  // Esc arrives in one drain and its letter in the next: still Alt+D, as long as ncurses
  // did not run dry in between
  host::KeyDecoder decoder(host::FunctionKeyLayout::kXterm);
  EXPECT_EQ(decoder.Take(Char(0x1B)).count, 0u);
  const host::DecodedKeys decoded = decoder.Take(Char('d'));
  ASSERT_EQ(decoded.count, 1u);
  EXPECT_EQ(decoded.keys[0].scan, 0x20);
  EXPECT_EQ(decoder.Idle().count, 0u);
}

struct LayoutCase {
  std::string name;
  const char* kf13;
  host::FunctionKeyLayout expected;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, IsChosenByTheTerminalsF13) {
  EXPECT_EQ(host::LayoutOfTerminal(GetParam().kf13), GetParam().expected);
}

// F13 as the terminal descriptions give it
INSTANTIATE_TEST_SUITE_P(
    Descriptions, LayoutTest,
    ::testing::Values(LayoutCase{"Xterm", "\x1b[1;2P", host::FunctionKeyLayout::kXterm},
                      LayoutCase{"Tmux", "\x1b[1;2P", host::FunctionKeyLayout::kXterm},
                      LayoutCase{"XtermR6", "\x1b[25~", host::FunctionKeyLayout::kVt220},
                      LayoutCase{"XtermXfree86", "\x1bO2P", host::FunctionKeyLayout::kXterm},
                      LayoutCase{"FreeBsdConsole", "\x1b[Y", host::FunctionKeyLayout::kXterm},
                      LayoutCase{"Linux", "\x1b[25~", host::FunctionKeyLayout::kVt220},
                      LayoutCase{"Rxvt", "\x1b[25~", host::FunctionKeyLayout::kVt220},
                      LayoutCase{"Screen", nullptr, host::FunctionKeyLayout::kXterm}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return param.param.name; });

}  // namespace
