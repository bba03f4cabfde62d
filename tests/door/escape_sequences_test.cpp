// Escape sequences in imported text go whole: nothing of one is left as text.
#include "door/escape_sequences.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string kept;
};
std::ostream& operator<<(std::ostream& out, const EscapeCase& c) { return out << c.name; }

class WithoutEscapeSequencesTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(WithoutEscapeSequencesTest, DropsWholeSequences) {
  EXPECT_EQ(door::WithoutEscapeSequences(GetParam().text), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, WithoutEscapeSequencesTest,
    ::testing::Values(
        EscapeCase{"PlainText", "Hello, wall!", "Hello, wall!"},
        EscapeCase{"Csi", "a\x1b[1;31mb\x1b[2Jc\x1b[?25ld", "abcd"},
        EscapeCase{"CsiWithIntermediate", "a\x1b[1 qb", "ab"},
        EscapeCase{"CsiBrokenOffByAControl", "a\x1b[12\rb", "a\rb"},
        EscapeCase{"OscEndedByBel", "a\x1b]0;title\x07" "b", "ab"},
        EscapeCase{"OscEndedByStringTerminator", "a\x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\b", "alinkb"},
        EscapeCase{"OscNeverEnded", "a\x1b]0;title to the end", "a"},
        EscapeCase{"OscWithAnEscapeThatEndsNothing", "a\x1b]2;x\x1b" "y\x07" "b", "ab"},
        EscapeCase{"Dcs", "a\x1bP1$r0m\x1b\\b", "ab"},
        EscapeCase{"DcsIgnoresBel", "a\x1bPq\x07still\x1b\\b", "ab"},
        EscapeCase{"ApcPmSos", "a\x1b_apc\x1b\\b\x1b^pm\x1b\\c\x1bXsos\x1b\\d", "abcd"},
        EscapeCase{"TwoByteReset", "a\x1b" "cb", "ab"},
        EscapeCase{"TwoByteSaveAndRestore", "a\x1b" "7b\x1b" "8c", "abc"},
        EscapeCase{"CharacterSetWithIntermediate", "a\x1b(Bb\x1b#8c", "abc"},
        EscapeCase{"DoubleEscape", "a\x1b\x1b[0mb", "ab"},
        EscapeCase{"EscapeAtTheEnd", "ab\x1b", "ab"},
        EscapeCase{"EscapeBeforeAHighByte", "a\x1b\x82" "b", "a\x82" "b"},
        EscapeCase{"Cp437TextStays", "caf\x82 \xb0\xb1\xb2", "caf\x82 \xb0\xb1\xb2"}),
    [](const ::testing::TestParamInfo<EscapeCase>& param) { return std::string(param.param.name); });

// Bytes the tokenizer reads otherwise than the filter keeps them: CAN and SUB, which cancel
// a sequence, stay as every byte that breaks one off; ESC N and ESC O take no byte with them.
INSTANTIATE_TEST_SUITE_P(
    Cancels, WithoutEscapeSequencesTest,
    ::testing::Values(EscapeCase{"CanAfterABrokenCsi", "a\x1b[1\x18" "b", "a\x18" "b"},
                      EscapeCase{"SubAfterALoneEscape", "a\x1b\x1a" "b", "a\x1a" "b"},
                      EscapeCase{"SingleShiftsKeepTheirByte", "a\x1bNb\x1bOc", "abc"},
                      EscapeCase{"CanInsideAStringEndsNothing", "a\x1bPx\x18y\x1b\\b", "ab"}),
    [](const ::testing::TestParamInfo<EscapeCase>& param) { return std::string(param.param.name); });

}  // namespace
