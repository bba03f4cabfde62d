/*
 * Splits an open file into lines, one buffered chunk at a time. Next pulls bytes from NextByte and
 * lets line_ends_ classify each one; that rule keeps its state between calls. Once ended_ is set,
 * no further read is made.
 */
#include "ibbs/text_lines.h"

#include <algorithm>

namespace ibbs {

namespace {

constexpr std::int64_t kReadChunk = 4096;

}  // namespace

BoundedLines::BoundedLines(pc::Dos& dos, int handle, std::int64_t byte_limit)
    : dos_(dos), handle_(handle), bytes_left_(byte_limit), buffer_(static_cast<std::size_t>(kReadChunk)) {}

int BoundedLines::NextByte() {
  if (position_ == filled_) {
    if (ended_ || bytes_left_ <= 0) {
      ended_ = true;
      return -1;
    }
    // The last chunk shrinks to what the limit still allows, so the bound is exact.
    const std::size_t wanted = static_cast<std::size_t>(std::min(bytes_left_, kReadChunk));
    std::size_t got = 0;
    error_ = dos_.Read(handle_, buffer_.data(), wanted, got);
    if (error_ != 0 || got == 0) {
      ended_ = true;
      return -1;
    }
    bytes_left_ -= static_cast<std::int64_t>(got);
    position_ = 0;
    filled_ = got;
  }
  return buffer_[position_++];
}

bool BoundedLines::Next(std::string& line, std::size_t keep) {
  line.clear();
  bool started = false;
  while (true) {
    const int byte = NextByte();
    // A last line without a line end still counts, even when keep is 0.
    if (byte < 0) return started;
    switch (line_ends_.Take(static_cast<std::uint8_t>(byte))) {
      case pc::TextByte::kCharacter:
        started = true;
        if (line.size() < keep) line.push_back(static_cast<char>(byte));
        break;
      case pc::TextByte::kLineEnd: return true;
      case pc::TextByte::kPartOfLineEnd: break;
      case pc::TextByte::kTextEnd:
        ended_ = true;
        // Drops the bytes buffered after the end mark; otherwise the next call would still return
        // them.
        position_ = filled_;
        return started;
    }
  }
}

}  // namespace ibbs
