/*
 * Keeps the queued bytes as one unwrapped run from begin_ to end_, so Front and Back can give
 * plain pointers, and moves that run to the start of the storage when room behind it is needed.
 */
#include "host/line/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace host {

void ByteQueue::Compact() {
  if (begin_ == 0) return;
  const std::size_t size = Size();
  if (size > 0) std::memmove(bytes_.data(), bytes_.data() + begin_, size);
  begin_ = 0;
  end_ = size;
}

std::size_t ByteQueue::PushMoving(const std::uint8_t* data, std::size_t length) {
  const std::size_t count = std::min(length, Free());
  if (count == 0) return 0;
  // Free() also counts the gap before begin_: with capacity 8, begin_ 3 and end_ 7, pushing 3
  // bytes needs the move.
  if (end_ + count > Capacity()) Compact();
  std::memcpy(bytes_.data() + end_, data, count);
  end_ += count;
  return count;
}

std::size_t ByteQueue::Take(std::uint8_t* buffer, std::size_t max_bytes) {
  const std::size_t count = std::min(max_bytes, Size());
  if (count == 0) return 0;
  std::memcpy(buffer, Front(), count);
  Drop(count);
  return count;
}

void ByteQueue::Drop(std::size_t count) {
  begin_ += std::min(count, Size());
  if (begin_ == end_) begin_ = end_ = 0;
}

std::uint8_t* ByteQueue::Back() {
  Compact();
  return bytes_.data() + end_;
}

void ByteQueue::Commit(std::size_t count) { end_ += std::min(count, Capacity() - end_); }

}  // namespace host
