// The import journal, wnote.imp, as text: what the next change must know to finish an import
// that a crash broke off. Pure: formats and parses; the post file's rewrite writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wall {

// What an import that appends posts taken from files must know after a crash: where its
// addition starts in the post file, its length and FNV-1a hash, the file's length before,
// and the files, by host path, to delete once the addition is in the file.
struct ImportJournal {
  std::size_t keep_bytes = 0;
  std::size_t addition_bytes = 0;
  std::uint64_t addition_hash = 0;
  std::size_t file_bytes_before = 0;
  std::vector<std::string> files;
};

// FNV-1a, 64 bits.
std::uint64_t AdditionHash(std::string_view bytes);
// The journal as DOS text lines: a tag line, the four numbers, then one line per file.
std::string FormatImportJournal(const ImportJournal& journal);
// Nothing for bytes that are not a whole journal (a journal cut short was never acted on).
std::optional<ImportJournal> ParseImportJournal(std::string_view bytes);

// A file that posts were taken from: the path that messages name it by, and its host path,
// spelt as it is on disk, which it is deleted by and the journal keeps (a copy of the door in
// another directory finds it by that).
struct ConsumedFile {
  std::string path;
  std::string host_path;
};

}  // namespace wall
