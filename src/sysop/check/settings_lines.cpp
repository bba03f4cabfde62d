/*
 * Looks at the configuration from two sides: the values the session's reader ends up with, and the
 * text as it stands in the file. CheckWallSettings runs that reader, judges the values and returns
 * a copy of them. ShowSettings puts such values, and the door's, beside each written line, then
 * lets ConfigShapeProblems judge the file's length and blank lines. Since missing lines are
 * reported there, the value checks keep to lines the file has.
 */
#include "sysop/check/settings_lines.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/startup.h"
#include "pc/text_file.h"
#include "sysop/check/reader_run.h"
#include "wall/config.h"

namespace wall::check {

namespace {

// The most posts a wall keeps, as the check says it.
std::string MostPostsText() { return std::to_string(kPostTableSize); }

constexpr std::int16_t kLastColour = 15;

void CheckColour(Report& report, std::size_t line, std::int16_t colour) {
  // 0 lies within the range and is a real colour, so it gets a problem of its own below.
  if (colour < 0 || colour > kLastColour) {
    report.Problem(SettingName(line) + " is " + std::to_string(colour) +
                   ": a colour is 0-15, the PC's text colours (1 blue ... 14 yellow, 15 white)");
  } else if (colour == 0) {
    report.Problem(SettingName(line) + " is 0, black on the black background, which nobody can read: take 1-15");
  }
}

// A line of 9-15 as the session takes it: the number or Y/N, then the line as written.
std::string WallSettingShown(const WallConfig& wall_config, std::size_t line, const std::string& value, bool written) {
  const std::string as_written = written ? "  line " + value : std::string();
  if (line >= 9 && line <= 14) {
    const std::int16_t numbers[] = {wall_config.MinSecurityLevel, wall_config.BoxColor,     wall_config.FromLabelColor,
                                    wall_config.AuthorColor,      wall_config.MessageColor, wall_config.MaxPosts};
    std::string shown = std::to_string(numbers[line - 9]) + as_written;
    if (line == 14 && wall_config.MaxPosts == kPostTableSize) shown += " (at most " + MostPostsText() + ")";
    return shown;
  }
  if (line == kSettingLines) return std::string(wall_config.AllowHandles ? "Y" : "N") + as_written;
  return value;
}

// A door line as the session takes it: the drop file's folder in force, the locked speed.
std::string DoorSettingShown(const door::DoorConfig& door_config, std::size_t line, const std::string& value,
                             bool written, const pc::PcSettings& settings, pc::Dos& dos) {
  if (line == 2 && settings.environment.count(door::kDropDirSetting) != 0 &&
      !settings.environment.at(door::kDropDirSetting).empty()) {
    pc::PathState in_force;
    dos.Examine(door_config.DropFileDir.view(), in_force);
    return value + ", in force " + PathShown(in_force) + " from " + door::kDropDirSetting;
  }
  if (line == 5) return std::to_string(door_config.LockedBaud) + (written ? "  line " + value : "");
  return value;
}

// What the file's shape does to the settings: lines missing, a number line empty, lines
// after the last that the door never reads.
void ConfigShapeProblems(Report& report, const ConfigLines& config) {
  if (config.count < kSettingLines) {
    report.Problem("the configuration has " + std::to_string(config.count) + (config.count == 1 ? " line" : " lines") +
                   " of 15: the missing ones read as empty and 0 (no folders, black on black, no post kept); "
                   "write all 15 (see the README's example)");
  }
  for (const std::size_t line : kNumberLines) {
    // The size is tested before the line is looked at, as a short file has no such entry. The loop
    // stops at the first blank number line: the settings after it are all shifted, so one problem
    // tells the cause.
    if (line <= config.lines.size() && IsBlankLine(config.lines[line - 1].view())) {
      report.Problem(SettingName(line) + " is empty: its number is taken from the next line and every later "
                     "setting one line late; write 0 there");
      break;
    }
  }
  // 0 means that no text follows the last line the door reads, so extra lines without text bring
  // no problem.
  if (config.first_extra_text != 0) {
    report.Problem("the configuration has " + std::to_string(config.count) + " lines and the door reads 15: line " +
                   std::to_string(config.first_extra_text) + " on is never read; is it the door's configuration file?");
  }
}

}  // namespace

std::optional<WallConfig> CheckWallSettings(Report& report, host::Host& host, const pc::PcSettings& settings,
                                            const ConfigLines& config) {
  // Adds no problem for a file that did not open; the caller just gets no settings.
  if (!config.opened) return std::nullopt;
  const ReaderRun run = RunReader(host, settings, [](Wall& wall) { ReadWallConfig(wall); });
  if (!run.finished) {
    report.Problem(ErrorText(run.error_line.empty() ? MessageText(run.notice) : run.error_line) +
                   ": lines 9-14 each hold a whole number, -32768 to 32767");
    return std::nullopt;
  }
  // A line the file lacks is said once, with the file's length.
  const WallConfig& wall_config = run.records->wall.config;
  const std::int16_t colours[] = {wall_config.BoxColor, wall_config.FromLabelColor, wall_config.AuthorColor,
                                  wall_config.MessageColor};
  // The second bound leaves out lines the file lacks. They read as 0, and each would otherwise be
  // reported as black on black.
  for (std::size_t line = 10; line <= 13 && line <= config.lines.size(); ++line) {
    CheckColour(report, line, colours[line - 10]);
  }
  if (wall_config.MaxPosts < 1 && config.lines.size() >= 14) {
    report.Problem(SettingName(14) + " is " + std::to_string(wall_config.MaxPosts) +
                   ": every save would drop the oldest post, the new one too on an empty wall; take 1-" + MostPostsText());
  }
  if (config.lines.size() >= 14) {
    // Goes back to the written text, because the session takes at most kPostTableSize posts and
    // its own value no longer tells that more was asked for.
    std::string written(config.lines[13].view());
    // For a line of blanks alone the search gives npos, and erasing from 0 to npos empties the
    // text, which is what is wanted.
    written.erase(0, written.find_first_not_of(" \t"));
    // Cuts at the first blank after the number, so "  250 posts" becomes "250". With nothing after
    // the number the search gives npos, and erase would throw on that position; the text's size is
    // a valid one and erases nothing.
    written.erase(std::min(written.find_first_of(" \t"), written.size()));
    std::int32_t asked = 0;
    if (pc::ParseInteger(written, asked) && asked > kPostTableSize) {
      report.Problem(SettingName(14) + " is " + std::to_string(asked) + ": a wall keeps at most " + MostPostsText() +
                     " posts, so the session takes " + MostPostsText() + "; write 1-" + MostPostsText());
    }
  }
  if (config.lines.size() >= kSettingLines) {
    const std::string_view line = config.lines[kSettingLines - 1].view();
    // Only the first character counts, in either case: "yes" passes, while a line that starts with
    // a blank does not. An empty line is taken as a blank and so is reported too.
    const char handles = pc::UpperAscii(line.empty() ? ' ' : line.front());
    if (handles != 'Y' && handles != 'N') {
      report.Problem(SettingName(15) + " starts with neither Y nor N: write Y to offer callers a handle, N for none");
    }
  }
  return wall_config;
}

void ShowSettings(Report& report, const ConfigLines& config, const door::DoorConfig* door_config,
                  const std::optional<WallConfig>& wall_config, const pc::PcSettings& settings, pc::Dos& dos) {
  // Needs at least one argument, the configuration's name; front() on an empty list is undefined.
  const std::string& name = settings.arguments.front();
  report.Line("Configuration " + report.Quoted(name) +
              (config.opened ? ", " + std::to_string(config.count) + (config.count == 1 ? " line" : " lines") : ""));
  for (std::size_t line = 1; line <= kSettingLines; ++line) {
    const bool written = line <= config.lines.size();
    std::string value = written ? report.Quoted(config.lines[line - 1].view()) : "(missing)";
    // Each of the two functions changes only its own lines, 9-15 here and 2 and 5 below, and hands
    // the rest back as they came. Either can therefore be skipped, and the line stays as written
    // or "(missing)".
    if (wall_config.has_value()) value = WallSettingShown(*wall_config, line, value, written);
    if (door_config != nullptr) value = DoorSettingShown(*door_config, line, value, written, settings, dos);
    std::string label(kSettingNames[line - 1]);
    label.resize(std::max<std::size_t>(label.size(), 17), ' ');
    // The extra blank before a number of one digit keeps the labels in one column.
    report.Line((line < 10 ? "   " : "  ") + std::to_string(line) + " " + label + " " + value);
  }
  // A file that did not open has no shape to judge, and would otherwise be reported as short of
  // lines as well.
  if (config.opened) ConfigShapeProblems(report, config);
}

}  // namespace wall::check
