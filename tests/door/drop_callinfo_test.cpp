// CALLINFO.BBS as Wildcat! writes it, through ReadCallinfo.
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

// Serves both the table of layouts and the plain test at the end. That plain test runs without a
// parameter, so GetParam() must not be called from it or from a SetUp added here.
class DropCallinfo : public DropFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DropCallinfo, FillsTheCallersFields) {
  const LayoutCase& c = GetParam();
  // The changes go in by line number while the list is still whole, and the cut to kept_lines
  // comes after, so a change to a line past the cut has no effect.
  ExpectReads(door::ReadCallinfo, "CALLINFO.BBS", FirstLines(WithChanges(CallinfoLines(), c.changes), c.kept_lines),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DropLayouts, DropCallinfo,
    ::testing::Values(
        LayoutCase{"Code0Is2400", {{2, "0"}}, {"JOHN DOE", 20, 30, true, 2400, 1}},
        LayoutCase{"Code1Is300", {{2, "1"}}, {"JOHN DOE", 20, 30, true, 300, 1}},
        LayoutCase{"Code2Is1200", {{2, "2"}}, {"JOHN DOE", 20, 30, true, 1200, 1}},
        LayoutCase{"Code3Is9600", {}, {"JOHN DOE", 20, 30, true, 9600, 1}},
        LayoutCase{"Code4Is19200", {{2, "4"}}, {"JOHN DOE", 20, 30, true, 19200, 1}},
        LayoutCase{"Code5IsLocalWhateverThePort", {{2, "5"}}, {"JOHN DOE", 20, 30, true, 0, 1}},
        // Later Wildcat! versions: 6 is 38400, 7 any other speed, taken as 115200.
        LayoutCase{"Code6Is38400", {{2, "6"}}, {"JOHN DOE", 20, 30, true, 38400, 1}},
        LayoutCase{"Code7IsARemoteCallerAt115200", {{2, "7"}}, {"JOHN DOE", 20, 30, true, 115200, 1}},
        LayoutCase{"Code8LeavesTheSpeed0", {{2, "8"}}, {"JOHN DOE", 20, 30, true, 0, 1}},
        LayoutCase{"ASpeedInsteadOfACodeLeavesTheSpeed0", {{2, "38400"}}, {"JOHN DOE", 20, 30, true, 0, 1}},
        LayoutCase{"NegativeCodeLeavesTheSpeed0", {{2, "-1"}}, {"JOHN DOE", 20, 30, true, 0, 1}},
        LayoutCase{"HexadecimalCode", {{2, "$4"}}, {"JOHN DOE", 20, 30, true, 19200, 1}},
        LayoutCase{"EmptyCodeLineIsCode0", {{2, ""}}, {"JOHN DOE", 20, 30, true, 2400, 1}},
        LayoutCase{"TextCodeLineIsCode0", {{2, "FAST"}}, {"JOHN DOE", 20, 30, true, 2400, 1}},
        LayoutCase{"CodeWithABlankIsNotAnInteger", {{2, "3 "}}, {"JOHN DOE", 20, 30, true, 2400, 1}},
        // COM0 is the sysop's local logon whatever the speed code said.
        LayoutCase{"Com0IsLocal", {{29, "COM0"}}, {"JOHN DOE", 20, 30, true, 0, 0}},
        LayoutCase{"PortLineTooShortIsLocal", {{29, "CO"}}, {"JOHN DOE", 20, 30, true, 0, 0}},
        LayoutCase{"Com2", {{29, "COM2"}, {2, "4"}}, {"JOHN DOE", 20, 30, true, 19200, 2}},
        LayoutCase{"GraphicsOffForMono", {{6, "MONO"}}, {"JOHN DOE", 20, 30, false, 9600, 1}},
        LayoutCase{"GraphicsOffForLowerCaseColor", {{6, "color"}}, {"JOHN DOE", 20, 30, false, 9600, 1}},
        LayoutCase{"ThirtyFourLines", {}, {"JOHN DOE", 20, 30, true, 9600, 1}, 34},
        LayoutCase{"EndsBeforeThePortLine", {}, {"JOHN DOE", 20, 30, true, 0, 0}, 28},
        LayoutCase{"EmptyFile", {}, {"", 0, 0, false, 0, 0}, 0}),
    CaseName());

// The not-kept number on line 35 must still be a number.
TEST_F(DropCallinfo, TextOnLine35IsAReadError) {
  ExpectMessage(door::ReadCallinfo, "CALLINFO.BBS", WithChanges(CallinfoLines(), {{35, "MNP"}}),
                "\xFE ERROR reading from file: D:\\BBS\\CALLINFO.BBS!");
}

}  // namespace
