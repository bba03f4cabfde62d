#include "host/terminal/escaped_text.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;

// The length of the UTF-8 sequence of a printable character at the start of `text`, or 0
// for a byte that starts none (a C1 control, a surrogate, an overlong form, a stray byte).
std::size_t PrintableUtf8Length(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // U+0080-U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string EscapedText(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte >= kFirstPrintable && byte < kDelete) {
      out += text[at++];
      continue;
    }
    if (const std::size_t length = byte > kDelete ? PrintableUtf8Length(text.substr(at)) : 0; length != 0) {
      out += text.substr(at, length);
      at += length;
      continue;
    }
    char escaped[8];
    switch (byte) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte));
        out += escaped;
    }
    ++at;
  }
  return out;
}

std::string ShownValue(std::string_view text) {
  if (text.size() <= kLongestShownValue) return EscapedText(text);
  return EscapedText(text.substr(0, kLongestShownValue)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace host
