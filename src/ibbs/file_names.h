// Paths in the configured InterBBS directories.
#pragma once

#include <string>
#include <string_view>

#include "pc/dos.h"

namespace ibbs {

// The directory (written without a trailing backslash), one "\" and the name.
std::string InFolder(std::string_view directory, std::string_view name);

// True when something of that name is in its folder: a file of any kind or a folder. For
// telling a name that another program took from a folder that cannot be written.
bool NameTaken(pc::Dos& dos, std::string_view path);

}  // namespace ibbs
