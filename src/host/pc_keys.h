// The PC keyboard's scan codes for the keys the door knows, as the keyboard BIOS reports an
// extended key: ASCII 0, then the scan code. The terminal's key decoding produces them and
// the sysop keys dispatch on them.
#pragma once

#include <cstdint>

namespace host::scan {

inline constexpr std::uint8_t kCtrlAt = 0x03;  // Ctrl-@ (NUL) comes as an extended key
inline constexpr std::uint8_t kShiftTab = 0x0F;

inline constexpr std::uint8_t kF1 = 0x3B;  // F1-F10 are 0x3B-0x44
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kShiftF1 = 0x54;  // Shift+F1-F10 0x54-0x5D, Shift+F11/F12 0x87/0x88
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;   // Ctrl+F1-F10 0x5E-0x67, Ctrl+F11/F12 0x89/0x8A
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kAltF1 = 0x68;    // Alt+F1-F10 0x68-0x71, Alt+F11/F12 0x8B/0x8C
inline constexpr std::uint8_t kAltF11 = 0x8B;

inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;

inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt+1-9 are 0x78-0x80
inline constexpr std::uint8_t kAlt0 = 0x81;

// Alt+letter, a to z: the letters' places on the PC keyboard.
inline constexpr std::uint8_t kAltLetter[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
inline constexpr std::uint8_t kAltD = kAltLetter['d' - 'a'];
static_assert(kAltD == 0x20);

}  // namespace host::scan
