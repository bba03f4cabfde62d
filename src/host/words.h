// The words of settings and commands, taken in any case: one comparison for every layer, so
// that a word means the same wherever the door reads it.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// True when `text` is `word` with any of its ASCII letters in capitals; `word` is written in
// lower case. Only ASCII letters fold, whatever the locale, as every word is ASCII.
constexpr bool SameWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace host
