/*
 * Sorts each byte of a text by what the bytes before it left in state_. Classify decides and Take
 * commits that same decision, so a peek and a read agree.
 */
#include "pc/line_ends.h"

namespace pc {

TextByte LineEndRule::Classify(std::uint8_t byte) const {
  if (byte == kEndOfText) return TextByte::kTextEnd;
  if (byte == kCarriageReturn) return TextByte::kLineEnd;
  if (byte != kLineFeed) return TextByte::kCharacter;
  switch (state_) {
    case State::kAfterCarriageReturn: return TextByte::kPartOfLineEnd;
    case State::kAfterCrLf: return TextByte::kCharacter;
    case State::kLineStart:
    case State::kInLine: return TextByte::kLineEnd;
  }
  return TextByte::kLineEnd;
}

TextByte LineEndRule::Take(std::uint8_t byte) {
  const TextByte kind = Classify(byte);
  switch (kind) {
    case TextByte::kCharacter: state_ = State::kInLine; break;
    case TextByte::kLineEnd: state_ = byte == kCarriageReturn ? State::kAfterCarriageReturn : State::kLineStart; break;
    // Another LF is now text: CR LF LF gives a line end, its part, then a character.
    case TextByte::kPartOfLineEnd: state_ = State::kAfterCrLf; break;
    case TextByte::kTextEnd: break;
  }
  return kind;
}

}  // namespace pc
