/*
 * Reads the wall's part of the configuration file into wall.config. ReadWallConfig goes through
 * the file by position with a ConfigReader, so the order of its reads is the file format: five
 * lines passed over, three directories, six numbers, one letter. A file that cannot be opened ends
 * in BlankConfiguration, while a failed read or a bad number ends the program as a run-time error
 * that names the file. The caller's level is compared at the end and leaves a flag, not a refusal.
 */
#include "wall/config.h"

#include <cstdint>
#include <limits>
#include <string>

#include "door/output.h"
#include "pc/runtime.h"
#include "pc/text_file.h"

namespace wall {

namespace {

namespace re = pc::runtime_error;

constexpr int kDoorLayerLines = 5;  // lines 1-5 belong to the door layer
constexpr int kBlankConfigPause_ms = 3000;
constexpr int kBlankConfigExitCode = 1;

// True when the text has the shape of a whole number (sign, then digits or "$" and hex
// digits), whatever its size.
bool LooksLikeInteger(std::string_view text) {
  // Tells a number that is too big from a word that is none: "99999999999" and "-$FFFFFFFFF" pass,
  // "12x", "-" and "$" do not.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  const bool hex = !text.empty() && text[0] == '$';
  if (hex) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool hex_letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && hex_letter)) return false;
  }
  return true;
}

// The reads check for an I/O error themselves, so ReadWallConfig need not test after a step.
class ConfigReader {
 public:
  ConfigReader(door::Door& door, std::string_view name) : door_(door), name_(name), file_(door.pc.dos, name) {}

  // The error is left to the caller here, so that a file that does not open gets the blank
  // configuration message and not a run-time error.
  bool Open() { return file_.Reset() == 0; }
  void Close() {
    file_.Close();
    CheckIo();
  }

  void SkipLine() {
    file_.SkipLine();
    CheckIo();
  }
  ShortString ReadLine() {
    ShortString line;
    file_.ReadLine(line);
    CheckIo();
    return line;
  }
  // One 16-bit setting: an integer taken from the next run of non-blank characters (blanks
  // and line ends before it skipped), then the rest of its line skipped. 0 at the end.
  std::int16_t ReadSetting() {
    std::string token;
    const bool found = file_.ReadToken(token);
    CheckIo();
    if (!found) return 0;
    // Asked of the file because blank lines may have been skipped, and before SkipLine moves on.
    const int line = file_.TokenLine();
    std::int32_t value = 0;
    if (!pc::ParseInteger(token, value)) {
      // ParseInteger also fails on a number too large for its 32-bit result, which is a range
      // error, not a wrong format.
      if (LooksLikeInteger(token)) Fail(re::kRangeCheck, line, "is outside -32768..32767");
      Fail(re::kInvalidNumericFormat, line, "is not a number");
    }
    // Catches what fits 32 bits but not 16, such as 70000; the cast below would change its value.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
      Fail(re::kRangeCheck, line, "is outside -32768..32767");
    }
    // Words after the number are ignored, so "5 gray" gives 5, and the next read begins on a new
    // line.
    SkipLine();
    return static_cast<std::int16_t>(value);
  }
  // The first character of the line (Ctrl-Z at the end of the file).
  char ReadFirstChar() {
    const auto c = static_cast<char>(file_.ReadChar());
    CheckIo();
    return c;
  }

 private:
  void CheckIo() {
    if (const int error = file_.TakeError(); error != 0) {
      door_.pc.runtime.RunError(error, "cannot read the configuration file " + name_);
    }
  }
  [[noreturn]] void Fail(int code, int line, std::string_view what) {
    door_.pc.runtime.RunError(code, "setting on line " + std::to_string(line) + " of " + name_ + " " + std::string(what));
  }

  door::Door& door_;
  std::string name_;
  pc::TextFile file_;
};

[[noreturn]] void BlankConfiguration(door::Door& door, bool unattended) {
  door::DoorWriteLine(door, "");
  door::DoorWriteLine(door, "The SysOp has a blank configuration file!");
  door::DoorWriteLine(door, "");
  door.pc.runtime.SetNotice("The SysOp has a blank configuration file!");
  // The pause leaves a caller time to read the message; an unattended run has nobody to wait for.
  if (!unattended) door.pc.Delay(kBlankConfigPause_ms);
  door.pc.runtime.Halt(kBlankConfigExitCode);
}

}  // namespace

void ReadWallConfig(Wall& wall) {
  door::Door& door = wall.door;
  const auto& arguments = door.pc.settings.arguments;
  const std::string name = arguments.empty() ? std::string() : arguments.front();
  ConfigReader reader(door, name);
  if (name.empty() || !reader.Open()) BlankConfiguration(door, wall.Unattended);

  // Filled aside and copied in one step after the file is closed.
  WallConfig config;
  for (int line = 1; line <= kDoorLayerLines; ++line) reader.SkipLine();
  config.InboundDir = reader.ReadLine();
  config.OutboundDir = reader.ReadLine();
  config.NetmailDir = reader.ReadLine();
  config.MinSecurityLevel = reader.ReadSetting();
  config.BoxColor = reader.ReadSetting();
  config.FromLabelColor = reader.ReadSetting();
  config.AuthorColor = reader.ReadSetting();
  config.MessageColor = reader.ReadSetting();
  config.MaxPosts = reader.ReadSetting();
  // Only the upper end is limited; zero or a negative number stays as read.
  if (config.MaxPosts > kPostTableSize) config.MaxPosts = kPostTableSize;
  const char handles = pc::UpperAscii(reader.ReadFirstChar());
  // Just the first character counts: "yes" allows handles, a line that begins with a blank does
  // not.
  config.AllowHandles = handles == 'Y';
  reader.Close();

  wall.config = config;
  // A level equal to the minimum is enough. The flag is set here but not cleared.
  if (door.session.SecurityLevel < config.MinSecurityLevel) wall.LevelTooLow = true;
}

}  // namespace wall
