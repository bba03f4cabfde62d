#include "pc/console.h"

#include <algorithm>
#include <cstring>

#include "host/ascii.h"
#include "pc/pc.h"

namespace pc {

namespace {
using namespace host::ascii;
}  // namespace

void Console::Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > host::kScreenColumns || y2 > host::kScreenRows || x1 > x2 || y1 > y2) return;
  left_ = x1;
  top_ = y1;
  right_ = x2;
  bottom_ = y2;
  column_ = left_;
  row_ = top_;
}

void Console::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  column_ = left_ + x - 1;
  row_ = top_ + y - 1;
}

void Console::ClrScr() {
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) pc_.video.Put(c, r, ' ', attribute_);
  column_ = left_;
  row_ = top_;
}

void Console::ClrEol() {
  for (int c = column_; c <= right_; ++c) pc_.video.Put(c, row_, ' ', attribute_);
}

void Console::ScrollUp() {
  auto& v = pc_.video;
  const auto row_bytes = static_cast<std::size_t>(WindowWidth()) * 2;
  if (left_ == 1 && right_ == host::kScreenColumns) {
    // rows the width of the screen follow one another in memory: one move for all of them
    std::memmove(&v.bytes[VideoMemory::Offset(left_, top_)], &v.bytes[VideoMemory::Offset(left_, top_ + 1)],
                 row_bytes * static_cast<std::size_t>(bottom_ - top_));
  } else {
    for (int r = top_; r < bottom_; ++r)
      std::memmove(&v.bytes[VideoMemory::Offset(left_, r)], &v.bytes[VideoMemory::Offset(left_, r + 1)], row_bytes);
  }
  for (int c = left_; c <= right_; ++c) v.Put(c, bottom_, ' ', attribute_);
}

void Console::LineFeed() {
  if (row_ == bottom_) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void Console::WriteChar(std::uint8_t c) {
  switch (c) {
    case kBel:
      pc_.host.Bell();
      ++pc_.bell_count;
      return;
    case kBackspace:
      if (column_ > left_) --column_;
      return;
    case kCarriageReturn:
      column_ = left_;
      return;
    case kLineFeed:
      LineFeed();
      return;
    default:
      break;
  }
  pc_.video.Put(column_, row_, c, attribute_);
  if (column_ == right_) {
    column_ = left_;
    LineFeed();
  } else {
    ++column_;
  }
}

void Console::WriteGlyphs(std::string_view glyphs) {
  auto& v = pc_.video;
  while (!glyphs.empty()) {
    const auto run = std::min(glyphs.size(), static_cast<std::size_t>(right_ - column_ + 1));
    std::uint8_t* cell = &v.bytes[VideoMemory::Offset(column_, row_)];
    for (std::size_t n = 0; n < run; ++n) {
      cell[2 * n] = static_cast<std::uint8_t>(glyphs[n]);
      cell[2 * n + 1] = attribute_;
    }
    v.dirty = true;
    glyphs.remove_prefix(run);
    column_ += static_cast<int>(run);
    if (column_ > right_) {
      column_ = left_;
      LineFeed();
    }
  }
}

void Console::Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  WriteChar(kCarriageReturn);
  WriteChar(kLineFeed);
}

bool Console::KeyWaiting() {
  if (pending_scan_ >= 0) return true;
  pc_.Pump();
  return !pc_.keyboard.keys.empty();
}

bool Console::Attended() const { return pc_.host.HasSysopKeyboard(); }

bool Console::KeyPressed() {
  if (KeyWaiting()) return true;
  pc_.IdleUntilNextTick();
  return !pc_.keyboard.keys.empty();
}

std::uint8_t Console::ReadKey() {
  if (pending_scan_ >= 0) {
    auto scan = static_cast<std::uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan;
  }
  while (true) {
    pc_.Pump();
    if (!pc_.keyboard.keys.empty()) break;
    pc_.IdleUntilNextTick();
  }
  host::KeyCode key = pc_.keyboard.keys.front();
  pc_.keyboard.keys.pop_front();
  if (key.ascii == 0) pending_scan_ = key.scan;
  return key.ascii;
}

ShortString Console::ReadLine(std::size_t max_length) {
  if (max_length > ShortString::kCapacity) max_length = ShortString::kCapacity;
  ShortString line;
  while (true) {
    std::uint8_t c = ReadKey();
    if (c == 0) {
      ReadKey();  // extended keys do not edit the line
      continue;
    }
    if (c == kCarriageReturn) break;
    if (c == kBackspace) {
      if (!line.empty()) {
        line.PopBack();
        Write("\b \b");
      }
      continue;
    }
    if (c == kEscape) {
      while (!line.empty()) {
        line.PopBack();
        Write("\b \b");
      }
      continue;
    }
    if (c < 0x20) continue;
    if (line.size() < max_length) {
      line.PushByte(c);
      WriteChar(c);
    }
  }
  WriteChar(kCarriageReturn);
  WriteChar(kLineFeed);
  return line;
}

void Console::Delay(int delay_ms) {
  pc_.Delay(delay_ms);
}

int Console::LastMode() const { return pc_.settings.video_mode; }

}  // namespace pc
