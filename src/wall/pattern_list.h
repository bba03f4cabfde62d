// The sysop's lists of words, callers and systems, in the form of Synchronet's text/*.can
// files so that a list a sysop keeps already can be used as it is: one pattern a line, blank
// lines and lines starting with ';' ignored, letters matched without regard to case, '*' as a
// wildcard at either end, and '!' in front for an exception (what it matches is never taken
// by the other patterns). In the word list a pattern may also start with '-' (after any '!'):
// such a word is masked as "****" instead of refusing the post.
//
// A list is read through the DOS services, only from an ordinary file, and no further than
// its bounds (kListReadLimitBytes, kListEntryLimit, kListPatternMaxBytes): the first line
// over a bound, or any line that is no pattern, stops the reading and is the list's problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos.h"

namespace wall {

// What the patterns of a list are matched against.
enum class ListKind {
  kWords,    // words in the text of a post; '-' marks a word to mask
  kCallers,  // a caller's whole name or handle
  kSystems,  // a system's FidoNet address, zone:net/node, or zone:net/* and zone:* for all of one
};

// One pattern: its text without the wildcards, letters folded (FoldCase), and where it may
// be part of something longer. An empty core with a wildcard matches everything.
struct Pattern {
  std::string core;
  bool any_start = false;  // '*' in front: whatever comes before
  bool any_end = false;    // '*' at the end: whatever comes after
};

struct ListEntry {
  Pattern pattern;
  bool exception = false;  // '!': what it matches is exempt
  bool masks = false;      // word list '-': the word is masked, the post not refused
  int line = 0;            // the file's line, 1-based
  std::string text;        // the line as written, blanks around it removed
};

struct PatternList {
  std::vector<ListEntry> entries;
};

// Bounds of a list: bytes read, patterns taken, and the length of one pattern (a post's line
// holds at most 80 characters, so no longer pattern could match in one).
inline constexpr std::int64_t kListReadLimitBytes = 1024 * 1024;
inline constexpr std::size_t kListEntryLimit = 10000;
inline constexpr std::size_t kListPatternMaxBytes = 80;

// Code page 437 letters without their case: a-z and the accented letters that have both
// forms (Ç ç, Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö, Ñ ñ) given as their small form.
char FoldCase(char c);
std::string FoldCase(std::string_view text);
// True for the characters a word is made of: ASCII letters and digits, and the code page 437
// letters (0x80-0x9A, 0xA0-0xA5 and ß).
bool IsWordCharacter(char c);

// Why a line is no pattern, or why the list stops.
enum class ListProblem {
  kNone,
  kEmptyPattern,    // nothing left but '!', '-' or blanks
  kInnerWildcard,   // a '*' inside the pattern, which would match nothing
  kControlByte,     // a byte that no text holds (the file is no text list)
  kLineTooLong,     // longer than kListPatternMaxBytes
  kNotAnAddress,    // systems list: no zone:net/node, zone:net/* or zone:*
  kTooManyEntries,  // more than kListEntryLimit patterns
  kTooLarge,        // more than kListReadLimitBytes
  kNotAFile,        // a link, a FIFO, a device, a folder: not opened
  kCannotOpen,      // missing or unreadable
};

// What a line is: nothing (blank or a comment), an entry, or a problem.
struct ListLine {
  bool is_entry = false;
  ListEntry entry;
  ListProblem problem = ListProblem::kNone;
};

// Takes one line of a list (its first kListPatternMaxBytes + 1 bytes at most).
ListLine ParseListLine(std::string_view line, ListKind kind);

struct ListReadResult {
  PatternList list;  // the entries before any problem
  ListProblem problem = ListProblem::kNone;
  int problem_line = 0;  // 1-based, 0 when the problem is the file's
  int error = 0;         // DOS error code of kCannotOpen, or of a read that failed
};

// Reads the list at the DOS path (a host path starting with "/" too).
ListReadResult ReadPatternList(pc::Dos& dos, std::string_view path, ListKind kind);

// The sysop's text for a problem: "line 3 holds an empty pattern".
std::string ListProblemText(const ListReadResult& result);

// True when the pattern matches the whole text (letters folded first).
bool PatternMatchesWhole(const Pattern& pattern, std::string_view folded_text);
// True when an entry that is no exception matches the whole text, and no exception does.
bool ListMatchesWhole(const PatternList& list, std::string_view text);

}  // namespace wall
