/*
 * Splits a byte stream into text, controls and escape sequences with a state machine that moves
 * one byte at a time. Feed picks the handler of the current state; the handler stores the byte,
 * changes state or calls the listener. The body of an escape or CSI sequence gathers in fixed
 * buffers until its final byte, while string bytes go straight to the listener. Abandon settles
 * whatever is still pending when no more input is expected.
 */
#include "host/terminal/ecma48_tokenizer.h"

namespace host {

namespace {

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kFirstText = 0x20;
constexpr std::uint8_t kFirstHigh = 0x80;
// the byte after ESC that opens each kind of sequence
constexpr std::uint8_t kCsiIntroducer = '[';
constexpr std::uint8_t kSs2 = 'N';
constexpr std::uint8_t kSs3 = 'O';
constexpr std::uint8_t kStringTerminator = '\\';

bool IsControl(std::uint8_t byte) { return byte < kFirstText || byte == kDel; }
bool OpensString(std::uint8_t byte) { return byte == 'P' || byte == ']' || byte == 'X' || byte == '^' || byte == '_'; }

}  // namespace

void Ecma48Tokenizer::Feed(std::string_view bytes, Ecma48Listener& listener) {
  for (const char c : bytes) Feed(static_cast<std::uint8_t>(c), listener);
}

void Ecma48Tokenizer::Feed(std::uint8_t byte, Ecma48Listener& listener) {
  switch (state_) {
    case State::kGround:
      Ground(byte, listener);
      return;
    case State::kEscape:
      Escape(byte, listener);
      return;
    case State::kSingleShift:
      // Any byte from 0x20 to 0x7E completes the shift; others break it off and are then handled
      // on their own.
      if (IsControl(byte) || byte >= kFirstHigh) {
        BreakOff(byte, listener);
        return;
      }
      // The state is back at ground before the listener is called, here and at the other final
      // bytes, so InSequence() is already false inside the handler.
      state_ = State::kGround;
      listener.SingleShift(shift_, byte);
      return;
    case State::kCsi:
      Csi(byte, listener);
      return;
    case State::kString:
    case State::kStringEscape:
      String(byte, listener);
      return;
  }
}

void Ecma48Tokenizer::Abandon(Ecma48Listener& listener) {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      state_ = State::kGround;
      // An ESC followed by intermediates is more than a lone key or control, so it counts as
      // broken.
      if (intermediate_count_ == 0 && !malformed_) {
        listener.Control(kEsc);
      } else {
        listener.Broken();
      }
      return;
    case State::kString:
    case State::kStringEscape:
      state_ = State::kGround;
      listener.StringEnd();
      return;
    case State::kSingleShift:
    case State::kCsi:
      state_ = State::kGround;
      listener.Broken();
      return;
  }
}

// Empties the body by resetting the counts; the old bytes stay in the arrays but lie outside the
// views that Sequence makes.
void Ecma48Tokenizer::Start(State state) {
  state_ = state;
  parameter_count_ = 0;
  intermediate_count_ = 0;
  malformed_ = false;
}

void Ecma48Tokenizer::KeepIntermediate(std::uint8_t byte) {
  // A fifth intermediate is dropped and marks the sequence malformed, yet reading goes on to the
  // final byte, so the rest does not turn into text.
  if (intermediate_count_ < intermediates_.size()) {
    intermediates_[intermediate_count_++] = static_cast<char>(byte);
  } else {
    malformed_ = true;
  }
}

// The views point into this tokenizer's own buffers, which the next sequence overwrites: a
// listener that keeps them must copy the characters.
Ecma48Sequence Ecma48Tokenizer::Sequence(std::uint8_t final_byte) const {
  Ecma48Sequence sequence;
  sequence.parameters = std::string_view(parameters_.data(), parameter_count_);
  sequence.intermediates = std::string_view(intermediates_.data(), intermediate_count_);
  sequence.final_byte = final_byte;
  sequence.malformed = malformed_;
  return sequence;
}

void Ecma48Tokenizer::BreakOff(std::uint8_t byte, Ecma48Listener& listener) {
  state_ = State::kGround;
  listener.Broken();
  // CAN and SUB stop here; an ESC goes on to Ground and opens a new sequence.
  if (CancelsSequence(byte)) return;
  Ground(byte, listener);
}

void Ecma48Tokenizer::Ground(std::uint8_t byte, Ecma48Listener& listener) {
  if (byte == kEsc) {
    Start(State::kEscape);
  } else if (IsControl(byte)) {
    listener.Control(byte);
  } else {
    listener.Text(byte);
  }
}

void Ecma48Tokenizer::Escape(std::uint8_t byte, Ecma48Listener& listener) {
  if (IsIntermediateByte(byte)) {
    KeepIntermediate(byte);
    return;
  }
  // True while nothing but the ESC has come. The introducers below count only then: in ESC ( [ the
  // bracket is a final byte, not the start of a CSI.
  const bool plain = intermediate_count_ == 0 && !malformed_;
  if (plain && byte == kEsc) {
    // ESC ESC: the first stands alone, the second may start a sequence
    listener.Control(kEsc);
    Start(State::kEscape);
    return;
  }
  if (plain && (IsControl(byte) || byte >= kFirstHigh)) {
    // a lone ESC, then a byte of its own
    state_ = State::kGround;
    listener.Control(kEsc);
    if (!CancelsSequence(byte)) Ground(byte, listener);
    return;
  }
  // Reached only with intermediates held, so the loss is reported as Broken and not as a lone ESC.
  if (IsControl(byte) || byte >= kFirstHigh) {
    BreakOff(byte, listener);
    return;
  }
  if (plain && byte == kCsiIntroducer) {
    Start(State::kCsi);
  } else if (plain && (byte == kSs2 || byte == kSs3)) {
    state_ = State::kSingleShift;
    shift_ = byte;
  } else if (plain && OpensString(byte)) {
    state_ = State::kString;
    listener.StringStart(byte);
  } else if (IsEscapeFinalByte(byte)) {
    state_ = State::kGround;
    listener.Escape(Sequence(byte));
  }
}

void Ecma48Tokenizer::Csi(std::uint8_t byte, Ecma48Listener& listener) {
  if (IsParameterByte(byte)) {
    // Parameters may not follow intermediates: ESC [ 1 $ 2 p keeps "1" and "$", drops the 2 and
    // arrives as a malformed CSI.
    if (intermediate_count_ != 0) {
      malformed_ = true;
    } else if (parameter_count_ < parameters_.size()) {
      parameters_[parameter_count_++] = static_cast<char>(byte);
    } else {
      malformed_ = true;
    }
  } else if (IsIntermediateByte(byte)) {
    KeepIntermediate(byte);
  } else if (IsCsiFinalByte(byte)) {
    state_ = State::kGround;
    listener.Csi(Sequence(byte));
  } else {
    // ESC [ 3 and then a carriage return gives Broken, then Control(0x0D).
    BreakOff(byte, listener);
  }
}

void Ecma48Tokenizer::String(std::uint8_t byte, Ecma48Listener& listener) {
  // The ESC was held back because it may begin the terminator. With ESC [ the string ends and the
  // bracket is read as an escape's second byte, which opens a CSI.
  if (state_ == State::kStringEscape) {
    if (byte == kStringTerminator) {
      state_ = State::kGround;
      listener.StringEnd();
      return;
    }
    // ESC and another byte: the string ends there and the ESC starts afresh
    state_ = State::kGround;
    listener.StringEnd();
    Start(State::kEscape);
    Escape(byte, listener);
    return;
  }
  if (byte == kEsc) {
    state_ = State::kStringEscape;
  } else if (byte == kBel || CancelsSequence(byte)) {
    state_ = State::kGround;
    listener.StringEnd();
  } else {
    // Other control bytes and those from 0x80 up are passed on as content; nothing is stored, so a
    // string may be of any length.
    listener.StringByte(byte);
  }
}

}  // namespace host
