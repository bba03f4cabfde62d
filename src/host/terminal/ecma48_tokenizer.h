// A resumable tokenizer for byte streams of ECMA-48 control functions, as a terminal or a
// terminal's keyboard sends them. It takes any chunk of bytes, keeps its whole state between
// calls (a stream fed whole and fed byte by byte gives the same tokens), holds bounded
// buffers only, and hands each token to a listener; meaning lives in the listener.
//
// Tokens:
//   text        a byte from 0x20 up, DEL excepted; bytes from 0x80 up are text too (the door's
//               streams are code page 437, which has no C1 controls)
//   control     a C0 control byte or DEL outside a sequence, ESC that starts nothing
//   escape      ESC, intermediate bytes 0x20-0x2F, a final byte 0x30-0x7E
//   single shift  ESC N (SS2) or ESC O (SS3) and the one byte after it
//   CSI         ESC [, parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte
//               0x40-0x7E
//   string      ESC P (DCS), ESC ] (OSC), ESC X (SOS), ESC ^ (PM), ESC _ (APC): its start,
//               its bytes, and its end at ST (ESC \), BEL or CAN/SUB
//
// A sequence broken off by a C0 control, ESC or a byte from 0x80 up is lost: the listener
// hears of it with Broken(), then the byte is taken afresh. CAN and SUB end a sequence and
// are not reported further. Parameters and intermediates beyond their buffers are counted,
// not kept: the CSI or escape token then says it is malformed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

// The byte classes of a sequence's body, for every reader of sequences.
inline constexpr std::uint8_t kFirstIntermediateByte = 0x20;
inline constexpr std::uint8_t kLastIntermediateByte = 0x2F;
inline constexpr std::uint8_t kFirstParameterByte = 0x30;
inline constexpr std::uint8_t kLastParameterByte = 0x3F;
inline constexpr std::uint8_t kFirstEscapeFinalByte = 0x30;
inline constexpr std::uint8_t kFirstCsiFinalByte = 0x40;
inline constexpr std::uint8_t kLastFinalByte = 0x7E;
inline constexpr bool IsIntermediateByte(std::uint8_t byte) {
  return byte >= kFirstIntermediateByte && byte <= kLastIntermediateByte;
}
inline constexpr bool IsParameterByte(std::uint8_t byte) {
  return byte >= kFirstParameterByte && byte <= kLastParameterByte;
}
inline constexpr bool IsEscapeFinalByte(std::uint8_t byte) {
  return byte >= kFirstEscapeFinalByte && byte <= kLastFinalByte;
}
inline constexpr bool IsCsiFinalByte(std::uint8_t byte) { return byte >= kFirstCsiFinalByte && byte <= kLastFinalByte; }
// CAN and SUB, which end a sequence under way; the tokenizer reports them no further.
inline constexpr bool CancelsSequence(std::uint8_t byte) { return byte == 0x18 || byte == 0x1A; }

// The parts of a CSI or escape sequence, as far as they fit.
struct Ecma48Sequence {
  std::string_view parameters;     // CSI only: the parameter bytes 0x30-0x3F
  std::string_view intermediates;  // 0x20-0x2F
  std::uint8_t final_byte = 0;
  // more parameter or intermediate bytes came than were kept, or a parameter byte came
  // after an intermediate: the sequence is not known whole
  bool malformed = false;
};

// Receives the tokens. Every handler has an empty default, so a listener overrides only what
// it cares about.
class Ecma48Listener {
 public:
  virtual ~Ecma48Listener() = default;
  virtual void Text(std::uint8_t /*byte*/) {}
  virtual void Control(std::uint8_t /*byte*/) {}
  virtual void Escape(const Ecma48Sequence& /*sequence*/) {}
  // `shift` is 'N' (SS2) or 'O' (SS3); `byte` the one that followed it.
  virtual void SingleShift(std::uint8_t /*shift*/, std::uint8_t /*byte*/) {}
  virtual void Csi(const Ecma48Sequence& /*sequence*/) {}
  // `introducer` is the byte after ESC: 'P', ']', 'X', '^' or '_'.
  virtual void StringStart(std::uint8_t /*introducer*/) {}
  virtual void StringByte(std::uint8_t /*byte*/) {}
  virtual void StringEnd() {}
  // A sequence was broken off before its final byte, or dropped by Abandon().
  virtual void Broken() {}
};

class Ecma48Tokenizer {
 public:
  static constexpr std::size_t kMostParameterBytes = 32;
  static constexpr std::size_t kMostIntermediateBytes = 4;

  // Takes bytes and hands the tokens they complete to the listener.
  void Feed(std::string_view bytes, Ecma48Listener& listener);
  void Feed(std::uint8_t byte, Ecma48Listener& listener);
  // True while a sequence or string has begun and not ended.
  bool InSequence() const { return state_ != State::kGround; }
  // True while the only byte held is an ESC that may yet start a sequence.
  bool AfterLoneEscape() const { return state_ == State::kEscape && intermediate_count_ == 0 && !malformed_; }
  // The stream has stopped for good or for longer than a sequence takes: an ESC that stands
  // alone is reported as the control byte ESC; a sequence or string left unfinished is
  // dropped (Broken, or StringEnd for a string).
  void Abandon(Ecma48Listener& listener);

 private:
  enum class State { kGround, kEscape, kSingleShift, kCsi, kString, kStringEscape };

  void Ground(std::uint8_t byte, Ecma48Listener& listener);
  void Escape(std::uint8_t byte, Ecma48Listener& listener);
  void Csi(std::uint8_t byte, Ecma48Listener& listener);
  void String(std::uint8_t byte, Ecma48Listener& listener);
  // A byte that breaks off the sequence being read: the sequence is lost, the byte taken afresh.
  void BreakOff(std::uint8_t byte, Ecma48Listener& listener);
  void Start(State state);
  void KeepIntermediate(std::uint8_t byte);
  Ecma48Sequence Sequence(std::uint8_t final_byte) const;

  State state_ = State::kGround;
  std::uint8_t shift_ = 0;
  std::array<char, kMostParameterBytes> parameters_{};
  std::size_t parameter_count_ = 0;
  std::array<char, kMostIntermediateBytes> intermediates_{};
  std::size_t intermediate_count_ = 0;
  bool malformed_ = false;
};

}  // namespace host
