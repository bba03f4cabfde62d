// `wallnote CONFIG --remove N [N ...] [IBBS]`: those posts taken off the wall, every other
// kept as it is.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "wall/wall.h"

namespace wall {

inline constexpr const char* kRemoveWord = "--remove";

// Takes the posts of `words` off the wall under its lock and says each in `output`; refused
// (the program ends, nothing changed) when a number is not on the wall or the wall does not
// fit the mode.
void RemovePosts(Wall& wall, const std::vector<std::string>& words, std::string& output);

// The numbers of --remove as typed (IBBS words left out): each a post number from 1 to
// `records`, none twice. Empty when all are good, else the plain reason.
std::string CheckPostNumbers(const std::vector<std::string>& words, std::size_t records,
                             std::vector<std::size_t>& numbers);

}  // namespace wall
