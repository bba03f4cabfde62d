// Text from outside shown on the sysop's terminal: printable UTF-8 kept, every other byte
// written out, a long value cut with its length.
#include "host/terminal/escaped_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct EscapeCase {
  const char* name;
  // A std::string rather than a C string, so that a value can hold a NUL byte.
  std::string text;
  std::string shown;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EscapeCase.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class EscapedTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedTextTest, WritesOutWhatATerminalWouldActOn) { EXPECT_EQ(host::EscapedText(GetParam().text), GetParam().shown); }

// C1ControlCsi is well-formed UTF-8 for U+009B, yet it is written out because it is a control
// character. Overlong (a two-byte slash) and Surrogate (U+D800) look like UTF-8 but are not valid.
// The names become test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapedTextTest,
    ::testing::Values(EscapeCase{"Plain", "/srv/bbs/drop", "/srv/bbs/drop"},
                      EscapeCase{"LineEnds", "a\nb\r\tc", "a\\nb\\r\\tc"},
                      EscapeCase{"ClearScreen", "x\x1b[2J", "x\\x1b[2J"},
                      EscapeCase{"OscTitle", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
                      EscapeCase{"Delete", "a\x7f", "a\\x7f"},
                      EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
                      EscapeCase{"Utf8Kept", "caf\xc3\xa9 \xe2\x95\x90 \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x95\x90 \xf0\x9f\x99\x82"},
                      EscapeCase{"C1ControlCsi", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
                      EscapeCase{"NotUtf8", "\xff\x82", "\\xff\\x82"},
                      EscapeCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
                      EscapeCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      EscapeCase{"CutShort", "a\xe2\x82", "a\\xe2\\x82"}),
    [](const ::testing::TestParamInfo<EscapeCase>& param) { return std::string(param.param.name); });

TEST(ShownValue, ALongValueIsCutWithItsLength) {
  // The ESC sits just past the limit, so the cut drops it. The length shown counts the whole
  // original value: the limit plus 4 plus 5000.
  const std::string value = std::string(host::kLongestShownValue, 'v') + "\x1b[2J" + std::string(5000, 'w');
  const std::string shown = host::ShownValue(value);
  EXPECT_EQ(shown, std::string(host::kLongestShownValue, 'v') + "... (" + std::to_string(value.size()) + " bytes)");
  // A value of exactly the limit is shown whole, with no length added.
  EXPECT_EQ(host::ShownValue(std::string(host::kLongestShownValue, 'v')), std::string(host::kLongestShownValue, 'v'));
  // Short values are escaped too, not just passed through.
  EXPECT_EQ(host::ShownValue("\x1b"), "\\x1b");
}

}  // namespace
