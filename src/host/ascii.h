// The ASCII control characters that the door's text handling acts on, named once for every
// layer.
#pragma once

#include <cstdint>

namespace host::ascii {

inline constexpr std::uint8_t kNul = 0x00;
inline constexpr std::uint8_t kBel = 0x07;
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr std::uint8_t kFormFeed = 0x0C;
inline constexpr std::uint8_t kCarriageReturn = 0x0D;
// Ctrl-R: the caller asks for the screen to be drawn again; a telnet line sends it for the
// caller when the window's size changes.
inline constexpr std::uint8_t kRedrawRequest = 0x12;
inline constexpr std::uint8_t kEscape = 0x1B;
inline constexpr std::uint8_t kFirstPrintable = 0x20;
inline constexpr std::uint8_t kDelete = 0x7F;

}  // namespace host::ascii
