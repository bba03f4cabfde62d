// SFDOORS.DAT as Spitfire writes it, through ReadSfdoors.
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

// One fixture serves both the parameterised layouts and the plain TEST_F cases below; the latter
// have no parameter, so they must not call GetParam().
class DropSfdoors : public DropFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DropSfdoors, FillsTheCallersFields) {
  const LayoutCase& c = GetParam();
  // Changes go in before the cut, because WithChanges would lengthen a shortened file again. The
  // default kept_lines exceeds the 27 lines, so nothing is cut.
  ExpectReads(door::ReadSfdoors, "SFDOORS.DAT", FirstLines(WithChanges(SfdoorsLines(), c.changes), c.kept_lines),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DropLayouts, DropSfdoors,
    ::testing::Values(
        LayoutCase{"RemoteCallerInColour", {}, {"JOHN DOE", 10, 60, true, 2400, 1}},
        LayoutCase{"FastModemOnPort2", {{5, "38400"}, {6, "2"}}, {"JOHN DOE", 10, 60, true, 38400, 2}},
        LayoutCase{"LocalLogon", {{5, "0"}, {6, "0"}}, {"JOHN DOE", 10, 60, true, 0, 0}},
        // Port 0 beside a speed is local, not a remote caller without a port.
        LayoutCase{"Port0BesideASpeedIsLocal", {{6, "0"}}, {"JOHN DOE", 10, 60, true, 0, 0}},
        LayoutCase{"GraphicsOffForFalse", {{10, "FALSE"}}, {"JOHN DOE", 10, 60, false, 2400, 1}},
        LayoutCase{"GraphicsOffForMixedCaseTrue", {{10, "True"}}, {"JOHN DOE", 10, 60, false, 2400, 1}},
        LayoutCase{"TwentyFourLines", {}, {"JOHN DOE", 10, 60, true, 2400, 1}, 24},
        LayoutCase{"EndsAfterTheSpeed", {}, {"JOHN DOE", 0, 0, false, 0, 0}, 5},
        LayoutCase{"EmptyFile", {}, {"", 0, 0, false, 0, 0}, 0}),
    CaseName());

TEST_F(DropSfdoors, PortAsComTextIsAReadError) {
  ExpectMessage(door::ReadSfdoors, "SFDOORS.DAT", WithChanges(SfdoorsLines(), {{6, "COM1"}}),
                "\xFE ERROR reading from file: D:\\BBS\\SFDOORS.DAT!");
}

TEST_F(DropSfdoors, TextOnTheNotKeptLine24IsAReadError) {
  ExpectMessage(door::ReadSfdoors, "SFDOORS.DAT", WithChanges(SfdoorsLines(), {{24, "FALSE"}}),
                "\xFE ERROR reading from file: D:\\BBS\\SFDOORS.DAT!");
}

}  // namespace
