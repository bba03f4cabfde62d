// The pieces of host paths that mapping a DOS path onto the host's folders is made of:
// separators, drive letters, joining and taking apart host paths. Pure: strings only.
#pragma once

#include <string>
#include <string_view>

namespace pc::dos_paths {

// A DOS path separates its names with backslashes, and this host's with slashes; both are taken.
bool IsSeparator(char c);
// The path starts with a drive letter and a colon.
bool HasDriveLetter(std::string_view path);
// Equal but for the case of ASCII letters, as DOS compares names.
bool SameIgnoringCase(std::string_view a, std::string_view b);
// `name` in `folder`.
std::string Join(const std::string& folder, std::string_view name);
// The folder a path is in: "." for a bare name, "/" for a name in the root.
std::string ParentOf(const std::string& path);
// A host folder without a trailing slash ("/" stays).
std::string TrimFolder(std::string folder);
// True when `path` is `folder` or lies inside it.
bool Inside(const std::string& path, const std::string& folder);

}  // namespace pc::dos_paths
