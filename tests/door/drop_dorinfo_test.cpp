// DORINFO1.DEF as BBS packages write it, through ReadDorinfo.
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

// Feeds edited or shortened copies of a usual DORINFO1.DEF to ReadDorinfo and compares the caller
// fields left in the session. A LayoutCase gives the line changes, the expected Caller and, where
// the file ends early, the number of lines kept. Input that must fail has its own test, which
// checks the message instead of the fields.
class DropDorinfo : public DropFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DropDorinfo, FillsTheCallersFields) {
  const LayoutCase& c = GetParam();
  // Changes go in before the cut, so the line numbers in a case count from the top of the full
  // file.
  ExpectReads(door::ReadDorinfo, "DORINFO1.DEF", FirstLines(WithChanges(DorinfoLines(), c.changes), c.kept_lines),
              c.expected);
}

// In LongNamesAreCutTo255 the 300 F's already fill the 255 bytes of the name, so the blank and the
// last name drop out.
INSTANTIATE_TEST_SUITE_P(
    DropLayouts, DropDorinfo,
    ::testing::Values(
        LayoutCase{"RemoteCallerInColour", {}, {"JOHN DOE", 50, 45, true, 2400, 1}},
        LayoutCase{"FastModemOnCom2", {{4, "COM2"}, {5, "38400 BAUD,N,8,1"}}, {"JOHN DOE", 50, 45, true, 38400, 2}},
        LayoutCase{"PortWithColon", {{4, "COM4:"}}, {"JOHN DOE", 50, 45, true, 2400, 4}},
        // The sysop's logon: COM0 beside a speed is local, not a remote caller without a port.
        LayoutCase{"Com0BesideASpeedIsLocal", {{4, "COM0"}}, {"JOHN DOE", 50, 45, true, 0, 0}},
        LayoutCase{"Com0AndSpeed0", {{4, "COM0"}, {5, "0 BAUD,N,8,1"}}, {"JOHN DOE", 50, 45, true, 0, 0}},
        LayoutCase{"LocalWordIsNoPort", {{4, "LOCAL"}}, {"JOHN DOE", 50, 45, true, 0, 0}},
        LayoutCase{"EmptyLastNameKeepsTheBlank", {{8, ""}}, {"JOHN ", 50, 45, true, 2400, 1}},
        LayoutCase{"EmptyFirstNameKeepsTheBlank", {{7, ""}}, {" DOE", 50, 45, true, 2400, 1}},
        LayoutCase{"GraphicsOffFor0", {{10, "0"}}, {"JOHN DOE", 50, 45, false, 2400, 1}},
        LayoutCase{"GraphicsOffFor2", {{10, "2"}}, {"JOHN DOE", 50, 45, false, 2400, 1}},
        LayoutCase{"LongNamesAreCutTo255", {{7, std::string(300, 'F')}, {8, std::string(100000, 'L')}},
                   {std::string(255, 'F'), 50, 45, true, 2400, 1}},
        LayoutCase{"NoLineAfterTheMinutes", {}, {"JOHN DOE", 50, 45, true, 2400, 1}, 12},
        LayoutCase{"EndsAfterTheFirstName", {}, {"JOHN ", 0, 0, false, 2400, 1}, 7},
        LayoutCase{"EmptyFile", {}, {" ", 0, 0, false, 0, 0}, 0}),
    CaseName());

// The number is parsed even beside COM0, unlike DOOR.SYS, where COM0: lets LOCAL pass on the speed
// line.
TEST_F(DropDorinfo, TextOnTheSpeedLineIsAReadErrorWhateverThePort) {
  ExpectMessage(door::ReadDorinfo, "DORINFO1.DEF", WithChanges(DorinfoLines(), {{4, "COM0"}, {5, "LOCAL"}}),
                "\xFE ERROR reading from file: D:\\BBS\\DORINFO1.DEF");
}

}  // namespace
