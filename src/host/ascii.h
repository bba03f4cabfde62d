// The ASCII control characters that the door's text handling acts on, named once for every
// layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// A control byte would act on a terminal; text of others shown to the sysop has this in its
// place.
inline constexpr char kControlStandIn = '?';
inline constexpr bool IsControlByte(std::uint8_t byte) { return byte < kFirstPrintable || byte == kDelete; }
inline bool IsControlByte(char c) { return IsControlByte(static_cast<std::uint8_t>(c)); }
// The text with kControlStandIn for each control byte.
inline std::string WithControlBytesShown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (IsControlByte(c)) c = kControlStandIn;
  }
  return shown;
}

}  // namespace host::ascii
