// The post file wnote.dat and the display of the wall.
#pragma once

#include <string_view>

#include "wall/wall.h"

namespace wall {

inline constexpr const char* kPostFileName = "wnote.dat";

// Reads the post file into PostTable, shows every post in its frame, sets PostCount.
void ShowWall(Wall& wall);
// The frame's header line for an author: rule, "From: ", the author, rule up to column 79.
void ShowPostHeader(Wall& wall, std::string_view author);
// Appends one record to the post file (origin only in InterBBS mode).
void AppendPost(Wall& wall, std::string_view author, std::string_view line1, std::string_view line2,
                std::string_view origin);
// Rewrites the post file without its oldest record.
void TrimOldestPost(Wall& wall);

}  // namespace wall
