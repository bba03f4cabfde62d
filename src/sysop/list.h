// `wallnote CONFIG --list [IBBS]`: the wall as it stands, oldest first, each post with its
// number and, where the record of origins knows it, when it came: saved here (with the
// caller's name from the drop file when the post went out under a handle, and the node) or
// imported (with the address of the system it came from).
#pragma once

#include <string>
#include <string_view>

#include "wall/wall.h"

namespace wall {

inline constexpr const char* kListWord = "--list";

// A line of the sysop's listing: UTF-8 glyphs for a UTF-8 locale, else the bytes as stored
// with control bytes as "?", which would act on the sysop's terminal.
std::string ListText(std::string_view cp437, bool utf8);

// The wall into `output`; refused (the program ends) when there is no wall or its records do
// not fit the mode.
void ListPosts(Wall& wall, std::string& output);

}  // namespace wall
