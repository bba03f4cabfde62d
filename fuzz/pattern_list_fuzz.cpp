// Any bytes as a list of the sysop's (words, callers, systems), and the lines of that list as
// text through the word filter. A list is taken within its bounds (at most 10000 patterns of
// at most 80 characters, none with a control byte or a '*' inside) or refused whole with a
// reason; the filter refuses or masks, never both, and gives back text of the same length in
// which only non-blank characters changed, each to '*'; a refused word is part of the text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/ascii.h"
#include "host/fake_host.h"
#include "pc/pc.h"
#include "scratch_folder.h"
#include "wall/pattern_list.h"
#include "wall/word_filter.h"

namespace {

using fuzzing::Require;

constexpr wall::ListKind kKinds[] = {wall::ListKind::kWords, wall::ListKind::kCallers, wall::ListKind::kSystems};

void RequireEntry(const wall::ListEntry& entry) {
  Require(entry.pattern.core.size() <= wall::kListPatternMaxBytes);
  Require(entry.pattern.core.find('*') == std::string::npos);
  Require(entry.line >= 1);
  for (const char c : entry.text) Require(c == '\t' || !host::ascii::IsControlByte(c));
}

void RequireFiltered(const wall::PatternList& list, std::string_view text) {
  std::string filtered(text);
  const wall::FilterResult result = wall::FilterWords(list, filtered);
  Require(filtered.size() == text.size());
  if (result.refused) {
    Require(filtered == text);
    Require(result.masked_words == 0);
    Require(!result.refused_word.empty() && text.find(result.refused_word) != std::string_view::npos);
    return;
  }
  for (std::size_t at = 0; at < text.size(); ++at) Require(filtered[at] == text[at] || filtered[at] == '*');
  Require((filtered == text) == (result.masked_words == 0) || text.find('*') != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const wall::ListKind kind = kKinds[data[0] % 3];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzing::WriteFile("list.can", bytes);
  host::FakeHost host;
  pc::PcSettings settings;
  settings.working_directory = fuzzing::ScratchFolder().string();
  pc::Pc pc(host, std::move(settings));
  const wall::ListReadResult read = wall::ReadPatternList(pc.dos, "list.can", kind);
  Require(read.list.entries.size() <= wall::kListEntryLimit);
  if (read.problem != wall::ListProblem::kNone) {
    Require(read.list.entries.empty());
    Require(!wall::ListProblemText(read).empty());
  }
  for (const wall::ListEntry& entry : read.list.entries) RequireEntry(entry);
  // The list's own bytes as a post's text, a line at a time.
  wall::PatternList words = read.list;
  for (wall::ListEntry& entry : words.entries) entry.masks = entry.masks || (entry.line % 2 == 0);
  for (std::size_t at = 0; at < bytes.size(); at += pc::ShortString::kCapacity) {
    RequireFiltered(words, bytes.substr(at, pc::ShortString::kCapacity));
  }
  return 0;
}
