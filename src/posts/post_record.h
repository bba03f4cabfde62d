// One post of the wall as the post file wnote.dat holds it, and the file's name and bounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/short_string.h"

namespace wall {

inline constexpr const char* kPostFileName = "wnote.dat";

inline constexpr std::size_t kAuthorCapacity = 79;
inline constexpr std::size_t kLineCapacity = 80;
// The wall in memory holds at most this many posts: a longer file shows its newest.
inline constexpr std::int16_t kPostTableSize = 100;

struct PostRecord {
  pc::ShortString Author;  // capacity 79
  pc::ShortString Line1;   // capacity 80
  pc::ShortString Line2;   // capacity 80
  pc::ShortString Origin;  // capacity 80; InterBBS mode only
};

}  // namespace wall
