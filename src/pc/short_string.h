// A string of at most 255 bytes of code page 437 text, as the door keeps all its text.
// Assigning a longer value keeps its first bytes; a field of smaller capacity cuts further.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class ShortString {
 public:
  static constexpr std::size_t kCapacity = 255;

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: implicit like a Pascal string
  ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT

  // Replaces the contents with at most `capacity` bytes of `text`.
  void Assign(std::string_view text, std::size_t capacity = kCapacity) {
    if (capacity > kCapacity) capacity = kCapacity;
    length_ = static_cast<std::uint8_t>(text.size() < capacity ? text.size() : capacity);
    for (std::size_t i = 0; i < length_; ++i) bytes_[i] = text[i];
  }
  // Appends as much of `text` as fits.
  void Append(std::string_view text) {
    for (char c : text) {
      if (length_ == kCapacity) return;
      bytes_[length_++] = c;
    }
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void PushByte(std::uint8_t b) { Append(static_cast<char>(b)); }
  // Keeps the first `n` bytes.
  void Cut(std::size_t n) {
    if (n < length_) length_ = static_cast<std::uint8_t>(n);
  }
  void Clear() { length_ = 0; }
  void PopBack() {
    if (length_ > 0) --length_;
  }

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::uint8_t At(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
  std::string_view view() const { return std::string_view(bytes_.data(), length_); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT

  ShortString& operator+=(std::string_view text) {
    Append(text);
    return *this;
  }
  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  std::uint8_t length_ = 0;
  std::array<char, kCapacity> bytes_{};
};

inline ShortString operator+(const ShortString& a, std::string_view b) {
  ShortString r = a;
  r.Append(b);
  return r;
}

// Upper-cases the letters a-z only, as the door compares keywords and keys.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperAscii(c);
  return r;
}

}  // namespace pc
