/*
 * Judges two parsed settings against a fixed table of four kinds of terminal and puts each verdict
 * into words. TerminalAdvice parses the values once, then for each table row joins the wrap
 * verdict and the charset verdict into one line, in table order. The two verdicts do not depend on
 * each other, and no terminal is asked anything: the answers quoted in the texts follow from the
 * row alone.
 */
#include "sysop/check/terminal_advice.h"

#include "door/late_wrap.h"
#include "host/line/utf8_line.h"

namespace wall {

namespace {

// PuTTY in CP437 has a value of its own because its verdict depends on its override and the
// locale, which the table cannot know.
enum class Glyphs { kUtf8, kCp437, kPuttyCp437 };

struct Terminal {
  const char* name;
  // True when the cursor stays in the last column after a full row and moves down only with the
  // next character. False when it moves down at once.
  bool wraps_late;
  Glyphs glyphs;
};

// PuTTY's UTF8Override (on by default) makes it decode UTF-8 whatever its character set says
// when the locale is UTF-8, as on a Linux desktop.
constexpr Terminal kTerminals[] = {
    {"xterm", true, Glyphs::kUtf8},
    {"PuTTY in UTF-8", true, Glyphs::kUtf8},
    {"PuTTY in CP437", true, Glyphs::kPuttyCp437},
    {"BBS terminals (SyncTERM, NetRunner)", false, Glyphs::kCp437},
};

// Only wraps_late matters here. For example, kVt with the SyncTERM row (false) gives the "wrong"
// text, and kBbs with the same row gives "right".
std::string WrapAdvice(door::WrapMode wrap, const Terminal& terminal) {
  switch (wrap) {
    case door::WrapMode::kAuto:
      return terminal.wraps_late ? "asked at the start, answers that it wraps late: the stream is rewritten to match"
                                 : "asked at the start, answers that it wraps at once (or does not answer): the "
                                   "door's own bytes";
    case door::WrapMode::kVt:
      return terminal.wraps_late ? "rewritten to match its late wrap"
                                 : "wrong: it wraps at once, so every full row gets an extra line";
    case door::WrapMode::kBbs:
      return terminal.wraps_late ? "wrong: after a full row and after a clear its rows stand out of place"
                                 : "right: the door's own bytes";
  }
  return "";
}

std::string CharsetAdvice(host::CharsetSetting charset, const Terminal& terminal) {
  switch (charset) {
    case host::CharsetSetting::kAuto:
      switch (terminal.glyphs) {
        case Glyphs::kUtf8: return "asked at the start, answers UTF-8: sent UTF-8";
        case Glyphs::kCp437: return "asked at the start, answers CP437 (or does not answer): sent CP437";
        case Glyphs::kPuttyCp437:
          return "asked at the start: sent UTF-8 while its UTF8Override (on by default) makes it UTF-8 in a UTF-8 "
                 "locale, CP437 otherwise";
      }
      // Reached only by a Glyphs value outside the three cases; the advice is then the empty
      // string.
      break;
    case host::CharsetSetting::kUtf8:
      switch (terminal.glyphs) {
        case Glyphs::kUtf8: return "right";
        // In UTF-8 the CP437 byte 0x82 (e acute) becomes C3 A9 and 0xCD (double rule) becomes E2
        // 95 90, and a CP437 terminal draws each of those bytes as a character.
        case Glyphs::kCp437: return "wrong: two or three junk characters for each glyph from 0x80 up";
        case Glyphs::kPuttyCp437: return "right only while its UTF8Override makes it UTF-8";
      }
      break;
    case host::CharsetSetting::kCp437:
      switch (terminal.glyphs) {
        case Glyphs::kUtf8: return "wrong: a replacement mark for each glyph from 0x80 up";
        case Glyphs::kCp437: return "right";
        case Glyphs::kPuttyCp437:
          return "wrong while its UTF8Override (on by default) makes it UTF-8 in a UTF-8 locale: set "
                 "UTF8Override=0 in its saved session, or use auto";
      }
      break;
  }
  return "";
}

}  // namespace

std::vector<std::string> TerminalAdvice(std::string_view wrap_value, std::string_view charset_value) {
  const door::WrapMode wrap = door::ParseWrapSetting(wrap_value);
  const host::CharsetSetting charset = host::ParseCharsetSetting(charset_value);
  std::vector<std::string> lines;
  for (const Terminal& terminal : kTerminals) {
    lines.push_back(std::string(terminal.name) + ": wrap " + WrapAdvice(wrap, terminal) + "; characters " +
                    CharsetAdvice(charset, terminal));
  }
  return lines;
}

}  // namespace wall
