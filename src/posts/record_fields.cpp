/*
 * Converts the fields of a record line between values and text. The parsers return false for text
 * they refuse, and may by then have overwritten the output with a partial value.
 */
#include "posts/record_fields.h"

namespace wall {

namespace {

// Eighteen digits stay below the 64-bit limit of about 9.2e18, so the sum cannot overflow.
constexpr std::size_t kMaxNumberDigits = 18;
constexpr std::string_view kHexDigits = "0123456789abcdef";

}  // namespace

std::string HashField(std::uint64_t hash) {
  std::string text(kHashFieldDigits, '0');
  // Fills from the last digit back, so leading zeros stay: 0x1a ends in "001a".
  for (std::size_t digit = kHashFieldDigits; digit-- > 0; hash >>= 4) text[digit] = kHexDigits[hash & 0xF];
  return text;
}

bool ParseHashField(std::string_view text, std::uint64_t& hash) {
  if (text.size() != kHashFieldDigits) return false;
  hash = 0;
  for (const char c : text) {
    // Capitals are not found here, so "1A" is refused.
    const std::size_t digit = kHexDigits.find(c);
    if (digit == std::string_view::npos) return false;
    hash = hash << 4 | digit;
  }
  return true;
}

bool ParseNumberField(std::string_view text, std::int64_t& value) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > kMaxNumberDigits) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  return true;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t tab = line.find(kRecordFieldSeparator); tab != std::string_view::npos;
       tab = line.find(kRecordFieldSeparator)) {
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  // What follows the last tab is a field even when empty.
  fields.push_back(line);
  return fields;
}

}  // namespace wall
