/*
 * Converts between code page 437 bytes and Unicode, and writes Unicode as UTF-8. Both directions
 * read the same two constant glyph tables: decoding indexes them by byte, encoding searches them
 * for the character. The string conversions send each byte through the decoder and append the
 * result in UTF-8. Nothing is kept between calls, so they may come in any order.
 */
#include "host/terminal/cp437.h"

#include <array>

#include "host/ascii.h"

namespace host {

namespace {

// Glyphs of the bytes 0x00-0x1F: the PC's symbols, not control functions.
constexpr std::array<char16_t, 32> kLowGlyphs = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

constexpr char16_t kHouse = u'\u2302';  // the glyph of 0x7F

// Glyphs of the bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u' ',
};

constexpr std::uint8_t kFirstHigh = 0x80;
constexpr std::uint8_t kDel = 0x7F;
// The last entry of kHighGlyphs, index 127, is the blank that this byte shows.
constexpr std::uint8_t kNbspByte = 0xFF;
constexpr char32_t kNbsp = U'\u00A0';
constexpr char32_t kReplacement = U'\uFFFD';

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  // The order of the tests matters: 0x7F is below kFirstHigh too, so without its own test first it
  // would come out as U+007F instead of the house. For a high byte, 0xE1 gives index 0x61, which
  // holds U+00DF.
  if (byte < kLowGlyphs.size()) return kLowGlyphs[byte];
  if (byte == kDel) return kHouse;
  if (byte < kFirstHigh) return byte;
  return kHighGlyphs[byte - kFirstHigh];
}

// On false, `byte` is left as the caller had it. That is the result for U+0001-U+001F and U+007F
// as well, since the tables hold glyphs and not control characters.
bool UnicodeToCp437(char32_t code_point, std::uint8_t& byte) {
  if (code_point == 0) {
    byte = 0;
    return true;
  }
  if (code_point >= U' ' && code_point < kDel) {
    byte = static_cast<std::uint8_t>(code_point);
    return true;
  }
  if (code_point == kNbsp) {
    byte = kNbspByte;
    return true;
  }
  if (code_point == kHouse) {
    byte = kDel;
    return true;
  }
  // 0x00 and 0xFF share the blank with 0x20, which the ASCII case above has taken
  for (std::size_t i = 1; i < kLowGlyphs.size(); ++i) {
    if (kLowGlyphs[i] == code_point) {
      byte = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  // The bound stops one short of the end to leave out the blank of 0xFF. U+2588 is found at index
  // 91 and gives 0x80 + 91 = 0xDB.
  for (std::size_t i = 0; i + 1 < kHighGlyphs.size(); ++i) {
    if (kHighGlyphs[i] == code_point) {
      byte = static_cast<std::uint8_t>(kFirstHigh + i);
      return true;
    }
  }
  return false;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF have no valid UTF-8 form, so they are replaced before the
  // length is chosen.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The lead byte takes the bits above the low six: U+00E9 becomes C3 A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+2588 becomes E2 96 88, six bits in each byte after the lead.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Cp437ToUtf8(const std::uint8_t* bytes, std::size_t length) {
  std::string out;
  // A lower bound, as each byte yields at least one; glyphs outside ASCII take two or three, so
  // the string may still grow.
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) AppendUtf8(out, Cp437ToUnicode(bytes[i]));
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  // The bytes must be read as unsigned: where char is signed, those from 0x80 up would be
  // negative.
  return Cp437ToUtf8(reinterpret_cast<const std::uint8_t*>(cp437.data()), cp437.size());
}

std::string Cp437ForTerminal(std::string_view cp437, bool utf8) {
  return utf8 ? Cp437ToUtf8(cp437) : ascii::WithControlBytesShown(cp437);
}

}  // namespace host
