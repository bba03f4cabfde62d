// The fields of the text records kept beside the wall (wnote.rcv, wnote.org): hashes as 16
// hex digits, whole numbers, fields separated by tabs. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wall {

inline constexpr char kRecordFieldSeparator = '\t';
inline constexpr std::size_t kHashFieldDigits = 16;

// A hash as 16 lower-case hex digits.
std::string HashField(std::uint64_t hash);
// False unless `text` is exactly 16 hex digits.
bool ParseHashField(std::string_view text, std::uint64_t& hash);
// A whole number of at most 18 digits, with an optional minus sign.
bool ParseNumberField(std::string_view text, std::int64_t& value);
// The line's fields between tabs; a line without a tab is one field.
std::vector<std::string_view> SplitFields(std::string_view line);

}  // namespace wall
