/*
 * Carries the door's code page 437 over a UTF-8 line in both directions, and picks the charset
 * from the setting and the locale. Receive reads raw bytes from the inner line, runs them through
 * Utf8Decoder and parks what does not fit in decoded_. Send turns one byte at a time into UTF-8 in
 * held_, which PushHeld offers to the inner line. held_ must be empty before another byte is
 * encoded, which keeps the output in order and held_ small.
 */
#include "host/line/utf8_line.h"

#include <algorithm>
#include <cctype>

#include "host/terminal/cp437.h"
#include "host/words.h"

namespace host {

namespace {

constexpr std::uint8_t kFirstHigh = 0x80;
// Mapped to the no-break space by AppendCp437AsUtf8 itself, without asking Cp437ToUnicode; it goes
// out as C2 A0.
constexpr std::uint8_t kNbspByte = 0xFF;
constexpr char32_t kNbsp = U'\u00A0';

// Lead bytes and what their second byte may be (RFC 3629): the ranges leave out overlong
// forms, surrogates and code points past U+10FFFF.
constexpr std::uint8_t kContinuationLowest = 0x80;
constexpr std::uint8_t kContinuationHighest = 0xBF;
constexpr std::uint8_t kContinuationBits = 0x3F;
constexpr std::uint8_t kFirstTwoByteLead = 0xC2;
constexpr std::uint8_t kFirstThreeByteLead = 0xE0;
constexpr std::uint8_t kSurrogateLead = 0xED;
constexpr std::uint8_t kFirstFourByteLead = 0xF0;
constexpr std::uint8_t kLastFourByteLead = 0xF4;
constexpr std::uint8_t kTwoByteLeadBits = 0x1F;
constexpr std::uint8_t kThreeByteLeadBits = 0x0F;
constexpr std::uint8_t kFourByteLeadBits = 0x07;

// Both "en_US.UTF-8" and "de_DE.utf8" match. The cast to unsigned char is needed because tolower
// is undefined for negative values other than EOF.
bool NamesUtf8(std::string_view locale) {
  std::string lower;
  for (const char c : locale) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The code page 437 byte for a decoded character: only bytes from 0x80 up, as below that
// the glyphs of the control bytes would become the control bytes themselves.
std::uint8_t Cp437OfTyped(char32_t code_point) {
  std::uint8_t byte = 0;
  if (UnicodeToCp437(code_point, byte) && byte >= kFirstHigh) return byte;
  return Utf8Decoder::kReplacement;
}

}  // namespace

CharsetSetting ParseCharsetSetting(std::string_view value) {
  if (value.empty()) return CharsetSetting::kAuto;
  if (SameWord(value, "utf8") || SameWord(value, "utf-8")) return CharsetSetting::kUtf8;
  if (SameWord(value, "auto")) return CharsetSetting::kAuto;
  return CharsetSetting::kCp437;
}

bool LocaleIsUtf8(const std::map<std::string, std::string>& environment) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const auto found = environment.find(name);
    // The first variable with a value decides, even against UTF-8: LC_ALL=C with LANG=en_US.UTF-8
    // gives false.
    if (found != environment.end() && !found->second.empty()) return NamesUtf8(found->second);
  }
  return false;
}

Charset ChooseCharset(CharsetSetting setting, bool stdio_line, bool locale_utf8) {
  switch (setting) {
    case CharsetSetting::kUtf8: return Charset::kUtf8;
    case CharsetSetting::kAuto: return stdio_line && locale_utf8 ? Charset::kUtf8 : Charset::kCp437;
    case CharsetSetting::kCp437: break;
  }
  return Charset::kCp437;
}

void AppendCp437AsUtf8(std::uint8_t byte, std::string& out) {
  if (byte < kFirstHigh) {
    out.push_back(static_cast<char>(byte));
  } else {
    AppendUtf8(out, byte == kNbspByte ? kNbsp : Cp437ToUnicode(byte));
  }
}

std::size_t Utf8Decoder::Take(std::uint8_t byte, std::uint8_t* out) {
  std::size_t count = 0;
  if (needed_ != 0) {
    if (byte >= lowest_next_ && byte <= highest_next_) {
      // Each continuation byte adds six bits. E2 94 80 starts with 2, becomes 0x94 and then
      // 0x2500, the horizontal line, which goes out as the one byte C4.
      code_point_ = (code_point_ << 6) | (byte & kContinuationBits);
      // A narrowed range holds for the second byte of a sequence alone; later bytes may be
      // anything from 80 to BF.
      lowest_next_ = kContinuationLowest;
      highest_next_ = kContinuationHighest;
      if (--needed_ == 0) out[count++] = Cp437OfTyped(code_point_);
      return count;
    }
    // broken off: the sequence so far is one "?", and the byte starts afresh
    needed_ = 0;
    // After E2 94, the byte 41 gives "?" here and then "A" below, the case that writes two bytes.
    out[count++] = kReplacement;
  }
  lowest_next_ = kContinuationLowest;
  highest_next_ = kContinuationHighest;
  if (byte < kFirstHigh) {
    out[count++] = byte;
  } else if (byte >= kFirstTwoByteLead && byte < kFirstThreeByteLead) {
    needed_ = 1;
    code_point_ = byte & kTwoByteLeadBits;
  } else if (byte >= kFirstThreeByteLead && byte < kFirstFourByteLead) {
    needed_ = 2;
    code_point_ = byte & kThreeByteLeadBits;
    // E0 followed by less than A0 would be an overlong form of a code point below U+0800, and ED
    // followed by A0 or more a surrogate.
    if (byte == kFirstThreeByteLead) lowest_next_ = 0xA0;
    if (byte == kSurrogateLead) highest_next_ = 0x9F;
  } else if (byte >= kFirstFourByteLead && byte <= kLastFourByteLead) {
    needed_ = 3;
    code_point_ = byte & kFourByteLeadBits;
    // F0 followed by less than 90 would be overlong (below U+10000), and F4 followed by 90 or more
    // would pass U+10FFFF.
    if (byte == kFirstFourByteLead) lowest_next_ = 0x90;
    if (byte == kLastFourByteLead) highest_next_ = 0x8F;
  } else {
    out[count++] = kReplacement;  // a lone continuation byte, C0, C1, F5-FF
  }
  return count;
}

std::size_t Utf8CallerLine::Receive(std::uint8_t* buffer, std::size_t max_bytes) {
  std::size_t given = 0;
  while (given < max_bytes) {
    // Leftovers go out before anything new is read, so the order is kept and decoded_ is empty
    // whenever the inner line is asked.
    if (decoded_count_ > 0) {
      buffer[given++] = decoded_[0];
      decoded_[0] = decoded_[1];
      --decoded_count_;
      continue;
    }
    // each byte read gives two at most, so half the room is read, and what is left over
    // (one byte at most) waits in decoded_
    std::array<std::uint8_t, 64> raw{};
    // Room for 10 reads at most 5 bytes. Room for 1 still reads one byte, and if that gives two,
    // the second is the leftover.
    const std::size_t want = std::clamp<std::size_t>((max_bytes - given) / Utf8Decoder::kMostOutPerByte, 1, raw.size());
    const std::size_t got = inner_.Receive(raw.data(), want);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      std::array<std::uint8_t, Utf8Decoder::kMostOutPerByte> out{};
      const std::size_t count = decoder_.Take(raw[i], out.data());
      for (std::size_t k = 0; k < count; ++k) {
        if (given < max_bytes) {
          buffer[given++] = out[k];
        } else {
          decoded_[decoded_count_++] = out[k];
        }
      }
    }
  }
  return given;
}

bool Utf8CallerLine::PushHeld() {
  if (!held_.empty()) {
    const std::size_t sent = inner_.Send(reinterpret_cast<const std::uint8_t*>(held_.data()), held_.size());
    // After a partial send the unsent tail stays at the front of held_, even in the middle of a
    // character.
    held_.erase(0, std::min(sent, held_.size()));
  }
  return held_.empty();
}

std::size_t Utf8CallerLine::Send(const std::uint8_t* data, std::size_t length) {
  std::size_t taken = 0;
  while (taken < length && PushHeld()) AppendCp437AsUtf8(data[taken++], held_);
  // Offers the last encoded byte in this call already. The result does not matter, because that
  // byte counts as taken once it is in held_.
  PushHeld();
  return taken;
}

void Utf8CallerLine::Flush() {
  PushHeld();
  inner_.Flush();
  // The flush may have made room in the inner line for what it refused before.
  PushHeld();
}

bool Utf8CallerLine::ClearToSend() { return PushHeld() && inner_.ClearToSend(); }

}  // namespace host
