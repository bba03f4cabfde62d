/*
 * Sorts a configuration text by its fifth line and splits such a text into lines. Both functions
 * feed the bytes in order through one pc::LineEndRule per call, which tells characters, line ends
 * and the text's end apart. Neither keeps anything between calls.
 */
#include "door/config_form.h"

#include <cstdint>

#include "pc/line_ends.h"
#include "pc/short_string.h"
#include "pc/text_file.h"

namespace door {

namespace {

constexpr int kLockedSpeedLine = 5;
constexpr std::uint8_t kBlank = ' ';

}  // namespace

bool IsFifteenLineForm(std::string_view bytes) {
  pc::LineEndRule rule;
  int line = 1;
  std::size_t at = 0;
  for (; at < bytes.size() && line < kLockedSpeedLine; ++at) {
    const pc::TextByte kind = rule.Take(static_cast<std::uint8_t>(bytes[at]));
    if (kind == pc::TextByte::kTextEnd) return true;
    if (kind == pc::TextByte::kLineEnd) ++line;
  }
  // The word the door reads as the locked speed, as ReadToken finds it.
  std::string word;
  for (; at < bytes.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    const pc::TextByte kind = rule.Take(byte);
    if (kind == pc::TextByte::kTextEnd) break;
    if (kind == pc::TextByte::kCharacter && byte > kBlank) {
      word.push_back(static_cast<char>(byte));
    } else if (!word.empty()) {
      break;
    }
  }
  if (word.empty()) return true;
  std::int32_t value = 0;
  // Only whether the word parses counts: "38400" gives true, "[Colours]" false.
  return pc::ParseInteger(word, value);
}

std::vector<std::string> ConfigurationLines(std::string_view bytes, int count) {
  std::vector<std::string> lines(1);
  pc::LineEndRule rule;
  for (const char c : bytes) {
    const pc::TextByte kind = rule.Take(static_cast<std::uint8_t>(c));
    if (kind == pc::TextByte::kTextEnd) break;
    if (kind == pc::TextByte::kLineEnd) {
      if (static_cast<int>(lines.size()) == count) return lines;
      lines.emplace_back();
    } else if (kind == pc::TextByte::kCharacter && lines.back().size() < pc::ShortString::kCapacity) {
      lines.back().push_back(c);
    }
  }
  // A text with fewer lines is filled up with empty ones, so callers can index all of them.
  lines.resize(static_cast<std::size_t>(count));
  return lines;
}

}  // namespace door
