// How a cell of the PC's text screen looks on the sysop's terminal: the glyph, the curses
// colour pair and the text style for each (character, attribute), chosen by what colours
// the terminal offers. Pure, so that the fallbacks for terminals with fewer colours can be
// checked as a table; the drawing applies the choice with ncurses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The colours a terminal offers, as ncurses reports them once start_color() has run.
struct TerminalColours {
  bool has_colours = false;  // has_colors()
  int colours = 0;           // COLORS
  int colour_pairs = 0;      // COLOR_PAIRS, counting pair 0 (fixed to the default colours)
};

enum class ColourDepth {
  kMonochrome,  // no colours, or pairs for fewer than the eight colours on eight
  kEight,       // eight colours: a bright foreground is shown bold in its base colour
  kSixteen,     // sixteen foreground colours on the eight backgrounds
};

// The way this terminal shows PC colours.
struct Palette {
  ColourDepth depth = ColourDepth::kMonochrome;
  // False on a terminal with exactly 64 pairs: pair 0 cannot be defined, so one of the 64
  // combinations of eight colours goes without; black on black is the one left out, as a
  // blank looks the same in grey on black (dark grey on black becomes dim grey).
  bool black_on_black_pair = true;
};

Palette ChoosePalette(const TerminalColours& terminal);

// A colour pair that the palette uses, with curses colour numbers (COLOR_BLACK ... and,
// for bright colours, 8 more).
struct ColourPair {
  short number = 0;
  short foreground = 0;
  short background = 0;
};

// Every pair the palette uses, to be defined with init_pair once colours are started.
std::vector<ColourPair> PairsOf(const Palette& palette);

struct TextStyle {
  bool bold = false;
  bool dim = false;
  bool reverse = false;
  bool blink = false;
};

// How every cell in one PC text attribute looks, whatever its character. Without colours,
// a bright foreground is bold, any background but black is reverse video and black on black
// is a blank; blink is blink on every terminal.
struct AttributeLook {
  TextStyle style;
  int pair = 0;        // 0: the terminal's default colours (the monochrome palette)
  bool blank = false;  // the character is not shown (black on black where it has no pair)
};

AttributeLook LookOfAttribute(const Palette& palette, std::uint8_t attribute);

// The glyph of a code page 437 character in a cell of that look.
char32_t GlyphOf(const AttributeLook& look, std::uint8_t character);

// One cell as curses draws it.
struct CursesCell {
  char32_t glyph = U' ';
  AttributeLook look;
};

// The look of a code page 437 character in a PC text attribute: LookOfAttribute and GlyphOf.
CursesCell CellOnTerminal(const Palette& palette, std::uint8_t character, std::uint8_t attribute);

// An 80 x 25 screen of (character, attribute) cells as UTF-8 text, up to its last row that
// is not blank, each row with CR LF and, with colours, SGR colour codes (ECMA-48): what
// stays readable on the terminal after the door has given it back.
std::string ScreenAsText(const Palette& palette, const std::uint8_t* cells);

}  // namespace host
