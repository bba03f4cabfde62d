// The word filter: the sysop's word list (a PatternList of ListKind::kWords) applied to the
// text of a post, a caller's or one that another system sent. Patterns match whole words of
// code page 437 text without regard to case: "darn" the word darn alone, "darn*" a word that
// starts with darn, "*darn" one that ends with it, "*darn*" one that holds it, "*" every word.
// A pattern may hold blanks and punctuation ("bad word"); a word is a run of
// IsWordCharacter characters, and a match that begins or ends inside a word takes that word
// whole. A word that an exception ('!') matches whole is neither masked nor refused.
#pragma once

#include <string>
#include <string_view>

#include "wall/pattern_list.h"

namespace wall {

struct FilterResult {
  bool refused = false;
  std::string refused_word;  // the first word (in the text's order) that refuses the post, as written
  int masked_words = 0;
};

// Masks in `text` every word that a masking entry matches, each of its characters but blanks
// as '*', and finds the words that a refusing entry matches (which are left as written). A
// word matched by both refuses.
FilterResult FilterWords(const PatternList& list, std::string& text);

}  // namespace wall
