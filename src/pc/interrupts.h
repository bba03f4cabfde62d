// Software interrupts of the stand-in, as far as the door calls them: the video BIOS cursor
// shape (0x10), the multitasker probes and idle calls (0x15, 0x21, 0x2F) and the HLT idle
// sequence. The machine answers as plain DOS unless the settings give other answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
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
  std::uint8_t vector;
  std::uint16_t ax;
  std::uint16_t dx;
};

}  // namespace pc
