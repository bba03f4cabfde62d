/*
 * Runs --list, --remove and --export. RunWallCommand gives WallCommandSequence to RunWallSequence
 * and collects what is printed; the sequence reads the configuration, sets the mode, sorts the
 * words and calls the one function that does the work. It ends through Halt, either here with code
 * 0 or in RefuseCommand.
 */
#include "sysop/wall_command.h"

#include <algorithm>
#include <utility>

#include "pc/runtime.h"
#include "pc/text_file.h"
#include "sysop/commands.h"
#include "sysop/export/export_command.h"
#include "sysop/export/wall_export.h"
#include "sysop/list.h"
#include "sysop/remove.h"
#include "wall/config.h"
#include "wall/program.h"

namespace wall {

namespace {

constexpr int kBbsNameLine = 3;

bool IsCommandWord(const std::string& word) { return word == kListWord || word == kRemoveWord || word == kExportWord; }

// Configuration line 3, the BBS's name, which the door layer reads at a session's start.
void ReadBbsName(door::Door& door) {
  pc::TextFile file(door.pc.dos, door.pc.settings.arguments.front());
  // A file that does not open leaves the name as it was.
  if (file.Reset() != 0) return;
  for (int line = 1; line < kBbsNameLine; ++line) file.SkipLine();
  file.ReadLine(door.config.BbsName);
  file.Close();
  // Takes up an error left by the reads and drops it: a missing name does not stop the command.
  file.TakeError();
}

}  // namespace

void RefuseCommand(door::Door& door, const std::string& reason) {
  door.pc.runtime.SetNotice(reason);
  door.pc.runtime.Halt(kRefusedExitCode);
}

bool IsWallCommand(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), IsCommandWord);
}

void WallCommandSequence(Wall& wall, std::string& output) {
  door::Door& door = wall.door;
  door.session.DoorName = kDoorName;
  ReadWallConfig(wall);
  // Comes after ReadWallConfig, which ends the run when there is no first word; ReadBbsName takes
  // front() unasked.
  ReadBbsName(door);
  const std::vector<std::string>& arguments = door.pc.settings.arguments;
  for (const std::string& word : arguments) {
    if (IsInterBbsWord(word)) wall.InterBbsMode = true;
  }
  // The command and the words after it, the mode words left out.
  const auto command = std::find_if(arguments.begin() + 1, arguments.end(), IsCommandWord);
  // `command` is used without a test for the end, so IsWallCommand must have been true for these
  // arguments.
  std::vector<std::string> words;
  for (auto word = arguments.begin() + 1; word != arguments.end(); ++word) {
    if (word == command || IsInterBbsWord(*word)) continue;
    // In "wall.cfg 3 --remove 4" the 3 is refused for standing before the command; in "--remove 4
    // --list" the second command word is.
    if (word < command || IsCommandWord(*word)) RefuseCommand(door, WordDoesNotBelong("\"" + *word + "\"", CommandNamed(*command)));
    words.push_back(*word);
  }
  if (*command == kListWord) {
    if (!words.empty()) RefuseCommand(door, "--list takes no words but IBBS, not \"" + words.front() + "\"");
    ListPosts(wall, output);
  } else if (*command == kRemoveWord) {
    RemovePosts(wall, words, output);
  } else {
    ExportWall(wall, words, output);
  }
  door.end_reason = "normal end";
  door.pc.runtime.Halt(0);
}

int RunWallCommand(host::Host& host, pc::PcSettings settings, std::string* output, std::string* error_line,
                   std::string* notice) {
  std::string printed;
  // ExportAfterChange is handed along for a wall that a command has changed.
  const int code = RunWallSequence(
      host, std::move(settings), [&printed](Wall& wall) { WallCommandSequence(wall, printed); }, ExportAfterChange,
      error_line, notice);
  if (output != nullptr) *output = std::move(printed);
  return code;
}

}  // namespace wall
