// How PC text cells look on terminals with sixteen colours, eight colours, exactly 64 colour
// pairs, too few pairs and no colours at all.
#include "host/terminal/cell_style.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>

#include "host/host.h"

// after gtest: curses.h defines macros with common names
#include <curses.h>

namespace {

using host::TerminalColours;

constexpr TerminalColours kNoColours{false, 0, 0};
constexpr TerminalColours kEightColours64Pairs{true, 8, 64};  // xterm, linux, rxvt, tmux
constexpr TerminalColours kEightColours256Pairs{true, 8, 256};
constexpr TerminalColours kSixteenColours64Pairs{true, 16, 64};
constexpr TerminalColours k256Colours{true, 256, 65536};  // xterm-256color, tmux-256color
constexpr TerminalColours kEightColours16Pairs{true, 8, 16};

constexpr short kBright = 8;  // curses' bright colours follow the base eight

// What a cell should look like; fg/bg -1 for the terminal's default colours (pair 0).
struct Look {
  char32_t glyph;
  bool bold = false;
  bool dim = false;
  bool reverse = false;
  bool blink = false;
  short foreground = -1;
  short background = -1;
};

struct CellCase {
  std::string name;
  TerminalColours terminal;
  std::uint8_t character;
  std::uint8_t attribute;
  Look expected;
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

Look Coloured(char32_t glyph, short foreground, short background) {
  Look look{glyph};
  look.foreground = foreground;
  look.background = background;
  return look;
}
Look Bold(Look look) {
  look.bold = true;
  return look;
}
Look Dim(Look look) {
  look.dim = true;
  return look;
}
Look Reverse(Look look) {
  look.reverse = true;
  return look;
}
Look Blink(Look look) {
  look.blink = true;
  return look;
}

// The colours a pair number stands for, from the pairs the palette defines.
std::pair<short, short> ColoursOfPair(const host::Palette& palette, int pair) {
  if (pair == 0) return {-1, -1};
  for (const host::ColourPair& defined : host::PairsOf(palette)) {
    if (defined.number == pair) return {defined.foreground, defined.background};
  }
  ADD_FAILURE() << "pair " << pair << " is used but not defined";
  return {-2, -2};
}

class CellStyleTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellStyleTest, LooksAsThePcShowsIt) {
  const CellCase& c = GetParam();
  const host::Palette palette = host::ChoosePalette(c.terminal);
  const host::CursesCell cell = host::CellOnTerminal(palette, c.character, c.attribute);
  EXPECT_EQ(static_cast<std::uint32_t>(cell.glyph), static_cast<std::uint32_t>(c.expected.glyph));
  EXPECT_EQ(cell.look.style.bold, c.expected.bold);
  EXPECT_EQ(cell.look.style.dim, c.expected.dim);
  EXPECT_EQ(cell.look.style.reverse, c.expected.reverse);
  EXPECT_EQ(cell.look.style.blink, c.expected.blink);
  const auto [foreground, background] = ColoursOfPair(palette, cell.look.pair);
  EXPECT_EQ(foreground, c.expected.foreground);
  EXPECT_EQ(background, c.expected.background);
  EXPECT_LT(cell.look.pair, c.terminal.colour_pairs > 0 ? c.terminal.colour_pairs : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, CellStyleTest,
    ::testing::Values(
        // no colours: bright is bold, a background is reverse video, black on black is blank
        CellCase{"MonoGrey", kNoColours, 'A', 0x07, Look{U'A'}},
        CellCase{"MonoWhiteIsBold", kNoColours, 'A', 0x0F, Bold(Look{U'A'})},
        CellCase{"MonoDarkGreyIsBold", kNoColours, 'A', 0x08, Bold(Look{U'A'})},
        CellCase{"MonoStatusLineIsReverse", kNoColours, 'A', 0x70, Reverse(Look{U'A'})},
        CellCase{"MonoWhiteOnBlueIsBoldReverse", kNoColours, 'A', 0x1F, Bold(Reverse(Look{U'A'}))},
        CellCase{"MonoBlackOnBlackIsBlank", kNoColours, 'A', 0x00, Look{U' '}},
        CellCase{"MonoBlink", kNoColours, 'A', 0x87, Blink(Look{U'A'})},
        CellCase{"MonoCodePageGlyph", kNoColours, 0xDB, 0x07, Look{U'\u2588'}},
        // too few pairs for eight colours on eight: shown as without colours
        CellCase{"SixteenPairsIsMono", kEightColours16Pairs, 'A', 0x1E, Bold(Reverse(Look{U'A'}))},
        // eight colours and exactly 64 pairs: bright as bold, no pair for black on black
        CellCase{"Eight64YellowOnBlue", kEightColours64Pairs, 'A', 0x1E, Bold(Coloured(U'A', COLOR_YELLOW, COLOR_BLUE))},
        CellCase{"Eight64Brown", kEightColours64Pairs, 'A', 0x06, Coloured(U'A', COLOR_YELLOW, COLOR_BLACK)},
        CellCase{"Eight64StatusLine", kEightColours64Pairs, 'A', 0x70, Coloured(U'A', COLOR_BLACK, COLOR_WHITE)},
        CellCase{"Eight64BlackOnBlackIsBlank", kEightColours64Pairs, 'A', 0x00, Coloured(U' ', COLOR_WHITE, COLOR_BLACK)},
        CellCase{"Eight64DarkGreyIsDimGrey", kEightColours64Pairs, 'A', 0x08, Dim(Coloured(U'A', COLOR_WHITE, COLOR_BLACK))},
        CellCase{"Eight64BlackOnRed", kEightColours64Pairs, 'A', 0x40, Coloured(U'A', COLOR_BLACK, COLOR_RED)},
        CellCase{"Eight64BlinkingLightRed", kEightColours64Pairs, 'A', 0x8C, Blink(Bold(Coloured(U'A', COLOR_RED, COLOR_BLACK)))},
        // eight colours with a spare pair: black on black has its own
        CellCase{"Eight256BlackOnBlack", kEightColours256Pairs, 'A', 0x00, Coloured(U'A', COLOR_BLACK, COLOR_BLACK)},
        CellCase{"Eight256DarkGreyIsBoldBlack", kEightColours256Pairs, 'A', 0x08, Bold(Coloured(U'A', COLOR_BLACK, COLOR_BLACK))},
        CellCase{"Eight256LightCyanOnMagenta", kEightColours256Pairs, 'A', 0x5B, Bold(Coloured(U'A', COLOR_CYAN, COLOR_MAGENTA))},
        // sixteen colours, but pairs only for eight on eight
        CellCase{"Sixteen64PairsUsesBold", kSixteenColours64Pairs, 'A', 0x1E, Bold(Coloured(U'A', COLOR_YELLOW, COLOR_BLUE))},
        // sixteen colours: bright foregrounds as colours of their own
        CellCase{"SixteenYellowOnBlue", k256Colours, 'A', 0x1E, Coloured(U'A', COLOR_YELLOW + kBright, COLOR_BLUE)},
        CellCase{"SixteenDarkGrey", k256Colours, 'A', 0x08, Coloured(U'A', COLOR_BLACK + kBright, COLOR_BLACK)},
        CellCase{"SixteenBlackOnBlack", k256Colours, 'A', 0x00, Coloured(U'A', COLOR_BLACK, COLOR_BLACK)},
        CellCase{"SixteenStatusLine", k256Colours, 'A', 0x70, Coloured(U'A', COLOR_BLACK, COLOR_WHITE)},
        CellCase{"SixteenBlinkingWhiteOnGreen", k256Colours, 0x03, 0xAF, Blink(Coloured(U'\u2665', COLOR_WHITE + kBright, COLOR_GREEN))}),
    [](const ::testing::TestParamInfo<CellCase>& param) { return param.param.name; });

struct PaletteCase {
  std::string name;
  TerminalColours terminal;
  std::size_t looks;  // different looks of the 128 colour attributes (blink and glyph aside)
};

class PaletteTest : public ::testing::TestWithParam<PaletteCase> {};

// Every PC colour combination looks different from every other, as far as the terminal can
// show it; where the pair for black on black is missing, it is grey on black with a blank.
TEST_P(PaletteTest, TellsTheColoursApart) {
  const PaletteCase& c = GetParam();
  const host::Palette palette = host::ChoosePalette(c.terminal);
  std::set<std::array<int, 4>> looks;
  for (int attribute = 0; attribute < 128; ++attribute) {
    const host::CursesCell cell = host::CellOnTerminal(palette, 'A', static_cast<std::uint8_t>(attribute));
    looks.insert({cell.look.pair, cell.look.style.bold, cell.look.style.dim, cell.look.style.reverse});
    if (c.terminal.colour_pairs > 0) {
      EXPECT_LT(cell.look.pair, c.terminal.colour_pairs) << attribute;
    }
  }
  EXPECT_EQ(looks.size(), c.looks);
  std::set<short> numbers;
  for (const host::ColourPair& pair : host::PairsOf(palette)) {
    EXPECT_GT(pair.number, 0);
    EXPECT_LT(pair.number, c.terminal.colour_pairs);
    EXPECT_TRUE(numbers.insert(pair.number).second) << "pair " << pair.number << " defined twice";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PaletteTest,
    ::testing::Values(PaletteCase{"NoColours", kNoColours, 4},  // plain, bold, reverse, both
                      PaletteCase{"Eight64Pairs", kEightColours64Pairs, 127},
                      PaletteCase{"Eight256Pairs", kEightColours256Pairs, 128},
                      PaletteCase{"Sixteen64Pairs", kSixteenColours64Pairs, 127},
                      PaletteCase{"Sixteen", k256Colours, 128}),
    [](const ::testing::TestParamInfo<PaletteCase>& param) { return param.param.name; });

// A screen whose first row holds text and whose other rows are blank.
std::array<std::uint8_t, host::kScreenBytes> ScreenWithFirstRow(const std::string& text, std::uint8_t attribute) {
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    cells[i * 2] = static_cast<std::uint8_t>(text[i]);
    cells[i * 2 + 1] = attribute;
  }
  return cells;
}

struct TextCase {
  std::string name;
  TerminalColours terminal;
  std::uint8_t attribute;
  std::string expected;
};

class ScreenTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ScreenTextTest, KeepsTheColoursUpToTheLastRowWithText) {
  const TextCase& c = GetParam();
  const auto cells = ScreenWithFirstRow("Hi \x03", c.attribute);
  EXPECT_EQ(host::ScreenAsText(host::ChoosePalette(c.terminal), cells.data()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreenTextTest,
    ::testing::Values(TextCase{"NoColours", kNoColours, 0x1E, "Hi \u2665\r\n"},
                      TextCase{"EightColoursBoldForBright", kEightColours64Pairs, 0x1E, "\x1b[0;1;33;44mHi \u2665\x1b[0m\r\n"},
                      TextCase{"SixteenColours", k256Colours, 0x1E, "\x1b[0;93;44mHi \u2665\x1b[0m\r\n"},
                      TextCase{"Blink", k256Colours, 0x84, "\x1b[0;31;40;5mHi \u2665\x1b[0m\r\n"}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return param.param.name; });

TEST(ScreenTextTest, ABlankScreenLeavesNothing) {
  const auto cells = ScreenWithFirstRow("", 0x07);
  EXPECT_EQ(host::ScreenAsText(host::ChoosePalette(k256Colours), cells.data()), "");
}

}  // namespace
