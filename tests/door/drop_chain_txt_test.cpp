// CHAIN.TXT as WWIV writes it, through ReadChainTxt.
#include <ostream>
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

class DropChainTxt : public DropFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DropChainTxt, FillsTheCallersFields) {
  const LayoutCase& c = GetParam();
  ExpectReads(door::ReadChainTxt, "CHAIN.TXT", FirstLines(WithChanges(ChainTxtLines(), c.changes), c.kept_lines),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DropLayouts, DropChainTxt,
    ::testing::Values(
        LayoutCase{"RemoteCallerWithDecimalSeconds", {}, {"JOHN DOE", 255, 59, true, 2400, 1}},
        LayoutCase{"WholeSeconds3599", {{16, "3599"}}, {"JOHN DOE", 255, 59, true, 2400, 1}},
        LayoutCase{"WholeSeconds36000", {{16, "36000"}}, {"JOHN DOE", 255, 600, true, 2400, 1}},
        LayoutCase{"DecimalSeconds3599Point99", {{16, "3599.99"}}, {"JOHN DOE", 255, 59, true, 2400, 1}},
        LayoutCase{"DecimalSecondsWithOnePlace", {{16, "7200.5"}}, {"JOHN DOE", 255, 120, true, 2400, 1}},
        LayoutCase{"NegativeDecimalSecondsTruncateTowardZero", {{16, "-90.50"}}, {"JOHN DOE", 255, -1, true, 2400, 1}},
        // Divided before it is stored: 4000000 s are 66666 min, more than 16 bits count, so
        // the caller gets the most minutes the session holds (not the 1130 of the low bits).
        LayoutCase{"MinutesBeyond16BitsAreClamped", {{16, "4000000"}}, {"JOHN DOE", 255, 31327, true, 2400, 1}},
        // WWIV writes KB for a local session; port 0 there too.
        LayoutCase{"KbIsALocalSession", {{20, "KB"}, {21, "0"}}, {"JOHN DOE", 255, 59, true, 0, 0}},
        LayoutCase{"KbInLowerCase", {{20, "kb"}, {21, "0"}}, {"JOHN DOE", 255, 59, true, 0, 0}},
        LayoutCase{"KbBesideAPortIsStillLocal", {{20, "Kb"}}, {"JOHN DOE", 255, 59, true, 0, 1}},
        LayoutCase{"Port0BesideASpeedIsLocal", {{21, "0"}}, {"JOHN DOE", 255, 59, true, 0, 0}},
        LayoutCase{"FastModemOnPort2", {{20, "38400"}, {21, "2"}}, {"JOHN DOE", 255, 59, true, 38400, 2}},
        LayoutCase{"GraphicsOffFor0", {{14, "0"}}, {"JOHN DOE", 255, 59, false, 2400, 1}},
        LayoutCase{"TwentyOneLines", {}, {"JOHN DOE", 255, 59, true, 2400, 1}, 21},
        LayoutCase{"EndsAfterTheSeconds", {}, {"JOHN DOE", 255, 59, true, 0, 0}, 16},
        LayoutCase{"EmptyFile", {}, {"", 0, 0, false, 0, 0}, 0}),
    CaseName());

struct BadNumberCase {
  const char* name;
  int line;
  const char* text;
};
// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// BadNumberCase; without it a failure would print the raw bytes of the parameter.
void PrintTo(const BadNumberCase& c, std::ostream* out) { *out << c.name; }

class DropChainTxtBadNumber : public DropFileTest, public ::testing::WithParamInterface<BadNumberCase> {};

// Only whole digits on both sides of one point make decimal seconds; only KB is a speed word.
TEST_P(DropChainTxtBadNumber, IsAReadError) {
  // Only one line differs from a file that RemoteCallerWithDecimalSeconds reads without error, so
  // the message can only come from that line.
  ExpectMessage(door::ReadChainTxt, "CHAIN.TXT", WithChanges(ChainTxtLines(), {{GetParam().line, GetParam().text}}),
                "\xFE ERROR reading from file: D:\\BBS\\CHAIN.TXT!");
}

INSTANTIATE_TEST_SUITE_P(
    DropTexts, DropChainTxtBadNumber,
    ::testing::Values(BadNumberCase{"SecondsWithLetters", 16, "3575.0x"},
                      BadNumberCase{"SecondsEndingInAPoint", 16, "3575."},
                      BadNumberCase{"SecondsStartingWithAPoint", 16, ".50"},
                      BadNumberCase{"SecondsWithTwoPoints", 16, "3575.00.00"},
                      BadNumberCase{"SecondsWithAnExponent", 16, "3.5e3"},
                      BadNumberCase{"HexadecimalSecondsWithAFraction", 16, "$E00.00"},
                      BadNumberCase{"SignAloneBeforeThePoint", 16, "-.50"},
                      BadNumberCase{"SecondsAsAClockTime", 16, "59:35"},
                      BadNumberCase{"DecimalSecondsOutside32Bits", 16, "9999999999.00"},
                      BadNumberCase{"SpeedWordOtherThanKb", 20, "LOCAL"},
                      BadNumberCase{"SpeedKbWithMore", 20, "KBPS"},
                      BadNumberCase{"DecimalSpeed", 20, "2400.00"},
                      BadNumberCase{"LevelAsText", 11, "SYSOP"}),
    CaseName());

}  // namespace
