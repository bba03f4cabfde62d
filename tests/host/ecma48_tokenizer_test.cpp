// The ECMA-48 tokenizer: each kind of token, sequences broken off, bounded buffers, strings,
// the lone ESC, and the same tokens whether a stream comes whole or byte by byte.
#include "host/terminal/ecma48_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes every token as a short word, so a case states the whole log it expects.
class LogListener final : public host::Ecma48Listener {
 public:
  // Grows across all calls in arrival order, so one string comparison checks the kinds of tokens,
  // their contents and their order together.
  std::string log;
  void Text(std::uint8_t byte) override { log += "t:" + std::string(1, static_cast<char>(byte)) + " "; }
  // The value is written in decimal so that unprintable bytes can be read in a case: ESC shows as
  // c:27, CR as c:13.
  void Control(std::uint8_t byte) override { log += "c:" + std::to_string(byte) + " "; }
  void Escape(const host::Ecma48Sequence& s) override { log += "esc:" + Parts(s) + " "; }
  void SingleShift(std::uint8_t shift, std::uint8_t byte) override {
    log += "ss:" + std::string(1, static_cast<char>(shift)) + std::string(1, static_cast<char>(byte)) + " ";
  }
  void Csi(const host::Ecma48Sequence& s) override { log += "csi:" + Parts(s) + " "; }
  void StringStart(std::uint8_t introducer) override { log += "str:" + std::string(1, static_cast<char>(introducer)) + " "; }
  // One dot for each byte, its value left out: a case checks how long a string is, not what it
  // holds. ESC ] 0 ; t BEL gives three dots.
  void StringByte(std::uint8_t) override { log += "."; }
  void StringEnd() override { log += "end "; }
  void Broken() override { log += "broken "; }

 private:
  // Joins parameters, intermediates and final byte with bars, so an empty part still shows: ESC [
  // B becomes "||B". A trailing "!" marks a malformed sequence, as in "1| |q!" for ESC [ 1 space 2
  // q, where the late 2 is not kept.
  static std::string Parts(const host::Ecma48Sequence& s) {
    std::string text = std::string(s.parameters) + "|" + std::string(s.intermediates) + "|" +
                       std::string(1, static_cast<char>(s.final_byte));
    if (s.malformed) text += "!";
    return text;
  }
};

struct TokenCase {
  const char* name;
  std::string input;
  // Decides how pending input ends: a lone ESC logs nothing while this is false, and c:27 once the
  // stream is abandoned.
  bool abandon;  // the stream stops after the input
  const char* log;
};

// A hex escape takes in every hex digit after it, so "\x1b" "c" must stay two literals. The input
// holding a NUL needs its explicit length, or the string would end at that byte.
const TokenCase kCases[] = {
    {"text and controls", "a\r\x7f\xe9", false, "t:a c:13 c:127 t:\xe9 "},
    {"cursor down", "\x1b[B", false, "csi:||B "},
    {"home with a parameter", "\x1b[1~", false, "csi:1||~ "},
    {"F1 as SS3", "\x1bOP", false, "ss:OP "},
    {"home as SS3", "\x1bOH", false, "ss:OH "},
    {"F1 as some terminals send it", "\x1b[11~", false, "csi:11||~ "},
    {"private parameters and an intermediate", "\x1b[?25 q", false, "csi:?25| |q "},
    {"escape with an intermediate", "\x1b(B", false, "esc:|(|B "},
    {"escape with a final alone", "\x1b" "c", false, "esc:||c "},
    {"lone ESC at the end", "\x1b", true, "c:27 "},
    {"lone ESC held while the stream goes on", "\x1b", false, ""},
    {"ESC ESC then a sequence", "\x1b\x1b[A", false, "c:27 csi:||A "},
    {"ESC then CR", "\x1b\r", false, "c:27 c:13 "},
    {"ESC then a high byte", "\x1b\xb0", false, "c:27 t:\xb0 "},
    {"CSI never ended", "\x1b[12;3", true, "broken "},
    {"SS3 at the end of the input", "\x1bO", true, "broken "},
    {"CSI broken off by CR", "\x1b[1\rx", false, "broken c:13 t:x "},
    {"CSI broken off by ESC", "\x1b[1\x1b[A", false, "broken csi:||A "},
    {"CAN cancels silently", "\x1b[1\x18x", false, "broken t:x "},
    {"parameter after an intermediate", "\x1b[1 2q", false, "csi:1| |q! "},
    {"OSC ended by BEL", "\x1b]0;t\x07z", false, "str:] ...end t:z "},
    {"DCS ended by ST", "\x1bPab\x1b\\z", false, "str:P ..end t:z "},
    {"string ended by another sequence", "\x1b_ab\x1b[Cz", false, "str:_ ..end csi:||C t:z "},
    {"string left open", "\x1bXab", true, "str:X ..end "},
    {"NUL after CR", std::string("\r\0x", 3), false, "c:13 c:0 t:x "},
};

// Each run gets a new tokenizer and listener, so no half-read sequence leaks from one case into
// the next.
std::string Tokens(const TokenCase& c, bool byte_by_byte) {
  host::Ecma48Tokenizer tokenizer;
  LogListener listener;
  if (byte_by_byte) {
    for (const char byte : c.input) tokenizer.Feed(static_cast<std::uint8_t>(byte), listener);
  } else {
    tokenizer.Feed(c.input, listener);
  }
  // Must come after all the input, since it settles whatever is still open: an unfinished CSI logs
  // broken, an open string logs end.
  if (c.abandon) tokenizer.Abandon(listener);
  return listener.log;
}

TEST(Ecma48Tokenizer, GivesEachKindOfToken) {
  for (const TokenCase& c : kCases) {
    EXPECT_EQ(Tokens(c, false), c.log) << c.name;
    EXPECT_EQ(Tokens(c, true), c.log) << c.name << " (byte by byte)";
  }
}

TEST(Ecma48Tokenizer, KeepsThreeHundredParametersWithinItsBufferAndSaysSo) {
  std::string input = "\x1b[";
  // 300 pairs make 600 parameter bytes. The test needs a buffer smaller than that, or nothing
  // would be cut and no "!" logged.
  for (int i = 0; i < 300; ++i) input += "1;";
  // H must still end the overfull sequence, and x must come out as plain text after it.
  input += "Hx";
  host::Ecma48Tokenizer tokenizer;
  LogListener listener;
  tokenizer.Feed(input, listener);
  std::string parameters;
  // Builds the prefix that is kept, two bytes a turn, so the comparison relies on
  // kMostParameterBytes being even.
  for (std::size_t i = 0; i < host::Ecma48Tokenizer::kMostParameterBytes / 2; ++i) parameters += "1;";
  EXPECT_EQ(listener.log, "csi:" + parameters + "||H! t:x ");
  EXPECT_FALSE(tokenizer.InSequence());
}

TEST(Ecma48Tokenizer, TellsALoneEscapeFromOneInsideASequence) {
  host::Ecma48Tokenizer tokenizer;
  LogListener listener;
  tokenizer.Feed(0x1B, listener);
  EXPECT_TRUE(tokenizer.AfterLoneEscape());
  // The bracket turns the lone ESC into an open CSI, so the first query goes false while
  // InSequence is true, until the final byte A.
  tokenizer.Feed('[', listener);
  EXPECT_FALSE(tokenizer.AfterLoneEscape());
  EXPECT_TRUE(tokenizer.InSequence());
  tokenizer.Feed('A', listener);
  EXPECT_FALSE(tokenizer.InSequence());
}

}  // namespace
