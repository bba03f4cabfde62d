// Software interrupts of the stand-in, as far as the door calls them: the video BIOS cursor
// shape (0x10), the multitasker probes and idle calls (0x15, 0x21, 0x2F), the DOS interrupt
// vector calls and the HLT idle sequence. The machine answers as plain DOS unless the settings
// give other answers.
#pragma once

#include <cstdint>

#include "pc/recent_log.h"

namespace pc {

// Software interrupt vectors.
namespace interrupt {
inline constexpr std::uint8_t kVideo = 0x10;           // video BIOS
inline constexpr std::uint8_t kSystemServices = 0x15;  // BIOS system services; DESQview's API
inline constexpr std::uint8_t kDos = 0x21;             // DOS services
inline constexpr std::uint8_t kMultiplex = 0x2F;       // DOS multiplex: Windows and OS/2 sessions
}  // namespace interrupt

// Video BIOS functions (AH of INT 10h).
namespace video_function {
inline constexpr std::uint8_t kSetCursorShape = 0x01;  // CX: the shape
inline constexpr std::uint8_t kReadCursor = 0x03;      // page in BH; CX: shape, DX: row and column
}  // namespace video_function

// DOS functions (AH of INT 21h).
namespace dos_function {
inline constexpr std::uint8_t kSetDate = 0x2B;    // AL 0xFF: the date was refused
inline constexpr std::uint8_t kGetVersion = 0x30;  // AL: major, AH: minor
inline constexpr std::uint8_t kSetVector = 0x25;   // AL: the vector; DS:DX: the new handler
inline constexpr std::uint8_t kGetVector = 0x35;   // AL: the vector; ES:BX: its handler
}  // namespace dos_function
inline constexpr std::uint8_t kDateRefused = 0xFF;

// DESQview is found by a set-date call with the impossible date "DESQ" (CX 'DE', DX 'SQ'),
// which plain DOS refuses and DESQview answers.
inline constexpr std::uint8_t kDesqviewProbeAl = 0x01;
inline constexpr std::uint16_t kDesqviewProbeCx = 0x4445;
inline constexpr std::uint16_t kDesqviewProbeDx = 0x5351;

// DESQview's API calls (AX of INT 15h) that give up the time slice.
namespace desqview_function {
inline constexpr std::uint16_t kBeginCritical = 0x101A;
inline constexpr std::uint16_t kPause = 0x1000;
inline constexpr std::uint16_t kEndCritical = 0x1025;
}  // namespace desqview_function

// Multiplex functions (AX of INT 2Fh).
namespace multiplex_function {
inline constexpr std::uint16_t kWindowsEnhancedCheck = 0x1600;  // AL: what is running
inline constexpr std::uint16_t kReleaseTimeSlice = 0x1680;      // AL 0x00: released
}  // namespace multiplex_function
inline constexpr std::uint8_t kMultiplexNotSupported = 0x80;  // AL left as it was: no such function

// How the trace records the HLT idle sequence (HLT followed by the bytes 0x35 0xCA), which is
// an instruction rather than an interrupt: the HLT opcode as the vector, AX 1.
inline constexpr std::uint8_t kHaltIdleMarker = 0xF4;
inline constexpr std::uint16_t kHaltIdleAx = 0x0001;

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  std::uint16_t ds = 0, es = 0;
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
};

// How the environment answers the multitasker probes. The defaults are plain DOS 6.22.
struct MultitaskerAnswers {
  bool desqview = false;                 // INT 21h AH=2Bh with the DESQview date answers AL != 0xFF
  std::uint8_t windows_1600_al = 0x00;   // AL returned by INT 2Fh AX=1600h
  std::uint8_t dos_major = 6;            // INT 21h AH=30h: AL
  std::uint8_t dos_minor = 22;           // INT 21h AH=30h: AH
};

// One software interrupt or idle request the program made, for tests and diagnostics.
struct InterruptCall {
  std::uint8_t vector = 0;
  std::uint16_t ax = 0;
  std::uint16_t dx = 0;
};

// The latest software interrupts and idle requests the program made, for tests and
// diagnostics.
using InterruptTrace = RecentLog<InterruptCall, 256>;

}  // namespace pc
