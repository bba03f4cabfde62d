// One run's wall application: its settings, run-wide flags and the wall in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "door/door.h"
#include "ibbs/node_list.h"

namespace wall {

using pc::ShortString;

inline constexpr std::size_t kAuthorCapacity = 79;
inline constexpr std::size_t kLineCapacity = 80;
inline constexpr std::int16_t kPostTableSize = 100;

struct PostRecord {
  ShortString Author;  // capacity 79
  ShortString Line1;   // capacity 80
  ShortString Line2;   // capacity 80
  ShortString Origin;  // capacity 80; InterBBS mode only
};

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
  // InterBBS mode: NODE.DAT as read at start-up.
  ibbs::NodeList node_list;
};

}  // namespace wall
