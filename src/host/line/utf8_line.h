// A caller whose terminal speaks UTF-8 instead of code page 437 (WALLNOTE_CHARSET): the door
// keeps its code page 437 bytes everywhere, and the caller's line alone carries them as UTF-8.
//
// Out, every byte below 0x80 (text, the control bytes, ESC sequences, XON and XOFF) goes as
// it is, and every byte from 0x80 up as the UTF-8 form of its code page 437 glyph. In, UTF-8
// is decoded back into code page 437; a character that has no code page 437 form above 0x7F
// becomes "?" (so a typed glyph such as U+2190 never turns into a control byte), and so does
// every piece of invalid UTF-8: a lone continuation byte, an overlong or surrogate form, a
// byte that cannot start a sequence, a sequence broken off by another byte. A sequence cut at
// the end of a read waits for its rest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

enum class Charset { kCp437, kUtf8 };
enum class CharsetSetting { kCp437, kUtf8, kAuto };

// The setting's name, and its value read: cp437, utf8 (also utf-8) or auto in any case; an
// empty value is auto, the default; an unknown one is cp437, the door's own bytes.
inline constexpr std::string_view kCharsetSettingName = "WALLNOTE_CHARSET";
CharsetSetting ParseCharsetSetting(std::string_view value);
// True when the environment's locale for characters (LC_ALL, else LC_CTYPE, else LANG: the
// first that is set and not empty) names UTF-8.
bool LocaleIsUtf8(const std::map<std::string, std::string>& environment);
// The charset the host gives one caller's line: auto is UTF-8 for a caller on the door's
// standard input and output whose locale is UTF-8 (the BBS's terminal is the caller's), and
// code page 437 for every other line, whose far end the locale says nothing about; there the
// door asks the terminal itself (and carries the line as UTF-8 when it answers so).
Charset ChooseCharset(CharsetSetting setting, bool stdio_line, bool locale_utf8);

// Appends the bytes that carry one code page 437 byte to a UTF-8 caller (1-3 bytes).
void AppendCp437AsUtf8(std::uint8_t byte, std::string& out);

// Decodes UTF-8 one byte at a time into code page 437; its whole state is in the object.
class Utf8Decoder {
 public:
  static constexpr std::size_t kMostOutPerByte = 2;
  static constexpr std::uint8_t kReplacement = '?';
  // Takes one byte; writes 0-2 bytes of code page 437 to `out` and returns how many. Two when
  // the byte breaks off a sequence ("?") and stands for itself.
  std::size_t Take(std::uint8_t byte, std::uint8_t* out);
  // True while a sequence waits for its continuation bytes.
  bool InSequence() const { return needed_ != 0; }

 private:
  int needed_ = 0;
  char32_t code_point_ = 0;
  std::uint8_t lowest_next_ = 0x80;
  std::uint8_t highest_next_ = 0xBF;
};

// A caller line that carries the door's code page 437 as UTF-8, over another line (a
// socket, stdio, a serial device, a test's scripted line).
class Utf8CallerLine : public CallerLine {
 public:
  explicit Utf8CallerLine(CallerLine& inner) : inner_(inner) {}

  std::size_t Receive(std::uint8_t* buffer, std::size_t max_bytes) override;
  // A byte is taken when its UTF-8 form is: what the inner line did not take of it yet is
  // held (three bytes at most) and goes first on the next call.
  std::size_t Send(const std::uint8_t* data, std::size_t length) override;
  void Flush() override;
  bool Carrier() override { return inner_.Carrier(); }
  bool ClearToSend() override;
  void SetSpeed(std::int32_t bits_per_second) override { inner_.SetSpeed(bits_per_second); }
  void SetModemControl(bool dtr, bool rts) override { inner_.SetModemControl(dtr, rts); }

 private:
  // Offers the held bytes to the inner line; true when none is held any more.
  bool PushHeld();

  CallerLine& inner_;
  Utf8Decoder decoder_;
  std::array<std::uint8_t, Utf8Decoder::kMostOutPerByte> decoded_{};  // decoded, not yet taken
  std::size_t decoded_count_ = 0;
  std::string held_;  // UTF-8 not yet taken by the inner line
};

}  // namespace host
