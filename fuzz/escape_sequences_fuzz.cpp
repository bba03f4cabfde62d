// Any text through the filter that takes escape sequences out of text from other programs.
// What it keeps is a subsequence of the text without an ESC; it keeps bytes as they come (the
// text cut anywhere keeps a prefix of what the whole keeps); ESC \ ends whatever was under way,
// so text after it is kept whole; and the door's version of foreign text holds no control byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/escape_sequences.h"
#include "host/ascii.h"
#include "scratch_folder.h"

namespace {

using fuzzing::Require;

bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = text.empty() ? 0 : data[0] % (text.size() + 1);

  const std::string kept = door::WithoutEscapeSequences(text);
  Require(kept.find(static_cast<char>(host::ascii::kEscape)) == std::string::npos);
  Require(IsSubsequence(kept, text));
  const std::string kept_before_cut = door::WithoutEscapeSequences(text.substr(0, cut));
  Require(kept.compare(0, kept_before_cut.size(), kept_before_cut) == 0);

  std::string plain(text.substr(cut));
  std::erase(plain, static_cast<char>(host::ascii::kEscape));
  const std::string ended = std::string(text.substr(0, cut)) + "\x1b\\" + plain;
  Require(door::WithoutEscapeSequences(ended) == kept_before_cut + plain);

  for (const char c : door::ForeignText(text)) Require(!host::ascii::IsControlByte(c));
  return 0;
}
