// The settings file as written: read from the host's disk and parsed by libinih into its
// sections and keys, each with its line, and every fault of the text said with its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::settings {

// A settings file larger than this is refused unread: no settings file comes near it.
inline constexpr std::size_t kLargestSettingsFile = 4U << 20;

// What the door finds at the path named first on its command line.
struct FileRead {
  enum class Outcome {
    kMissing,  // no such host path: a DOS path, or a file the door says it cannot open
    kRead,     // `bytes` are the file's
    kRefused,  // `failure` says why (a folder, a FIFO, unreadable, too large)
  };
  Outcome outcome = Outcome::kMissing;
  std::string bytes;
  std::string failure;
};
// Reads a regular file without waiting: a FIFO or a device is refused, not opened for a read
// that could wait for a writer.
FileRead ReadSettingsBytes(const std::string& path);

struct Entry {
  std::string section;  // as written between the brackets, blanks trimmed
  std::string key;      // as written
  std::string value;    // blanks and an inline " ;" comment trimmed
  int line = 0;
};
struct Fault {
  int line = 0;  // 0: the file as a whole
  std::string text;
};
struct ParsedFile {
  std::vector<Entry> entries;
  // Each section header with its line, in order: a section with no keys is seen too.
  std::vector<Entry> sections;
  std::vector<Fault> faults;
};

// Parses the text of a settings file. Text that is not text (a NUL byte), a line longer than
// libinih takes, a line with no "=" and a section never closed are faults; so nothing of a
// faulty file is taken, the faults name every line that has one of the first two and the
// first line of the others.
ParsedFile ParseSettingsText(std::string_view text);

}  // namespace host::settings
