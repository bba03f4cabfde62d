// DOOR32.SYS, the drop file of today's BBS packages (Synchronet, Mystic, WWIV 5, ENiGMA,
// Maximus, Talisman, EleBBS). Linux BBSes write it in lower case; names match without case.
#include <cstdint>
#include <string_view>

#include "door/drop_file_frame.h"
#include "door/drop_files.h"
#include "door/escape_sequences.h"
#include "host/ascii.h"
#include "host/time_units.h"

namespace door {

namespace {

constexpr TextDropFile kDoor32Sys{
    .presence_name = "door32.sys",
    .open_name = "door32.sys",
    .not_found_suffix = "DOOR32.SYS not found!",
    .open_error_suffix = "DOOR32.SYS!",
    .read_error_prefix = " ERROR reading from file: ",
    .read_error_suffix = "DOOR32.SYS!",
};

// Line 1: how the caller is connected.
enum class CommType : std::int32_t { kLocal = 0, kSerial = 1, kTelnet = 2 };

// Line 10: the caller's terminal. Avatar has codes of its own, which the door does not
// speak, so only the kinds that take ANSI colour and cursor codes get them.
constexpr std::int32_t kEmulationAnsi = 1;
constexpr std::int32_t kEmulationRip = 3;  // RIPscrip terminals show ANSI text too
constexpr std::int32_t kEmulationExtendedAnsi = 4;

// A caller with no serial port of its own (telnet, or a BBS that gives the caller on the
// door's standard input and output) is served on COM1, whose line WALLNOTE_COM1 may still
// choose.
constexpr std::int16_t kTelnetPort = 1;

// WWIV writes line 9 as seconds (60 for each minute), not minutes.
constexpr std::string_view kWwivName = "WWIV";
using host::kSecondsPerMinute;

using namespace host::ascii;

struct Door32Fields {
  std::int32_t comm_type = 0;
  std::int32_t handle = 0;
  std::int32_t speed_bps = 0;
  ShortString bbs_name;
  ShortString real_name;
  ShortString alias;
  std::int32_t security_level = 0;
  std::int32_t minutes_left = 0;
  std::int32_t emulation = 0;
  std::int32_t node = 0;
};

Door32Fields ReadFields(DropLineReader& in) {
  Door32Fields f;
  f.comm_type = in.Number();
  f.handle = in.Number();
  f.speed_bps = in.Number();
  f.bbs_name = in.String();  // the BBS's name and version
  in.Number();  // the caller's record number
  f.real_name = in.String();
  f.alias = in.String();
  f.security_level = in.Number();
  f.minutes_left = in.Number();
  f.emulation = in.Number();
  f.node = in.Number();
  return f;
}

// The name without escape sequences and control bytes, which would act on a terminal or
// break a post record, and without the blanks some packages leave around it.
ShortString CleanName(const ShortString& name) {
  ShortString clean(ForeignText(name.view()));
  TrimBlanks(clean);
  return clean;
}

// Line 4 begins with the package's name ("WWIV 5.7.2"), in any letter case.
bool WrittenByWwiv(const ShortString& bbs_name) {
  ShortString name = UpperCaseCopy(bbs_name.view());
  TrimBlanks(name);
  return name.view().substr(0, kWwivName.size()) == kWwivName;
}

// Line 9 in minutes. WWIV's seconds count in whole minutes, rounded down (toward zero), so
// that a caller never gets more time than the BBS gave.
std::int32_t MinutesLeft(const Door32Fields& f) {
  return WrittenByWwiv(f.bbs_name) ? f.minutes_left / kSecondsPerMinute : f.minutes_left;
}

void ApplyFields(const Door32Fields& f, DoorSession& s) {
  // Callers go by their handles: a real name is never shown on a public wall.
  s.UserName = CleanName(f.alias);
  if (s.UserName.empty()) s.UserName = CleanName(f.real_name);
  s.SecurityLevel = static_cast<std::int16_t>(f.security_level);
  s.TimeAllowed = ClampedMinutesLeft(MinutesLeft(f));
  s.Graphics = f.emulation == kEmulationAnsi || f.emulation == kEmulationRip || f.emulation == kEmulationExtendedAnsi;
  s.NodeNumber = f.node;
  s.BaudRate = 0;
  s.ComPort = 0;
  if (f.speed_bps == 0) return;
  switch (static_cast<CommType>(f.comm_type)) {
    case CommType::kSerial:
      s.BaudRate = f.speed_bps;
      s.ComPort = static_cast<std::int16_t>(f.handle);  // the port's number
      break;
    case CommType::kTelnet:
      s.BaudRate = f.speed_bps;
      s.ComPort = kTelnetPort;
      s.CallerLineHint = host::LineHint{host::LineHintKind::kTelnetHandle, f.handle};
      break;
    case CommType::kLocal:
    default:
      // Comm type 0 with a speed is how BBSes on Linux (WWIV 5, Synchronet, Envy, Icy Board)
      // start a door for a remote caller: the caller is on the door's standard input and
      // output. A kind of line the door does not know is taken the same way, since a caller
      // must never be given the sysop's screen and keys.
      s.BaudRate = f.speed_bps;
      s.ComPort = kTelnetPort;
      s.CallerLineHint = host::LineHint{host::LineHintKind::kStdio, -1};
      break;
  }
}

}  // namespace

void ReadDoor32Sys(Door& door) {
  ReadTextDropFile(door, kDoor32Sys, [&door](DropLineReader& in) { ApplyFields(ReadFields(in), door.session); });
}

}  // namespace door
