// The PC BIOS pieces the door relies on: the timer tick count, the keyboard buffer, the
// cursor shape of video interrupt 0x10, and the text-mode video memory.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "host/host.h"

namespace pc {

// Timer ticks: the 8253 timer runs at 1193180 Hz and ticks every 65536 counts, about 18.2
// times a second; the count restarts at midnight after 0x1800B0 ticks.
inline constexpr std::int64_t kTimerHz = 1193180;
inline constexpr std::int64_t kCountsPerTick = 65536;
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;
inline constexpr std::int64_t kUsPerDay = 86'400'000'000LL;

// The tick count at a time of day given in microseconds since midnight.
std::uint32_t TicksAtTimeOfDay(std::int64_t us_since_midnight);
// The first microsecond of the day at which the tick count is `ticks`.
std::int64_t TimeOfDayAtTick(std::uint32_t ticks);

inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::uint16_t kMonoTextSegment = 0xB000;
inline constexpr int kVideoModeColour80 = 3;
inline constexpr int kVideoModeMono = 7;

// Cursor shapes in the video BIOS form: start scan line in the high byte, end line in the low.
inline constexpr std::uint16_t kCursorShapeColour = 0x0607;
inline constexpr std::uint16_t kCursorShapeMono = 0x0B0C;
inline constexpr std::uint16_t kCursorHiddenBit = 0x2000;

// Text-mode video memory: 80 x 25 cells of character and attribute, 160 bytes a row.
struct VideoMemory {
  std::array<std::uint8_t, host::kScreenBytes> bytes{};
  bool dirty = true;

  std::uint8_t Character(int column, int row) const { return bytes[Offset(column, row)]; }
  std::uint8_t Attribute(int column, int row) const { return bytes[Offset(column, row) + 1]; }
  void Put(int column, int row, std::uint8_t character, std::uint8_t attribute) {
    bytes[Offset(column, row)] = character;
    bytes[Offset(column, row) + 1] = attribute;
    dirty = true;
  }
  // Offset of the cell at 1-based screen column and row.
  static std::size_t Offset(int column, int row) {
    return static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
  }
};

// The BIOS keyboard buffer holds 15 keys; further keys are lost, as on a PC.
struct KeyboardBuffer {
  static constexpr std::size_t kCapacity = 15;
  std::deque<host::KeyCode> keys;
  bool Full() const { return keys.size() >= kCapacity; }
};

}  // namespace pc
