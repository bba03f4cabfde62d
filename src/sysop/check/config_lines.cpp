/*
 * Reads the configuration file through the door's text reader, keeps its first fifteen lines and
 * notes where text follows them.
 */
#include "sysop/check/config_lines.h"

#include <algorithm>

#include "pc/dos.h"
#include "pc/text_file.h"

namespace wall::check {

namespace {

constexpr std::size_t kMostLinesCounted = 100'000;

}  // namespace

ConfigLines ReadConfigLines(Wall& wall, const std::string& name) {
  ConfigLines result;
  pc::TextFile file(wall.door.pc.dos, name);
  if (name.empty() || file.Reset() != 0) return result;
  result.opened = true;
  pc::ShortString line;
  // The limit ends the reading of a huge file, so `count` stops at 100,000.
  while (!file.Eof() && file.Error() == 0 && result.count < kMostLinesCounted) {
    file.ReadLine(line);
    ++result.count;
    if (result.count <= kSettingLines) {
      result.lines.push_back(line);
    } else if (result.first_extra_text == 0 && !IsBlankLine(line.view())) {
      // Zero means none found yet, so only the first such line is kept.
      result.first_extra_text = result.count;
    }
  }
  file.Close();
  file.TakeError();
  return result;
}

bool IsBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// `line` counts from 1 to 15; 0 or 16 would index outside the table.
std::string SettingName(std::size_t line) {
  return std::string(kSettingNames[line - 1]) + " (line " + std::to_string(line) + ")";
}

}  // namespace wall::check
