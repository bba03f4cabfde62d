// TRIBBS.SYS as TriBBS writes it, through ReadTribbs.
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

class DropTribbs : public DropFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DropTribbs, FillsTheCallersFields) {
  const LayoutCase& c = GetParam();
  // The changes go in before the cut, so a case names each line by its number in the full file.
  ExpectReads(door::ReadTribbs, "TRIBBS.SYS", FirstLines(WithChanges(TribbsLines(), c.changes), c.kept_lines),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DropLayouts, DropTribbs,
    ::testing::Values(
        LayoutCase{"RemoteCallerInColour", {}, {"JOHN DOE", 10, 60, true, 14400, 2}},
        LayoutCase{"LocalLogon", {{12, "0"}, {13, "0"}}, {"JOHN DOE", 10, 60, true, 0, 0}},
        // Port 0 beside a speed is local, not a remote caller without a port.
        LayoutCase{"Port0BesideASpeedIsLocal", {{12, "0"}}, {"JOHN DOE", 10, 60, true, 0, 0}},
        LayoutCase{"GraphicsOffForN", {{6, "N"}}, {"JOHN DOE", 10, 60, false, 14400, 2}},
        LayoutCase{"GraphicsOffForLowerCaseY", {{6, "y"}}, {"JOHN DOE", 10, 60, false, 14400, 2}},
        LayoutCase{"ThirteenLines", {}, {"JOHN DOE", 10, 60, true, 14400, 2}, 13},
        LayoutCase{"EndsBeforeTheSpeed", {}, {"JOHN DOE", 10, 60, true, 0, 2}, 12},
        LayoutCase{"EmptyFile", {}, {"", 0, 0, false, 0, 0}, 0}),
    CaseName());

TEST_F(DropTribbs, TextForTheNotKeptNodeNumberIsAReadError) {
  ExpectMessage(door::ReadTribbs, "TRIBBS.SYS", WithChanges(TribbsLines(), {{11, "NODE"}}),
                "\xFE ERROR reading from file: D:\\BBS\\TRIBBS.SYS!");
}

}  // namespace
