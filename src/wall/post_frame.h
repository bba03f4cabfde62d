// The frame round each post, the same on the screens and in the exports: a header line of
// rule, "From: " and the author, ending in column 79; the post's lines; a closing rule.
#pragma once

#include <cstddef>
#include <string_view>

namespace wall {

inline constexpr char kDoubleRule = '\xCD';  // code page 437 double horizontal line
inline constexpr std::size_t kLeadRuleBytes = 6;
inline constexpr std::string_view kFromLabel = "From: ";
inline constexpr std::size_t kHeaderRuleColumns = 64;
inline constexpr std::size_t kClosingRuleBytes = 79;

// The rule after the author and its blank, less the one rule byte that always ends the
// header line: the line then ends in column 79, or later for an author too long for it.
constexpr std::size_t HeaderFillBytes(std::size_t author_bytes) {
  return author_bytes < kHeaderRuleColumns ? kHeaderRuleColumns - author_bytes : 0;
}

}  // namespace wall
