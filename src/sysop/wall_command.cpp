#include "sysop/wall_command.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "door/door_log.h"
#include "host/terminal/cp437.h"
#include "host/line/utf8_line.h"
#include "pc/runtime.h"
#include "pc/text_file.h"
#include "wall/config.h"
#include "pc/dos.h"
#include "wall/post_file.h"
#include "posts/post_store.h"
#include "wall/program.h"
#include "sysop/export/wall_export.h"
#include "posts/wall_fit.h"

namespace wall {

namespace {

constexpr std::size_t kMaxNumberDigits = 9;
constexpr char kStandIn = '?';
constexpr int kBbsNameLine = 3;

bool IsModeWord(const std::string& word) { return pc::UpperAscii(word) == "IBBS"; }
bool IsCommandWord(const std::string& word) { return word == kListWord || word == kRemoveWord || word == kExportWord; }

[[noreturn]] void Refuse(door::Door& door, const std::string& reason) {
  door.pc.runtime.SetNotice(reason);
  door.pc.runtime.Halt(kRefusedExitCode);
}

// Configuration line 3, the BBS's name, which the door layer reads at a session's start.
void ReadBbsName(door::Door& door) {
  pc::TextFile file(door.pc.dos, door.pc.settings.arguments.front());
  if (file.Reset() != 0) return;
  for (int line = 1; line < kBbsNameLine; ++line) file.SkipLine();
  file.ReadLine(door.config.BbsName);
  file.Close();
  file.TakeError();
}

// A line of --list: UTF-8 glyphs for a UTF-8 locale, else the bytes as stored with control
// bytes as "?", which would act on the sysop's terminal.
std::string ListText(std::string_view cp437, bool utf8) {
  if (utf8) return host::Cp437ToUtf8(reinterpret_cast<const std::uint8_t*>(cp437.data()), cp437.size());
  std::string out;
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    out += byte < 0x20 || byte == 0x7F ? kStandIn : c;
  }
  return out;
}

void ListPosts(Wall& wall, std::string& output) {
  const bool utf8 = host::LocaleIsUtf8(wall.door.pc.settings.environment);
  ModeFitCheck fit(wall.InterBbsMode);
  std::string text;
  const bool opened = ForEachPost(wall.door.pc, RecordLines(wall.InterBbsMode), [&](std::size_t number, const PostRecord& post) {
    fit.Take(number, post);
    const std::string indent(std::to_string(number).size() + 1, ' ');
    text += std::to_string(number) + " From: " + ListText(post.Author.view(), utf8) + "\n";
    text += indent + ListText(post.Line1.view(), utf8) + "\n";
    text += indent + ListText(post.Line2.view(), utf8) + "\n";
    if (wall.InterBbsMode) text += indent + ListText(post.Origin.view(), utf8) + "\n";
  });
  if (!opened) {
    pc::PathState file;
    wall.door.pc.dos.Examine(kPostFileName, file);
    Refuse(wall.door, file.kind == pc::PathKind::kMissing
                          ? "there is no wall here: " + file.host_path + " does not exist (run --list in the door's folder)"
                          : "cannot read the wall " + file.host_path);
  }
  if (!fit.Fits()) Refuse(wall.door, MisfitReason(wall.InterBbsMode, fit.FirstMisfit()));
  output = std::move(text);
}

void RemovePosts(Wall& wall, const std::vector<std::string>& words, std::string& output) {
  door::Door& door = wall.door;
  if (words.empty()) Refuse(door, "--remove needs the numbers of the posts to remove (see --list)");
  std::vector<std::size_t> numbers;
  // The form of each number first, then, under the lock, whether the wall has it.
  if (std::string reason = CheckPostNumbers(words, SIZE_MAX, numbers); !reason.empty()) Refuse(door, reason);
  ModeFitCheck fit(wall.InterBbsMode);
  std::vector<std::pair<std::size_t, std::string>> removed;
  std::string refusal;
  const bool done = RemovePostRecords(
      door.pc, RecordLines(wall.InterBbsMode), numbers,
      [&](std::size_t number, const PostRecord& post) {
        fit.Take(number, post);
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
          removed.emplace_back(number, std::string(post.Author.view()));
        }
      },
      [&](std::size_t records) {
        if (!fit.Fits()) {
          refusal = MisfitReason(wall.InterBbsMode, fit.FirstMisfit());
        } else {
          std::vector<std::size_t> unused;
          refusal = CheckPostNumbers(words, records, unused);
        }
        return refusal.empty();
      });
  if (!done) Refuse(door, refusal);
  const bool utf8 = host::LocaleIsUtf8(door.pc.settings.environment);
  for (const auto& [number, author] : removed) {
    door.pc.log.Write("post removed number=" + std::to_string(number) + " author=" + pc::EventLog::Quoted(author));
    output += "removed " + std::to_string(number) + " From: " + ListText(author, utf8) + "\n";
  }
  ExportAfterChange(wall);
}

void ExportWall(Wall& wall, const std::vector<std::string>& words, std::string& output) {
  door::Door& door = wall.door;
  if (words.empty() || words.size() > 2) Refuse(door, "--export takes a format (json, html or ans) and may take a file");
  const std::optional<ExportFormat> format = ExportFormatNamed(words[0]);
  if (!format.has_value()) Refuse(door, "--export knows the formats json, html and ans, not " + words[0]);
  ExportedWall exported;
  std::string failure;
  if (!GatherWall(wall, exported, failure)) Refuse(door, failure);
  std::string bytes = FormatWall(exported, *format);
  if (words.size() == 1) {
    output = std::move(bytes);
    return;
  }
  if (std::string reason = WriteExportFile(door.pc, words[1], bytes); !reason.empty()) {
    Refuse(door, "--export: " + reason + "; nothing was written");
  }
}

}  // namespace

bool IsWallCommand(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), IsCommandWord);
}

std::string CheckPostNumbers(const std::vector<std::string>& words, std::size_t records,
                             std::vector<std::size_t>& numbers) {
  numbers.clear();
  for (const std::string& word : words) {
    const bool digits = !word.empty() && word.size() <= kMaxNumberDigits &&
                        std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return "\"" + word + "\" is not a post number (posts are numbered from 1, as --list shows)";
    const std::size_t number = std::stoul(word);
    if (number == 0) return "there is no post 0: posts are numbered from 1, as --list shows";
    if (number > records) {
      return "there is no post " + std::to_string(number) + ": the wall has " + std::to_string(records) +
             (records == 1 ? " post" : " posts");
    }
    if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
      return "post " + std::to_string(number) + " is named twice";
    }
    numbers.push_back(number);
  }
  return std::string();
}

void WallCommandSequence(Wall& wall, std::string& output) {
  door::Door& door = wall.door;
  door.session.DoorName = kDoorName;
  ReadWallConfig(wall);
  ReadBbsName(door);
  const std::vector<std::string>& arguments = door.pc.settings.arguments;
  for (const std::string& word : arguments) {
    if (IsModeWord(word)) wall.InterBbsMode = true;
  }
  // The command and the words after it, the mode words left out.
  const auto command = std::find_if(arguments.begin() + 1, arguments.end(), IsCommandWord);
  std::vector<std::string> words;
  for (auto word = arguments.begin() + 1; word != arguments.end(); ++word) {
    if (word == command || IsModeWord(*word)) continue;
    if (word < command || IsCommandWord(*word)) Refuse(door, "the word \"" + *word + "\" does not belong with " + *command);
    words.push_back(*word);
  }
  if (*command == kListWord) {
    if (!words.empty()) Refuse(door, "--list takes no words but IBBS, not \"" + words.front() + "\"");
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
  const int code = RunWallSequence(
      host, std::move(settings), [&printed](Wall& wall) { WallCommandSequence(wall, printed); }, ExportAfterChange,
      error_line, notice);
  if (output != nullptr) *output = std::move(printed);
  return code;
}

}  // namespace wall
