// The configuration file's lines as the check reads them, and the names of their settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/short_string.h"
#include "wall/wall.h"

namespace wall::check {

constexpr std::size_t kSettingLines = 15;

// The name of each configuration line's setting; line 4 is read by nobody.
constexpr std::string_view kSettingNames[kSettingLines] = {
    "BbsType",          "DropFileDir", "BbsName",        "(not used)",  "LockedBaud",
    "InboundDir",       "OutboundDir", "NetmailDir",     "MinSecurityLevel", "BoxColor",
    "FromLabelColor",   "AuthorColor", "MessageColor",   "MaxPosts",    "AllowHandles"};
// Lines whose setting is a number: an empty one there makes every later setting one line late.
constexpr std::size_t kNumberLines[] = {5, 9, 10, 11, 12, 13, 14};

// The configuration file's lines as the text-file reader reads them.
struct ConfigLines {
  bool opened = false;
  std::vector<pc::ShortString> lines;  // lines 1-15, as many as there are
  std::size_t count = 0;               // every line of the file
  std::size_t first_extra_text = 0;    // the first line after 15 that holds more than blanks
};
ConfigLines ReadConfigLines(Wall& wall, const std::string& name);

bool IsBlankLine(std::string_view line);
// "BoxColor (line 10)".
std::string SettingName(std::size_t line);

}  // namespace wall::check
