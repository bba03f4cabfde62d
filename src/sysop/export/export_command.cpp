/*
 * Carries out the export command on an opened wall: it checks the words, gathers the posts,
 * formats them and hands the bytes to standard output or a file. Words and format are checked
 * before the wall is gathered. The code after each refusal relies on RefuseCommand not returning,
 * as *format is read without another test.
 */
#include "sysop/export/export_command.h"

#include <optional>
#include <utility>

#include "sysop/export/wall_export.h"
#include "sysop/wall_command.h"

namespace wall {

namespace {

constexpr const char* kFormatNames = "json, html, html-fragment, atom or ans";

}  // namespace

void ExportWall(Wall& wall, const std::vector<std::string>& words, std::string& output) {
  door::Door& door = wall.door;
  if (words.empty() || words.size() > 2) {
    RefuseCommand(door, std::string("--export takes a format (") + kFormatNames + ") and may take a file");
  }
  const std::optional<ExportFormat> format = ExportFormatNamed(words[0]);
  if (!format.has_value()) {
    RefuseCommand(door, std::string("--export knows the formats ") + kFormatNames + ", not " + words[0]);
  }
  ExportedWall exported;
  std::string failure;
  if (!GatherWall(wall, exported, failure)) RefuseCommand(door, failure);
  std::string bytes = FormatWall(exported, *format);
  // With no path the caller gets the bytes in output; with one, output stays untouched.
  if (words.size() == 1) {
    output = std::move(bytes);
    return;
  }
  if (std::string reason = WriteExportFile(door.pc, words[1], bytes); !reason.empty()) {
    RefuseCommand(door, "--export: " + reason + "; nothing was written");
  }
}

}  // namespace wall
