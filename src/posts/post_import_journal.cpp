/*
 * Turns an import's crash journal into DOS text and back, and hashes the bytes that an import
 * appends. FormatImportJournal and ParseImportJournal share one layout, so a change to either
 * needs the same change in the other. The parser checks the framing before the numbers and the
 * numbers before the paths, and a caller gets a whole journal or nothing.
 */
#include "posts/post_import_journal.h"

#include <limits>

#include "posts/post_records.h"

namespace wall {

namespace {

constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
// The import journal's first and last lines: a journal without its last line was cut short.
constexpr std::string_view kImportJournalTag = "Wallnote import";
constexpr std::string_view kImportJournalEnd = "end";
constexpr std::size_t kMaxNumberDigits = 20;  // of the largest 64-bit number

}  // namespace

std::uint64_t AdditionHash(std::string_view bytes) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (const char c : bytes) {
    // Without the cast, a char that is signed and negative would spread its sign into the upper
    // bits and change the hash.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

std::string FormatImportJournal(const ImportJournal& journal) {
  std::string text(kImportJournalTag);
  text += kDosLineEnd;
  // The parser tells these four apart by position alone, as numbers[0] to numbers[3].
  for (const std::uint64_t number : {std::uint64_t{journal.keep_bytes}, std::uint64_t{journal.addition_bytes},
                                     journal.addition_hash, std::uint64_t{journal.file_bytes_before}}) {
    text += std::to_string(number);
    text += kDosLineEnd;
  }
  for (const std::string& file : journal.files) {
    text += file;
    text += kDosLineEnd;
  }
  text += kImportJournalEnd;
  text += kDosLineEnd;
  return text;
}

std::optional<ImportJournal> ParseImportJournal(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find(kDosLineEnd);
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + kDosLineEnd.size());
  }
  constexpr std::size_t kNumbers = 4;
  // Two lines beyond the numbers are the tag and the end line, so six lines make the shortest
  // journal, one with no files.
  if (lines.size() < kNumbers + 2 || lines.front() != kImportJournalTag || lines.back() != kImportJournalEnd) {
    return std::nullopt;
  }
  std::uint64_t numbers[kNumbers] = {};
  for (std::size_t n = 0; n < kNumbers; ++n) {
    const std::string_view text = lines[n + 1];
    if (text.empty() || text.size() > kMaxNumberDigits) return std::nullopt;
    for (const char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // Tests before multiplying, since unsigned overflow would wrap silently. After
      // 1844674407370955161, a digit 5 gives the largest 64-bit value and passes, while a 6 lowers
      // the limit to 1844674407370955160 and is refused.
      if (numbers[n] > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
      numbers[n] = numbers[n] * 10 + digit;
    }
  }
  ImportJournal journal;
  journal.keep_bytes = static_cast<std::size_t>(numbers[0]);
  journal.addition_bytes = static_cast<std::size_t>(numbers[1]);
  journal.addition_hash = numbers[2];
  journal.file_bytes_before = static_cast<std::size_t>(numbers[3]);
  if (journal.keep_bytes > kMaxPostFileBytes || journal.addition_bytes > kMaxPostFileBytes) return std::nullopt;
  for (std::size_t n = kNumbers + 1; n + 1 < lines.size(); ++n) journal.files.emplace_back(lines[n]);
  return journal;
}

}  // namespace wall
