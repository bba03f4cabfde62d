#include "sysop/export/export_command.h"

#include <optional>
#include <utility>

#include "sysop/export/wall_export.h"
#include "sysop/wall_command.h"

namespace wall {

void ExportWall(Wall& wall, const std::vector<std::string>& words, std::string& output) {
  door::Door& door = wall.door;
  if (words.empty() || words.size() > 2) RefuseCommand(door, "--export takes a format (json, html or ans) and may take a file");
  const std::optional<ExportFormat> format = ExportFormatNamed(words[0]);
  if (!format.has_value()) RefuseCommand(door, "--export knows the formats json, html and ans, not " + words[0]);
  ExportedWall exported;
  std::string failure;
  if (!GatherWall(wall, exported, failure)) RefuseCommand(door, failure);
  std::string bytes = FormatWall(exported, *format);
  if (words.size() == 1) {
    output = std::move(bytes);
    return;
  }
  if (std::string reason = WriteExportFile(door.pc, words[1], bytes); !reason.empty()) {
    RefuseCommand(door, "--export: " + reason + "; nothing was written");
  }
}

}  // namespace wall
