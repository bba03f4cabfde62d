// The door layer's two session records: what the BBS said about the caller with the run-wide
// facts of the door, and the door's settings from the configuration file and command line.
// A local logon fills in the name alone, so the initial values describe a local session:
// no serial line, ANSI graphics on, security level 0, 60 minutes.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "machine/multitasker.h"
#include "pc/bios.h"
#include "pc/short_string.h"

namespace door {

using pc::ShortString;

struct TimeOfDay {
  std::int16_t Hour = 0;
  std::int16_t Minute = 0;
  std::int16_t Second = 0;
};

// SavedCursorShape before the door first reads the cursor.
inline constexpr std::uint16_t kCursorShapeNotRead = 0xFFFF;

struct DoorSession {
  ShortString UserName;                // the caller's full name as the BBS gave it
  ShortString DoorName;                // the door's name and version, centred on the status line
  std::int16_t SecurityLevel = 0;
  std::int16_t TimeAllowed = 60;       // minutes from StartTime; F6/F7 change it, unclamped
  bool Graphics = true;                // the caller's terminal takes ANSI codes
  std::int32_t BaudRate = 0;           // bits per second; 0 = local session
  std::int16_t ComPort = 0;            // 1-4 name a port
  TimeOfDay StartTime;
  machine::MultitaskerKind Multitasker = machine::MultitaskerKind::kNone;
  std::uint16_t VideoSegment = pc::kColourTextSegment;
  bool HelpPageShown = false;          // the status line shows the sysop keys
  std::uint16_t SavedCursorShape = kCursorShapeNotRead;
  bool InChat = false;
  // What the drop file said about the line behind ComPort (DOOR32.SYS's telnet handle),
  // handed to the stand-in before the port is opened.
  host::LineHint CallerLineHint;
  // The BBS's node number where the drop file gives one; 0 when it does not. For the log.
  std::int32_t NodeNumber = 0;

  // A caller is on the serial line: only then is anything sent to the port or carrier tested.
  bool Remote() const { return BaudRate != 0; }
};

struct DoorConfig {
  ShortString DropFileDir;             // ends in a backslash whenever a drop file is read
  ShortString BbsName;
  std::int32_t LockedBaud = 0;         // 0 = the port runs at the caller's speed
  std::int16_t IrqOverride = 0;        // 0 = the port's standard interrupt line
};

// The speed the port runs at: the locked speed, else the caller's.
inline std::int32_t PortSpeed(const DoorConfig& config, const DoorSession& session) {
  return config.LockedBaud != 0 ? config.LockedBaud : session.BaudRate;
}

}  // namespace door
