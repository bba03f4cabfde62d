// A first-in first-out queue of bytes with a fixed capacity, allocated once: the buffers
// between a caller line's descriptor and the UART model. Nothing here ever grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class ByteQueue {
 public:
  explicit ByteQueue(std::size_t capacity) : bytes_(capacity) {}

  std::size_t Size() const { return end_ - begin_; }
  std::size_t Capacity() const { return bytes_.size(); }
  std::size_t Free() const { return Capacity() - Size(); }
  bool Empty() const { return begin_ == end_; }

  // Appends as many of the bytes as fit; returns how many. A short append that fits behind
  // the last byte, the usual one, is done here where the caller can inline it.
  std::size_t Push(const std::uint8_t* data, std::size_t length) {
    if (length == 1 && end_ < Capacity()) {
      bytes_[end_++] = *data;
      return 1;
    }
    return PushMoving(data, length);
  }
  // Moves up to max_bytes from the front into buffer; returns how many.
  std::size_t Take(std::uint8_t* buffer, std::size_t max_bytes);

  // The bytes at the front, Size() of them, for a write; Drop removes those written.
  const std::uint8_t* Front() const { return bytes_.data() + begin_; }
  void Drop(std::size_t count);

  // Room at the back, Free() bytes, for a read straight into the queue; Commit keeps the
  // count that was read.
  std::uint8_t* Back();
  void Commit(std::size_t count);

  void Clear() { begin_ = end_ = 0; }

 private:
  void Compact();
  std::size_t PushMoving(const std::uint8_t* data, std::size_t length);

  std::vector<std::uint8_t> bytes_;
  std::size_t begin_ = 0;  // first byte held
  std::size_t end_ = 0;    // one past the last byte held
};

}  // namespace host
