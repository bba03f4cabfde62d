// The sysop's rules of who and what may go on the wall: the word list, the callers who may
// not post and the systems whose posts are not imported, each a list in the .can form
// (pattern_list.h) that a WALLNOTE_ setting names. A setting that is not set, or empty,
// leaves its rule off.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "ibbs/packet.h"
#include "posts/post_record.h"
#include "wall/pattern_list.h"

namespace wall {

struct Wall;

inline constexpr const char* kWordFilterSetting = "WALLNOTE_WORD_FILTER";
inline constexpr const char* kBannedCallersSetting = "WALLNOTE_BANNED_CALLERS";
inline constexpr const char* kBannedSystemsSetting = "WALLNOTE_BANNED_SYSTEMS";

struct PostRules {
  PatternList words;
  PatternList banned_callers;
  PatternList banned_systems;
  // The caller's name from the drop file is on the list of banned callers.
  bool caller_banned = false;
};

// One of the lists: its setting, what it holds, and the name the sysop is told it by.
struct ListSetting {
  const char* setting;
  ListKind kind;
  const char* title;
};
inline constexpr ListSetting kListSettings[] = {
    {kWordFilterSetting, ListKind::kWords, "word list"},
    {kBannedCallersSetting, ListKind::kCallers, "list of banned callers"},
    {kBannedSystemsSetting, ListKind::kSystems, "list of banned systems"},
};

// The path a list's setting names in this environment; empty when it is not set.
std::string ListPath(const std::map<std::string, std::string>& environment, const ListSetting& list);

// Reads the lists that are set into wall.rules and decides whether the caller is banned. A
// list that cannot be used (missing, no ordinary file, over a bound, a line that is no
// pattern) is told to the sysop and the caller and ends the program with exit code 1, as a
// NODE.DAT that cannot be used does: the door never runs with a rule the sysop set left off.
void LoadPostRules(Wall& wall);

// The line a caller who may not post is shown.
inline constexpr std::string_view kCannotPostLine = " You cannot post on this wall.";

// What the rules make of a post written here.
struct LocalVerdict {
  enum class Kind {
    kTaken,           // it is saved, its words masked as the list says
    kBannedHandle,    // the handle it is posted under is on the list of banned callers
    kRefusedByWords,  // the word list refuses it
  };
  Kind kind = Kind::kTaken;
  std::string word;  // kRefusedByWords: the first word refused, as written
};

// Judges a post written here: its lines, and its author when that is a handle the caller
// typed (the name from the drop file is the BBS's, not the caller's choice), go through the
// word filter, masked in place; a handle is also held against the banned callers.
LocalVerdict JudgeLocalPost(Wall& wall, PostRecord& post, bool under_handle);

// What the rules make of an imported post.
enum class ImportVerdict {
  kTaken,          // it goes on the wall, its words masked as the list says
  kBannedSystem,   // its origin is on the list of banned systems
  kRefusedByWords, // the word list refuses it
};

// Judges a post that another system sent (its author and both lines through the word
// filter, masked in place) and logs a refusal with the packet's host path and the origin.
ImportVerdict JudgeImportedPost(Wall& wall, ibbs::PacketPost& post, std::string_view packet_host_path);

}  // namespace wall
