#include "door/escape_sequences.h"

#include <cstdint>

#include "door/input.h"
#include "host/ascii.h"

namespace door {

namespace {

using host::ascii::kBel;
using host::ascii::kEscape;
constexpr std::uint8_t kSequenceIntroducer = '[';
constexpr std::uint8_t kOperatingSystemCommand = ']';
constexpr std::uint8_t kStringTerminatorFinal = '\\';
constexpr std::uint8_t kFirstIntermediate = 0x20, kLastIntermediate = 0x2F;
constexpr std::uint8_t kFirstParameter = 0x30, kLastParameter = 0x3F;
constexpr std::uint8_t kFirstFinal = 0x40, kLastFinal = 0x7E;
constexpr std::uint8_t kFirstEscapeFinal = 0x30;

bool In(std::uint8_t c, std::uint8_t first, std::uint8_t last) { return c >= first && c <= last; }

// DCS, SOS, PM, APC: strings that only ESC \ ends.
bool StartsControlString(std::uint8_t c) { return c == 'P' || c == 'X' || c == '^' || c == '_'; }

enum class State { kText, kAfterEscape, kEscIntermediate, kCsi, kOsc, kControlString, kStringEscape };

}  // namespace

std::string WithoutEscapeSequences(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  State state = State::kText;
  State string_state = State::kText;  // the string an ESC inside a string belongs to
  for (const char byte : text) {
    const auto c = static_cast<std::uint8_t>(byte);
    switch (state) {
      case State::kText:
        if (c == kEscape) {
          state = State::kAfterEscape;
        } else {
          kept.push_back(byte);
        }
        break;
      case State::kAfterEscape:
        if (c == kEscape) break;  // starts afresh
        if (c == kSequenceIntroducer) {
          state = State::kCsi;
        } else if (c == kOperatingSystemCommand) {
          state = State::kOsc;
        } else if (StartsControlString(c)) {
          state = State::kControlString;
        } else if (In(c, kFirstIntermediate, kLastIntermediate)) {
          state = State::kEscIntermediate;
        } else if (In(c, kFirstEscapeFinal, kLastFinal)) {
          state = State::kText;
        } else {
          state = State::kText;  // broken off: the byte is text
          kept.push_back(byte);
        }
        break;
      case State::kEscIntermediate:
        if (In(c, kFirstIntermediate, kLastIntermediate)) break;
        state = State::kText;
        if (c == kEscape) {
          state = State::kAfterEscape;
        } else if (!In(c, kFirstEscapeFinal, kLastFinal)) {
          kept.push_back(byte);
        }
        break;
      case State::kCsi:
        if (In(c, kFirstParameter, kLastParameter) || In(c, kFirstIntermediate, kLastIntermediate)) break;
        state = State::kText;
        if (c == kEscape) {
          state = State::kAfterEscape;
        } else if (!In(c, kFirstFinal, kLastFinal)) {
          kept.push_back(byte);
        }
        break;
      case State::kOsc:
        if (c == kBel) {
          state = State::kText;
        } else if (c == kEscape) {
          string_state = State::kOsc;
          state = State::kStringEscape;
        }
        break;
      case State::kControlString:
        if (c == kEscape) {
          string_state = State::kControlString;
          state = State::kStringEscape;
        }
        break;
      case State::kStringEscape:
        if (c == kStringTerminatorFinal) {
          state = State::kText;
        } else if (c != kEscape) {
          state = string_state;  // an ESC that ends nothing: still inside the string
        }
        break;
    }
  }
  return kept;
}

// The typed-text filter keeps what follows a lone ESC, so the sequences go first.
std::string ForeignText(std::string_view text) { return PrintableText(WithoutEscapeSequences(text)); }

}  // namespace door
