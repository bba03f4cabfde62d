/*
 * Reads a settings file into memory and parses its text with libinih, keeping the line number of
 * each section, entry and fault. ReadSettingsBytes deals with the file system alone and
 * ParseSettingsText with text alone, so the second can be used without a file. Parsing first
 * splits the text and refuses lines libinih could not take whole, then collects the headers, and
 * last feeds the lines to libinih through NextLine while TakeEntry stores what comes back. One
 * LineFeed, shared by both callbacks, ties an entry to its line.
 */
#include "host/settings/settings_file.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::settings {

namespace {

// Caps only the faults found before parsing; libinih's result adds at most one.
constexpr std::size_t kFaultsShown = 5;

// The lines as libinih is fed them, one a call, with the line count kept beside.
struct LineFeed {
  // One element for each line of the file, blank ones too, so index + 1 is the line number.
  std::vector<std::string> lines;
  // The index of the line to hand out next, and therefore the 1-based number of the line handed
  // out last.
  std::size_t next = 0;
  // Borrowed from ParseSettingsText, which outlives the parse.
  ParsedFile* parsed = nullptr;
};

// Leading blanks are dropped: libinih would take an indented line for the rest of the
// value above it, which a sysop indenting keys never means.
std::string Unindented(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string() : std::string(line.substr(start));
}

// Stands in for fgets as libinih's reader: one line a call, ended by LF and NUL, and nullptr at
// the end.
char* NextLine(char* buffer, int size, void* stream) {
  auto& feed = *static_cast<LineFeed*>(stream);
  if (feed.next >= feed.lines.size()) return nullptr;
  const std::string& line = feed.lines[feed.next++];
  // Too long a line was refused before parsing; the buffer takes the line and its end.
  const std::size_t length = std::min(line.size(), static_cast<std::size_t>(size) - 2);
  std::memcpy(buffer, line.data(), length);
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
  return buffer;
}

int TakeEntry(void* user, const char* section, const char* name, const char* value) {
  auto& feed = *static_cast<LineFeed*>(user);
  // libinih reports an entry before it asks for another line, so `next` is the number of the
  // entry's own line: 1 after the first was handed out.
  const int line = static_cast<int>(feed.next);
  feed.parsed->entries.push_back({section, name, value == nullptr ? "" : value, line});
  // Nonzero means success to libinih; 0 would make it report this line as a fault.
  return 1;
}

// Blank lines are kept, so that numbers stay true, but a final LF adds no empty line: "a\r\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Takes one CR only; any other stays in the line for ParseSettingsText to refuse.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// The text of a line that libinih found no key or section in.
std::string LineFault(std::string_view line) {
  if (!line.empty() && line.front() == '[') return "a section that is never closed: write it as [name]";
  return "no \"=\" on this line: write key = value, or start a comment with ;";
}

}  // namespace

FileRead ReadSettingsBytes(const std::string& path) {
  FileRead read;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one. Both kinds are then turned away by the
  // checks below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A file that is not there is no refusal: the result goes back with its initial outcome and no
    // failure text.
    if (errno == ENOENT || errno == ENOTDIR) return read;
    read.outcome = FileRead::Outcome::kRefused;
    read.failure = std::string("cannot be read: ") + std::strerror(errno);
    return read;
  }
  // Refused until proven read: only reaching the end of the file changes this, so each failure
  // below needs to set just its text.
  read.outcome = FileRead::Outcome::kRefused;
  struct stat status {};
  // Asks about the open descriptor, not the path, so the file checked is the one read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &status) != 0) {
    read.failure = std::string("cannot be read: ") + std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    read.failure = "is a folder, not a settings file";
  } else if (S_ISFIFO(status.st_mode)) {
    read.failure = "is a FIFO, not a settings file";
  } else if (!S_ISREG(status.st_mode)) {
    read.failure = "is a device or a socket, not a settings file";
  } else if (static_cast<std::size_t>(status.st_size) > kLargestSettingsFile) {
    read.failure = "is larger than " + std::to_string(kLargestSettingsFile) + " bytes, which no settings file is";
  } else {
    char buffer[4096];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        read.failure = std::string("cannot be read: ") + std::strerror(errno);
        break;
      }
      if (got == 0) {
        read.outcome = FileRead::Outcome::kRead;
        break;
      }
      read.bytes.append(buffer, static_cast<std::size_t>(got));
      // The size is checked again because the file may grow after fstat. A refusal here leaves the
      // bytes read so far in place, so the outcome must be looked at before them.
      if (read.bytes.size() > kLargestSettingsFile) {
        read.failure = "is larger than " + std::to_string(kLargestSettingsFile) + " bytes, which no settings file is";
        break;
      }
    }
  }
  ::close(fd);
  return read;
}

ParsedFile ParseSettingsText(std::string_view text) {
  ParsedFile parsed;
  LineFeed feed;
  feed.parsed = &parsed;
  for (const std::string& line : SplitLines(text)) feed.lines.push_back(Unindented(line));
  for (std::size_t i = 0; i < feed.lines.size() && parsed.faults.size() < kFaultsShown; ++i) {
    const int line = static_cast<int>(i + 1);
    // Comes before libinih sees the line, since it works on C strings and would take a NUL for the
    // line's end.
    if (feed.lines[i].find('\0') != std::string::npos) {
      parsed.faults.push_back({line, "a NUL byte: a settings file is text"});
    } else if (feed.lines[i].find('\r') != std::string::npos) {
      // The 2 is the LF and NUL that NextLine adds: were INI_MAX_LINE 200, a line of 198 bytes
      // would pass and one of 199 would not.
      parsed.faults.push_back({line, "a CR within the line: lines end in LF or CR LF"});
    } else if (feed.lines[i].size() + 2 > INI_MAX_LINE) {
      parsed.faults.push_back({line, "a line of " + std::to_string(feed.lines[i].size()) + " bytes: a line holds at most " +
                                         std::to_string(INI_MAX_LINE - 2)});
    }
  }
  // Stops before any section or entry is stored, so NextLine never has to cut a line short.
  if (!parsed.faults.empty()) return parsed;
  // The headers as libinih takes them, a section without keys too, which it does not report.
  for (std::size_t i = 0; i < feed.lines.size(); ++i) {
    const std::string& line = feed.lines[i];
    const std::size_t close = line.find(']');
    // A header without its bracket is passed over here; libinih reports it and LineFault words the
    // message.
    if (line.empty() || line.front() != '[' || close == std::string::npos) continue;
    std::string name = line.substr(1, close - 1);
    // "[ node 2 ]" is stored as "node 2". A name of blanks alone becomes empty: the first erase
    // removes it all, and in the second npos + 1 wraps to 0.
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    parsed.sections.push_back({name, "", "", static_cast<int>(i + 1)});
  }
  // Returns 0 when all went well, the number of the first faulty line, or a negative value when
  // the parse itself failed. Entries from good lines may be stored even then, so callers must look
  // at `faults` first.
  const int first_fault = ini_parse_stream(NextLine, &feed, TakeEntry, &feed);
  if (first_fault > 0) {
    parsed.faults.push_back({first_fault, LineFault(feed.lines[static_cast<std::size_t>(first_fault - 1)])});
  } else if (first_fault < 0) {
    parsed.faults.push_back({0, "libinih could not parse it"});
  }
  return parsed;
}

}  // namespace host::settings
