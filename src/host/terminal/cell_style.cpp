/*
 * PC text attributes are turned into curses pairs and styles, or into SGR codes, at one of three
 * colour depths. ChoosePalette comes first, and its result has to go unchanged to the calls that
 * follow. PairsOf and LookOfAttribute number pairs through the same PairNumber, which is why a
 * look names a pair that was defined; a change to the numbering must stay in that one place.
 * ScreenAsText uses no curses pairs and writes its colours straight into the text.
 */
#include "host/terminal/cell_style.h"

#include "host/terminal/cp437.h"
#include "host/host.h"
#include "host/pc_text_attribute.h"

namespace host {

namespace {

constexpr int kBaseColours = 8;
constexpr int kAllForegrounds = 16;
constexpr short kBrightColourOffset = 8;  // curses' bright colours follow the eight base ones
constexpr std::uint8_t kLightGrey = 7;

// Select Graphic Rendition parameters (ECMA-48) for the last screen's text.
constexpr const char* kSgrReset = "\x1b[0m";
constexpr int kSgrBold = 1;
constexpr int kSgrBlink = 5;
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;

// The SGR sequence that sets a PC attribute from scratch.
std::string SgrOf(const Palette& palette, std::uint8_t attribute) {
  // Yellow on blue, 0x1E, gives "0;93;44" with sixteen colours and "0;1;33;44" with eight, where
  // bold stands for the bright bit. The table is needed because the PC and ANSI number the colours
  // in different orders.
  const int foreground = ForegroundOf(attribute);
  const bool bright = (foreground & kBrightBit) != 0;
  const bool bright_colours = palette.depth == ColourDepth::kSixteen;
  const int base = kAnsiColourOfPc[foreground & kForegroundBits];
  // The leading 0 clears what the attribute before it set, so bold or blink does not carry over.
  std::string sgr = "\x1b[0";
  if (bright && !bright_colours) sgr += ";" + std::to_string(kSgrBold);
  sgr += ";" + std::to_string((bright && bright_colours ? kSgrBrightForeground : kSgrForeground) + base);
  sgr += ";" + std::to_string(kSgrBackground + kAnsiColourOfPc[BackgroundOf(attribute)]);
  if ((attribute & kBlinkBit) != 0) sgr += ";" + std::to_string(kSgrBlink);
  return sgr + "m";
}

int ForegroundsOf(const Palette& palette) {
  return palette.depth == ColourDepth::kSixteen ? kAllForegrounds : kBaseColours;
}

// Curses keeps pair 0 for itself, so numbers move up by one when black on black has a pair. With
// eight colours, light grey on blue is 1 * 8 + 7 = 15, or 16 when moved up. The highest number is
// 64 with eight foregrounds and 128 with sixteen.
short PairNumber(const Palette& palette, int foreground, int background) {
  return static_cast<short>(background * ForegroundsOf(palette) + foreground + (palette.black_on_black_pair ? 1 : 0));
}

// Bright blue, PC colour 9, has base 4 in curses and becomes 12.
short CursesColourOf(int pc_colour) {
  const short base = kAnsiColourOfPc[pc_colour & kForegroundBits];
  return (pc_colour & kBrightBit) != 0 ? static_cast<short>(base + kBrightColourOffset) : base;
}

// NUL and 0xFF show as blanks on a PC screen.
bool IsBlankGlyph(std::uint8_t character) { return character == ' ' || character == 0x00 || character == 0xFF; }

}  // namespace

Palette ChoosePalette(const TerminalColours& terminal) {
  Palette palette;
  const int eight_on_eight = kBaseColours * kBaseColours;
  // Too few colours or pairs leave the default palette, which is monochrome.
  if (!terminal.has_colours || terminal.colours < kBaseColours || terminal.colour_pairs < eight_on_eight) {
    return palette;
  }
  // Sixteen foregrounds on eight backgrounds need 128 pairs besides pair 0, hence more than 128. A
  // terminal with 256 colours but 64 pairs falls back to eight.
  const bool sixteen = terminal.colours >= kAllForegrounds && terminal.colour_pairs > kAllForegrounds * kBaseColours;
  palette.depth = sixteen ? ColourDepth::kSixteen : ColourDepth::kEight;
  // Uses the depth set just above. It is false only for eight colours with exactly 64 pairs; the
  // sixteen-colour test has already asked for more than 128.
  palette.black_on_black_pair = terminal.colour_pairs > ForegroundsOf(palette) * kBaseColours;
  return palette;
}

std::vector<ColourPair> PairsOf(const Palette& palette) {
  std::vector<ColourPair> pairs;
  if (palette.depth == ColourDepth::kMonochrome) return pairs;
  for (int background = 0; background < kBaseColours; ++background) {
    for (int foreground = 0; foreground < ForegroundsOf(palette); ++foreground) {
      const short number = PairNumber(palette, foreground, background);
      // Comes up only for black on black without a pair of its own; init_pair cannot define pair
      // 0.
      if (number == 0) continue;
      pairs.push_back(ColourPair{number, CursesColourOf(foreground), CursesColourOf(background)});
    }
  }
  return pairs;
}

// The order matters: the bright bit is first turned into bold, and the black on black case then
// reads that bold to tell dark grey from black.
AttributeLook LookOfAttribute(const Palette& palette, std::uint8_t attribute) {
  AttributeLook look;
  look.style.blink = (attribute & kBlinkBit) != 0;
  int foreground = ForegroundOf(attribute);
  const int background = BackgroundOf(attribute);
  if (palette.depth == ColourDepth::kMonochrome) {
    look.style.bold = (foreground & kBrightBit) != 0;
    // Reverse video keeps a coloured background visible, even behind a space.
    if (background != 0) {
      look.style.reverse = true;
    } else if (foreground == 0) {
      look.blank = true;  // black on black shows nothing
    }
    return look;
  }
  if (palette.depth == ColourDepth::kEight && (foreground & kBrightBit) != 0) {
    look.style.bold = true;
    // Without this the number would run into the next background: 12 on black would be 0 * 8 + 12,
    // the same as 4 on background 1.
    foreground &= kForegroundBits;
  }
  // Foreground 0 with bold set is dark grey here. It is shown as dim light grey, and plain black
  // as a blank; both use pair 7, light grey on black.
  if (!palette.black_on_black_pair && foreground == 0 && background == 0) {
    if (look.style.bold) {
      look.style.bold = false;
      look.style.dim = true;
    } else {
      look.blank = true;
    }
    foreground = kLightGrey;
  }
  look.pair = PairNumber(palette, foreground, background);
  return look;
}

char32_t GlyphOf(const AttributeLook& look, std::uint8_t character) {
  return look.blank ? U' ' : Cp437ToUnicode(character);
}

CursesCell CellOnTerminal(const Palette& palette, std::uint8_t character, std::uint8_t attribute) {
  CursesCell cell;
  cell.look = LookOfAttribute(palette, attribute);
  cell.glyph = GlyphOf(cell.look, character);
  return cell;
}

// Reads two bytes for each cell of the screen, so `cells` must hold the whole of it; null gives an
// empty text.
std::string ScreenAsText(const Palette& palette, const std::uint8_t* cells) {
  std::string text;
  if (cells == nullptr) return text;
  const bool colours = palette.depth != ColourDepth::kMonochrome;
  // A space on a coloured background is not blank, as it can be seen. The blink bit and the
  // foreground do not count.
  const auto cell_blank = [&](int row, int column) {
    const std::size_t at = static_cast<std::size_t>(row * kScreenColumns + column) * 2;
    return IsBlankGlyph(cells[at]) && (cells[at + 1] & kBackgroundBits) == 0;
  };
  // Stays -1 when all cells are blank, and the text is then empty.
  int last_row = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      if (!cell_blank(row, column)) last_row = row;
    }
  }
  for (int row = 0; row <= last_row; ++row) {
    int end = kScreenColumns;
    while (end > 0 && cell_blank(row, end - 1)) --end;
    // No attribute has the value -1, so the first cell of a row always writes its colours, which
    // the reset at the end of the row before had cleared.
    int current = -1;
    for (int column = 0; column < end; ++column) {
      const std::size_t at = static_cast<std::size_t>(row * kScreenColumns + column) * 2;
      const std::uint8_t attribute = cells[at + 1];
      if (colours && attribute != current) {
        current = attribute;
        text += SgrOf(palette, attribute);
      }
      AppendUtf8(text, Cp437ToUnicode(cells[at]));
    }
    // Before the line end, so that a background colour does not spill into the next line.
    if (colours) text += kSgrReset;
    text += "\r\n";
  }
  return text;
}

}  // namespace host
