// Where the lines of a text file end: the one rule that every reader of text files follows.
//
// A line ends at CR, and an LF right after that CR belongs to the same line end. An LF that
// directly follows such a CR LF is an ordinary character of the next line: DOS line input
// leaves the LF of a caller's CR LF at the start of the next line, and files written that way
// keep their layout. Any other LF ends a line, so files with LF line ends (hand-edited, or
// written by BBS packages on Linux) read line by line too. A file with CR LF line ends reads
// as DOS reads it. A Ctrl-Z (0x1A) ends the text wherever it stands.
//
// The rule is a small state machine that takes one byte at a time, so a reader may feed it
// from buffers of any size and stop and resume anywhere.
#pragma once

#include <cstdint>

#include "host/ascii.h"

namespace pc {

using host::ascii::kCarriageReturn;
using host::ascii::kLineFeed;
inline constexpr std::uint8_t kEndOfText = 0x1A;  // Ctrl-Z

// What one byte of a text is.
enum class TextByte {
  kCharacter,      // a character of the current line
  kLineEnd,        // ends the current line
  kPartOfLineEnd,  // the LF of a CR LF: nothing of its own
  kTextEnd,        // Ctrl-Z: the text is over
};

class LineEndRule {
 public:
  // What `byte` would be if it came next; the state is not changed.
  TextByte Classify(std::uint8_t byte) const;
  // Takes `byte` as the next byte of the text and says what it is. A Ctrl-Z leaves the state
  // as it was.
  TextByte Take(std::uint8_t byte);
  // True after a character of a line that has not ended yet.
  bool InLine() const { return state_ == State::kInLine; }

 private:
  enum class State : std::uint8_t {
    kLineStart,           // at the start of the text, or after an LF line end
    kInLine,              // after a character
    kAfterCarriageReturn, // after a CR: an LF now belongs to it
    kAfterCrLf,           // after CR LF: an LF now is a character
  };
  State state_ = State::kLineStart;
};

}  // namespace pc
