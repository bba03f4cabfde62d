#include "wall/word_filter.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace wall {

namespace {

constexpr char kMaskCharacter = '*';

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// What the entries that match at one place want.
struct Hit {
  bool refuses = false;
  bool masks = false;
};

bool WordAt(std::string_view text, std::size_t at) { return at < text.size() && IsWordCharacter(text[at]); }

// The whole words a span begins and ends in.
Span Widened(std::string_view text, Span span) {
  while (span.begin > 0 && WordAt(text, span.begin) && WordAt(text, span.begin - 1)) --span.begin;
  while (span.end < text.size() && span.end > span.begin && WordAt(text, span.end - 1) && WordAt(text, span.end)) {
    ++span.end;
  }
  return span;
}

// Every run of word characters.
std::vector<Span> Words(std::string_view text) {
  std::vector<Span> words;
  for (std::size_t at = 0; at < text.size();) {
    if (!WordAt(text, at)) {
      ++at;
      continue;
    }
    Span word{at, at};
    while (WordAt(text, word.end)) ++word.end;
    words.push_back(word);
    at = word.end;
  }
  return words;
}

// The places where the pattern matches in the folded text, widened to whole words. Without a
// wildcard on a side, the match must not begin (end) inside a word there.
std::vector<Span> Matches(const Pattern& pattern, std::string_view folded) {
  const std::string& core = pattern.core;
  if (core.empty()) return Words(folded);
  std::vector<Span> spans;
  for (std::size_t at = folded.find(core); at != std::string_view::npos; at = folded.find(core, at + 1)) {
    const std::size_t end = at + core.size();
    const bool starts_word = at == 0 || !WordAt(folded, at) || !WordAt(folded, at - 1);
    const bool ends_word = !WordAt(folded, end) || !WordAt(folded, end - 1);
    if ((pattern.any_start || starts_word) && (pattern.any_end || ends_word)) {
      spans.push_back(Widened(folded, Span{at, end}));
    }
  }
  return spans;
}

bool Exempt(const PatternList& list, std::string_view folded_span) {
  for (const ListEntry& entry : list.entries) {
    if (entry.exception && PatternMatchesWhole(entry.pattern, folded_span)) return true;
  }
  return false;
}

}  // namespace

FilterResult FilterWords(const PatternList& list, std::string& text) {
  FilterResult result;
  const std::string folded = FoldCase(text);
  // Each place once, whatever number of entries match there, so that the exceptions are
  // asked once per place; ordered by where it begins, so the first refusal is the earliest.
  std::map<std::pair<std::size_t, std::size_t>, Hit> hits;
  for (const ListEntry& entry : list.entries) {
    if (entry.exception) continue;
    for (const Span& span : Matches(entry.pattern, folded)) {
      Hit& hit = hits[{span.begin, span.end}];
      (entry.masks ? hit.masks : hit.refuses) = true;
    }
  }
  std::vector<bool> masked(text.size(), false);
  for (const auto& [place, hit] : hits) {
    const auto [begin, end] = place;
    if (Exempt(list, std::string_view(folded).substr(begin, end - begin))) continue;
    if (hit.refuses) {
      result.refused = true;
      result.refused_word = text.substr(begin, end - begin);
      return result;
    }
    for (std::size_t at = begin; at < end; ++at) masked[at] = true;
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!masked[at]) continue;
    if (at == 0 || !masked[at - 1]) ++result.masked_words;
    if (text[at] != ' ') text[at] = kMaskCharacter;
  }
  return result;
}

}  // namespace wall
