#include "door/escape_sequences.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "door/input.h"
#include "host/ascii.h"
#include "host/terminal/ecma48_tokenizer.h"

namespace door {

namespace {

using host::ascii::kBel;
using host::ascii::kEscape;
constexpr std::uint8_t kOperatingSystemCommand = ']';
constexpr std::uint8_t kStringTerminatorFinal = '\\';

// Keeps the text of the tokens; sequences go. Control strings are skipped by a rule of the
// filter's own, stricter than the tokenizer's: only ESC \ ends one (and BEL an OSC), so no
// byte that a terminal might still take as part of the string is left as text.
class KeptText final : public host::Ecma48Listener {
 public:
  explicit KeptText(std::size_t size) { kept_.reserve(size); }

  void Take(std::uint8_t byte) {
    if (string_ != 0) {
      SkipInString(byte);
      return;
    }
    // CAN and SUB cancel a sequence; like every byte that breaks one off, they stay.
    const bool cancels = tokenizer_.InSequence() && host::CancelsSequence(byte);
    tokenizer_.Feed(byte, *this);
    if (cancels) kept_.push_back(static_cast<char>(byte));
  }
  std::string& Kept() { return kept_; }

 private:
  void Text(std::uint8_t byte) override { kept_.push_back(static_cast<char>(byte)); }
  // ESC is reported only when it starts nothing; it goes all the same.
  void Control(std::uint8_t byte) override {
    if (byte != kEscape) kept_.push_back(static_cast<char>(byte));
  }
  // ESC N and ESC O are sequences of two bytes; what follows them is text.
  void SingleShift(std::uint8_t /*shift*/, std::uint8_t byte) override { Text(byte); }
  void StringStart(std::uint8_t introducer) override { string_ = introducer; }

  void SkipInString(std::uint8_t byte) {
    if (after_escape_) {
      if (byte == kStringTerminatorFinal) {
        EndString();
      } else if (byte != kEscape) {
        after_escape_ = false;  // an ESC that ends nothing: still inside the string
      }
    } else if (byte == kEscape) {
      after_escape_ = true;
    } else if (byte == kBel && string_ == kOperatingSystemCommand) {
      EndString();
    }
  }
  void EndString() {
    string_ = 0;
    after_escape_ = false;
    tokenizer_.Abandon(*this);  // the tokenizer took the string as its own; it starts afresh
  }

  host::Ecma48Tokenizer tokenizer_;
  std::string kept_;
  std::uint8_t string_ = 0;  // the introducer of the control string being skipped; 0 outside one
  bool after_escape_ = false;
};

}  // namespace

std::string WithoutEscapeSequences(std::string_view text) {
  KeptText kept(text.size());
  for (const char byte : text) kept.Take(static_cast<std::uint8_t>(byte));
  return std::move(kept.Kept());
}

// The typed-text filter keeps what follows a lone ESC, so the sequences go first.
std::string ForeignText(std::string_view text) { return PrintableText(WithoutEscapeSequences(text)); }

}  // namespace door
