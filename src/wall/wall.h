// One run's wall application: its settings, run-wide flags and the wall in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "door/door.h"
#include "ibbs/node_list.h"
#include "posts/post_record.h"
#include "wall/post_rules.h"

namespace wall {

using pc::ShortString;

// The application's display name and version, shown on the status line.
inline constexpr const char* kDoorName = "Wallnote v3.4";

// The word of the command line for InterBBS mode, in any case.
inline constexpr std::string_view kInterBbsWord = "IBBS";
inline bool IsInterBbsWord(std::string_view word) { return pc::UpperAscii(word) == kInterBbsWord; }

struct WallConfig {
  ShortString InboundDir;
  ShortString OutboundDir;
  ShortString NetmailDir;
  std::int16_t MinSecurityLevel = 0;
  std::int16_t BoxColor = 0;
  std::int16_t FromLabelColor = 0;
  std::int16_t AuthorColor = 0;
  std::int16_t MessageColor = 0;
  std::int16_t MaxPosts = 0;
  bool AllowHandles = false;
};

struct Wall {
  explicit Wall(door::Door& d) : door(d) {}
  door::Door& door;
  WallConfig config;
  bool InterBbsMode = false;
  bool LevelTooLow = false;
  bool WantsToPost = false;
  // The import command, run by the mail program: nobody reads the screen, so a set-up error
  // ends without its pause.
  bool Unattended = false;
  // Entries 1-100 of the wall in file order; entry n is PostTable[n - 1].
  std::array<PostRecord, kPostTableSize> PostTable{};
  std::int16_t PostCount = 0;
  // The sysop's lists of words, banned callers and banned systems, as read at start-up.
  PostRules rules;
  // The post this caller saved in this run, as it went into the post file; none before.
  std::optional<PostRecord> SavedPost;
  // InterBBS mode: NODE.DAT as read at start-up.
  ibbs::NodeList node_list;
  // What follows each change of the post file (the files of WALLNOTE_EXPORT rewritten),
  // handed in by the composition; none, nothing follows.
  std::function<void(Wall&)> after_change;
};

// Runs what follows a change of the post file.
inline void WallChanged(Wall& wall) {
  if (wall.after_change) wall.after_change(wall);
}

}  // namespace wall
