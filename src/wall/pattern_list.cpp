/*
 * Reads a sysop's pattern list into memory and matches text against it. ReadPatternList feeds the
 * file line by line to ParseListLine, which strips the marks and wildcards, folds the rest and,
 * for a systems list, has the core rebuilt as an address key. The first problem ends the reading,
 * and the list then comes back with no entries. Matching relies on both sides having the same
 * form: cores are folded when they are parsed, and ListMatchesWhole folds the text before it goes
 * through the entries.
 */
#include "wall/pattern_list.h"

#include <string>

#include "host/ascii.h"
#include "ibbs/node_list.h"
#include "ibbs/text_lines.h"

namespace wall {

namespace {

constexpr char kComment = ';';
constexpr char kException = '!';
constexpr char kMask = '-';
constexpr char kWildcard = '*';
constexpr char kTab = '\t';

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Code page 437 capitals with a small form, and that form.
struct CasePair {
  unsigned char capital;
  unsigned char small;
};
constexpr CasePair kCp437Cases[] = {
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
};
constexpr unsigned char kSharpS = 0xE1;  // ß

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == kTab)) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == kTab)) text.remove_suffix(1);
  return text;
}

// zone:net/node, zone:net/* or zone:*, as the address keys of ibbs::AddressKey: false for
// anything else.
bool AddressPattern(Pattern& pattern) {
  // Only "*" alone starts with a wildcard: every system.
  if (pattern.any_start) return pattern.core.empty();
  if (!pattern.any_end) {
    pattern.core = ibbs::AddressKey(pattern.core);
    return !pattern.core.empty();
  }
  const std::string& prefix = pattern.core;
  if (prefix.empty()) return false;
  if (prefix.back() == '/') {
    // A node 0 completes the prefix so that AddressKey can check it, and goes again afterwards:
    // 1:23/ is tried as 1:23/0 and stored as 1:23/. The slash stays, or net 23 would match 1:234/5
    // too.
    std::string key = ibbs::AddressKey(prefix + "0");
    if (key.empty()) return false;
    key.pop_back();
    pattern.core = key;
    return true;
  }
  if (prefix.back() == ':') {
    // Completed with a net and node for the check, then cut after the colon, which keeps zone 1
    // from matching zone 10.
    const std::string key = ibbs::AddressKey(prefix + "1/1");
    if (key.empty()) return false;
    pattern.core = key.substr(0, key.find(':') + 1);
    return true;
  }
  // A prefix that stops inside a number, such as 1:23 from 1:23*, is refused.
  return false;
}

}  // namespace

char FoldCase(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  for (const CasePair& pair : kCp437Cases) {
    if (Byte(c) == pair.capital) return static_cast<char>(pair.small);
  }
  return c;
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

bool IsWordCharacter(char c) {
  const unsigned char b = Byte(c);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // 0x9B-0x9F are left out: code page 437 has currency signs there.
  return (b >= 0x80 && b <= 0x9A) || (b >= 0xA0 && b <= 0xA5) || b == kSharpS;
}

ListLine ParseListLine(std::string_view line, ListKind kind) {
  ListLine result;
  const auto fail = [&result](ListProblem problem) {
    result.problem = problem;
    return result;
  };
  if (line.size() > kListPatternMaxBytes) return fail(ListProblem::kLineTooLong);
  // Runs before the comment test, so a control byte in a comment line is refused too; a tab is let
  // through as a blank.
  for (const char c : line) {
    if (c != kTab && host::ascii::IsControlByte(c)) return fail(ListProblem::kControlByte);
  }
  std::string_view text = TrimBlanks(line);
  if (text.empty() || text.front() == kComment) return result;
  ListEntry& entry = result.entry;
  entry.text = std::string(text);
  if (text.front() == kException) {
    entry.exception = true;
    text.remove_prefix(1);
  }
  // The marks are read in this order, ! then -, and directly after each other: !-Foo* gives an
  // exception that masks, with core foo and any_end, while in ! -foo the dash becomes part of the
  // core.
  if (kind == ListKind::kWords && !text.empty() && text.front() == kMask) {
    entry.masks = true;
    text.remove_prefix(1);
  }
  text = TrimBlanks(text);
  Pattern& pattern = entry.pattern;
  // A lone * is used up here, so any_end stays false and the core is empty; AddressPattern counts
  // on this for its pattern that takes in every system.
  if (!text.empty() && text.front() == kWildcard) {
    pattern.any_start = true;
    text.remove_prefix(1);
  }
  if (!text.empty() && text.back() == kWildcard) {
    pattern.any_end = true;
    text.remove_suffix(1);
  }
  if (text.empty() && !pattern.any_start && !pattern.any_end) return fail(ListProblem::kEmptyPattern);
  if (text.find(kWildcard) != std::string_view::npos) return fail(ListProblem::kInnerWildcard);
  pattern.core = FoldCase(text);
  if (kind == ListKind::kSystems && !AddressPattern(pattern)) return fail(ListProblem::kNotAnAddress);
  result.is_entry = true;
  return result;
}

ListReadResult ReadPatternList(pc::Dos& dos, std::string_view path, ListKind kind) {
  ListReadResult result;
  int handle = -1;
  bool not_a_file = false;
  if (const int error = dos.OpenOrdinaryFile(path, handle, not_a_file); error != 0) {
    // The open has failed; the path is examined only to tell a missing or unreadable file from
    // something that is no ordinary file.
    pc::PathState state;
    dos.Examine(path, state);
    const bool other = not_a_file || state.kind == pc::PathKind::kFolder || state.kind == pc::PathKind::kOther;
    result.problem = other ? ListProblem::kNotAFile : ListProblem::kCannotOpen;
    result.error = error;
    return result;
  }
  // A list over the bound would be read only in part: it is refused whole, unread.
  std::int64_t size = 0;
  if (const int error = dos.FileSize(handle, size); error != 0 || size > kListReadLimitBytes) {
    dos.Close(handle);
    result.problem = error != 0 ? ListProblem::kCannotOpen : ListProblem::kTooLarge;
    result.error = error;
    return result;
  }
  // Bounded too against a file that grows while it is read.
  ibbs::BoundedLines lines(dos, handle, kListReadLimitBytes);
  std::string line;
  int number = 0;
  // One byte more than a pattern may have is asked for, so that an overlong line reaches
  // ParseListLine as 81 bytes and is refused there instead of being cut to a valid pattern.
  while (lines.Next(line, kListPatternMaxBytes + 1)) {
    ++number;
    const ListLine parsed = ParseListLine(line, kind);
    result.problem = parsed.problem;
    // Tested before the entry is added: 10000 patterns are taken and the next one is the problem,
    // while blank and comment lines don't count.
    if (result.problem == ListProblem::kNone && parsed.is_entry && result.list.entries.size() == kListEntryLimit) {
      result.problem = ListProblem::kTooManyEntries;
    }
    if (result.problem != ListProblem::kNone) {
      result.problem_line = number;
      break;
    }
    if (!parsed.is_entry) continue;
    result.list.entries.push_back(parsed.entry);
    result.list.entries.back().line = number;
  }
  const int read_error = lines.Error();
  const int close_error = dos.Close(handle);
  // A problem found in a line is kept over a read or close error.
  if (result.problem == ListProblem::kNone && (read_error != 0 || close_error != 0)) {
    result.problem = ListProblem::kCannotOpen;
    result.error = read_error != 0 ? read_error : close_error;
  }
  if (result.problem != ListProblem::kNone) result.list.entries.clear();
  return result;
}

std::string ListProblemText(const ListReadResult& result) {
  const std::string at = "line " + std::to_string(result.problem_line);
  switch (result.problem) {
    case ListProblem::kNone: break;
    case ListProblem::kEmptyPattern: return at + " holds an empty pattern";
    case ListProblem::kInnerWildcard: return at + " has a * inside its pattern: * goes only at either end";
    case ListProblem::kControlByte: return at + " holds a control byte: the file is no text list";
    case ListProblem::kLineTooLong:
      return at + " is longer than " + std::to_string(kListPatternMaxBytes) + " characters";
    case ListProblem::kNotAnAddress:
      return at + " is no FidoNet address: zone:net/node, zone:net/* or zone:*";
    case ListProblem::kTooManyEntries:
      return "it holds more than " + std::to_string(kListEntryLimit) + " patterns (" + at + ")";
    case ListProblem::kTooLarge:
      return "it is larger than " + std::to_string(kListReadLimitBytes / 1024) + " KB";
    case ListProblem::kNotAFile: return "it is no ordinary file (a link, a FIFO, a device or a folder)";
    case ListProblem::kCannotOpen: return "it cannot be read (DOS error " + std::to_string(result.error) + ")";
  }
  return std::string();
}

bool PatternMatchesWhole(const Pattern& pattern, std::string_view folded_text) {
  const std::string& core = pattern.core;
  if (pattern.any_start && pattern.any_end) return folded_text.find(core) != std::string_view::npos;
  if (pattern.any_start) return folded_text.ends_with(core);
  if (pattern.any_end) return folded_text.starts_with(core);
  return folded_text == core;
}

bool ListMatchesWhole(const PatternList& list, std::string_view text) {
  const std::string folded = FoldCase(TrimBlanks(text));
  bool matched = false;
  // The loop goes on after a match because an exception further down still overrules it: with
  // *smith and !john smith, Ann Smith matches and John Smith does not, in either order.
  for (const ListEntry& entry : list.entries) {
    if (!PatternMatchesWhole(entry.pattern, folded)) continue;
    if (entry.exception) return false;
    matched = true;
  }
  return matched;
}

}  // namespace wall
