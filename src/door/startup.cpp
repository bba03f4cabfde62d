#include "door/startup.h"

#include <string>
#include <string_view>
#include <vector>

#include "door/door_error.h"
#include "door/door_log.h"
#include "door/drop_files.h"
#include "door/input.h"
#include "door/late_wrap.h"
#include "door/output.h"
#include "door/status_line.h"
#include "door/terminal_probe.h"
#include "host/pc_text_attribute.h"
#include "machine/com_port.h"
#include "machine/multitasker.h"
#include "machine/screen_layout.h"
#include "machine/shutdown.h"
#include "pc/text_file.h"

namespace door {

namespace {

constexpr std::int32_t kHighestIrq = 15;
constexpr char kBackslash = '\\';

struct BbsType {
  std::string_view keyword;
  void (*reader)(Door&);
  std::string_view drop_file;  // the file it reads, for the sysop's check
};

// Tried in this order; the first keyword equal to line 1 (upper-cased) chooses the reader.
constexpr BbsType kBbsTypes[] = {
    {"GAP", ReadDoorSys, "DOOR.SYS"},         {"PCB", ReadPcboard, "PCBOARD.SYS"},
    {"SF", ReadSfdoors, "SFDOORS.DAT"},       {"RBBS", ReadDorinfo, "DORINFO1.DEF"},
    {"WC", ReadCallinfo, "CALLINFO.BBS"},     {"TRIBBS", ReadTribbs, "TRIBBS.SYS"},
    {"WWIV", ReadChainTxt, "CHAIN.TXT"},
    // Beside the seven types of old: the drop file of today's packages.
    {"DOOR32", ReadDoor32Sys, "DOOR32.SYS"},
};

std::string Message(std::string_view text) { return std::string(1, kMessageMark) + std::string(text); }

// The error message with a quoted name: mark, text, the name, "'!".
std::string QuotedMessage(std::string_view text, std::string_view name) {
  return Message(text) + std::string(name) + "'!";
}

bool WantsLocalLogon(const std::vector<std::string>& words) {
  return words.size() >= 2 && pc::UpperAscii(words[1]) == "/L";
}

// A local session serves the sysop at the local screen; without one it could only wait for
// keys that never come.
void RequireSysop(Door& door) {
  if (door.pc.console.Attended()) return;
  door.end_reason = "no terminal for a local session";
  door.pc.runtime.HaltWithLine(kNoTerminalExitCode, kNoTerminalLine);
}

}  // namespace

std::string_view DropFileOfBbsType(std::string_view keyword) {
  for (const BbsType& type : kBbsTypes) {
    if (type.keyword == pc::UpperAscii(keyword)) return type.drop_file;
  }
  return {};
}

std::string BbsTypeKeywords() {
  std::string words;
  for (const BbsType& type : kBbsTypes) words += (words.empty() ? "" : ", ") + std::string(type.keyword);
  return words;
}

void DoorStartup(Door& door) {
  pc::Console& console = door.pc.console;
  door.session.Multitasker = machine::DetectMultitasker(door.pc);
  // Added before the shutdown, so that it runs after it: the log's end line comes last.
  door.pc.runtime.AddExitProcedure([&door] { LogSessionEnd(door); });
  machine::RegisterDoorShutdown(door.machine, [&door] {
    DoorSetColor(door, 7, 0);
    EndLateWrap(door);
  });
  if (console.LastMode() == pc::kVideoModeMono) door.session.VideoSegment = pc::kMonoTextSegment;

  ReadDoorConfig(door);

  const std::vector<std::string>& words = door.pc.settings.arguments;
  if (words.size() >= 2) {
    std::int32_t irq = 0;
    if (!pc::ParseInteger(words[1], irq)) irq = 0;  // "/L", "IBBS" and the like: no override
    if (irq < 0 || irq > kHighestIrq) DoorError(door, Message(" ERROR: Invalid Nonstandard IRQ!"));
    door.config.IrqOverride = static_cast<std::int16_t>(irq);
  }

  // A local session leaves the port alone: on this machine a port needs a line behind it,
  // which a sysop at the console does not have.
  if (door.session.Remote()) {
    door.machine.com.HeldOutputCheck = [&door] { return HeldOutputMustEnd(door); };
    door.pc.SetLineHint(door.session.ComPort, door.session.CallerLineHint);
    machine::ComOpen(door.machine, door.session.ComPort, door.config.IrqOverride);
    machine::ComSetLine(door.machine, PortSpeed(door.config, door.session));
    ChooseTerminalModes(door);
  }

  const pc::DosTime now = door.pc.dos.GetTime();
  door.session.StartTime = TimeOfDay{static_cast<std::int16_t>(now.hour), static_cast<std::int16_t>(now.minute),
                                     static_cast<std::int16_t>(now.second)};

  console.SetCheckSnow(false);
  console.SetTextAttr(host::kLightGreyOnBlack);
  console.Window(1, 1, machine::kScreenColumns, machine::kScreenRows);
  console.ClrScr();
  console.Window(1, machine::kOutputTopRow, machine::kScreenColumns, machine::kOutputBottomRow);
  DrawStatusLine(door, true);
  LogSessionStart(door);
}

void ReadDoorConfig(Door& door) {
  const std::vector<std::string>& words = door.pc.settings.arguments;
  if (words.empty()) DoorError(door, Message(" ERROR: Config file name not specified on command line!"));
  const std::string& config_path = words[0];

  ShortString bbs_type;
  {
    pc::TextFile file(door.pc.dos, config_path);
    if (file.Reset() != 0) DoorError(door, QuotedMessage(" ERROR: Unable to open file '", config_path));
    file.ReadLine(bbs_type);
    file.ReadLine(door.config.DropFileDir);
    file.ReadLine(door.config.BbsName);
    file.SkipLine();  // line 4 is not used
    door.config.LockedBaud = file.ReadInteger();
    file.SkipLine();
    // A failed read is noticed once, after the last field, with the file closed.
    file.Close();
    if (file.TakeError() != 0) DoorError(door, QuotedMessage(" Error in configuration file '", config_path));
  }
  // One configuration for every node: the BBS may name the node's drop-file folder apart.
  const auto drop_dir = door.pc.settings.environment.find(kDropDirSetting);
  if (drop_dir != door.pc.settings.environment.end() && !drop_dir->second.empty()) {
    door.config.DropFileDir.Assign(drop_dir->second);
  }

  if (WantsLocalLogon(words)) {
    LocalLogon(door);
    return;
  }

  ShortString& directory = door.config.DropFileDir;
  if (directory.empty() || directory.At(directory.size() - 1) != kBackslash) directory.Append(kBackslash);

  const std::string keyword = pc::UpperAscii(bbs_type.view());
  bool found = false;
  for (const BbsType& type : kBbsTypes) {
    if (type.keyword == keyword) {
      type.reader(door);
      found = true;
      break;
    }
  }
  if (!found) DoorError(door, QuotedMessage(" Error in configuration--invalid BBS type '", keyword));
  if (!door.session.Remote()) RequireSysop(door);

  if (door.config.LockedBaud != 0) {
    door.pc.console.WriteLine(Message(" Serial port locked at: ") + std::to_string(door.config.LockedBaud));
  }
}

void LocalLogon(Door& door) {
  RequireSysop(door);
  pc::Console& console = door.pc.console;
  console.WriteLine(Message(" Local Logon"));
  do {
    console.Write(Message(" Please enter your name: "));
    door.session.UserName = console.ReadLine(ShortString::kCapacity);
  } while (door.session.UserName.empty());
}

}  // namespace door
