// The PC text attribute and its colours, as the video adapter defines them: one byte per
// cell, bits 0-2 the foreground colour, bit 3 bright, bits 4-6 the background colour, bit 7
// blink. Every layer that draws, parses or sends colours takes its bits and colour maps
// from here.
#pragma once

#include <cstdint>

namespace host {

inline constexpr std::uint8_t kForegroundBits = 0x07;  // foreground colour 0-7
inline constexpr std::uint8_t kBrightBit = 0x08;       // bright foreground (colours 8-15)
inline constexpr std::uint8_t kForegroundMask = kForegroundBits | kBrightBit;
inline constexpr std::uint8_t kBackgroundBits = 0x70;  // background colour 0-7
inline constexpr int kBackgroundShift = 4;
inline constexpr std::uint8_t kBlinkBit = 0x80;

inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;
inline constexpr std::uint8_t kBlackOnLightGrey = 0x70;

// The eight base colours in PC order: black, blue, green, cyan, red, magenta, brown, light
// grey. ANSI (ECMA-48) numbers them black, red, green, yellow, blue, magenta, cyan, white.
// The map is its own inverse: the PC colour of an ANSI colour number is the same table.
inline constexpr std::uint8_t kAnsiColourOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr std::uint8_t kPcColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t ForegroundOf(std::uint8_t attribute) { return attribute & kForegroundMask; }
constexpr std::uint8_t BackgroundOf(std::uint8_t attribute) {
  return static_cast<std::uint8_t>((attribute & kBackgroundBits) >> kBackgroundShift);
}
// The background with the blink bit above it (0-15), as a colour is set again whole.
constexpr std::uint8_t BackgroundAndBlinkOf(std::uint8_t attribute) {
  return static_cast<std::uint8_t>(attribute >> kBackgroundShift);
}

}  // namespace host
