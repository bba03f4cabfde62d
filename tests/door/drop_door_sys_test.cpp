// DOOR.SYS as BBS packages write it, through ReadDoorSys.
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

class DropDoorSys : public DropFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DropDoorSys, FillsTheCallersFields) {
  const LayoutCase& c = GetParam();
  ExpectReads(door::ReadDoorSys, "DOOR.SYS", FirstLines(WithChanges(DoorSysLines(), c.changes), c.kept_lines),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DropLayouts, DropDoorSys,
    ::testing::Values(
        LayoutCase{"RemoteCallerInColour", {}, {"JOHN DOE", 100, 60, true, 38400, 2}},
        LayoutCase{"PortWithoutColon", {{1, "COM1"}, {2, "2400"}}, {"JOHN DOE", 100, 60, true, 2400, 1}},
        // COM0: is the sysop's local logon: the speed line is not looked at.
        LayoutCase{"Com0IsLocalWhateverTheSpeed", {{1, "COM0:"}}, {"JOHN DOE", 100, 60, true, 0, 0}},
        LayoutCase{"Com0WithTextOnTheSpeedLine", {{1, "COM0:"}, {2, "LOCAL"}}, {"JOHN DOE", 100, 60, true, 0, 0}},
        LayoutCase{"PortLineTooShort", {{1, "COM"}}, {"JOHN DOE", 100, 60, true, 0, 0}},
        LayoutCase{"PortLetterIsNoPort", {{1, "COMX:"}}, {"JOHN DOE", 100, 60, true, 0, 0}},
        // A number searches on past an empty line, so every later line is read one late.
        LayoutCase{"EmptySpeedLineReadsOneLineLate",
                   {{2, ""}, {3, "2400 extra"}, {16, "42"}, {19, "60"}, {20, "45"}, {21, "GR"}},
                   {"ANYTOWN, ST", 42, 45, true, 2400, 2}},
        LayoutCase{"NumbersWithTextAfterThem", {{15, "110 Regular user"}, {19, "30 minutes"}},
                   {"JOHN DOE", 110, 30, true, 38400, 2}},
        LayoutCase{"HexadecimalNumber", {{15, "$FF"}}, {"JOHN DOE", 255, 60, true, 38400, 2}},
        LayoutCase{"LevelKeepsItsLow16Bits", {{15, "70000"}}, {"JOHN DOE", 4464, 60, true, 38400, 2}},
        LayoutCase{"NegativeMinutes", {{19, "-5"}}, {"JOHN DOE", 100, -5, true, 38400, 2}},
        LayoutCase{"NumbersBehindBlanksAndTabs", {{15, " \t 100"}, {19, "\t60"}}, {"JOHN DOE", 100, 60, true, 38400, 2}},
        LayoutCase{"NameKeepsItsBlanks", {{10, "  JOHN  DOE "}}, {"  JOHN  DOE ", 100, 60, true, 38400, 2}},
        LayoutCase{"NameOf255Bytes", {{10, std::string(255, 'N')}}, {std::string(255, 'N'), 100, 60, true, 38400, 2}},
        LayoutCase{"LongNameIsCutAndTheRestSkipped", {{10, std::string(100000, 'N')}},
                   {std::string(255, 'N'), 100, 60, true, 38400, 2}},
        LayoutCase{"GraphicsOffForNg", {{20, "NG"}}, {"JOHN DOE", 100, 60, false, 38400, 2}},
        // Only the 20 lines that are read.
        LayoutCase{"TwentyLines", {}, {"JOHN DOE", 100, 60, true, 38400, 2}, 20},
        // Missing lines read as empty strings and zeros.
        LayoutCase{"EndsAfterTheName", {}, {"JOHN DOE", 0, 0, false, 38400, 2}, 10},
        LayoutCase{"EndsAfterTheSpeed", {}, {"", 0, 0, false, 38400, 2}, 2},
        LayoutCase{"EmptyFile", {}, {"", 0, 0, false, 0, 0}, 0},
        // Ctrl-Z ends the file where it stands.
        LayoutCase{"CtrlZEndsTheFile", {{15, "\x1A" "100"}}, {"JOHN DOE", 0, 0, false, 38400, 2}}),
    CaseName());

TEST_F(DropDoorSys, FileCutInsideALineReadsTheRestAsEmpty) {
  const std::string whole = JoinLines(DoorSysLines(), LineEnds::kCrLf);
  WriteDropFile("DOOR.SYS", whole.substr(0, whole.find("JOHN DOE") + 4));
  ASSERT_TRUE(ReadsThrough(door::ReadDoorSys)) << MessageRow();
  EXPECT_EQ(CallerOf(door->session), (Caller{"JOHN", 0, 0, false, 38400, 2}));
}

// The not-kept node number on line 4 must still be a number.
TEST_F(DropDoorSys, TextForTheNodeNumberIsAReadError) {
  ExpectMessage(door::ReadDoorSys, "DOOR.SYS", WithChanges(DoorSysLines(), {{4, "NODE1"}}),
                "\xFE ERROR: Could not read from file: D:\\BBS\\DOOR.SYS");
}

// Read one line late, the "GR" of line 20 is where the minutes are expected.
TEST_F(DropDoorSys, EmptySpeedLineOnARemotePortCanEndInAReadError) {
  ExpectMessage(door::ReadDoorSys, "DOOR.SYS", WithChanges(DoorSysLines(), {{2, ""}}),
                "\xFE ERROR: Could not read from file: D:\\BBS\\DOOR.SYS");
}

TEST_F(DropDoorSys, FieldsReadBeforeAFailedReadStaySet) {
  WriteDropFile("DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), {{15, "ONE HUNDRED"}}), LineEnds::kCrLf));
  ASSERT_FALSE(ReadsThrough(door::ReadDoorSys));
  EXPECT_EQ(CallerOf(door->session), (Caller{"JOHN DOE", 0, 0, false, 38400, 2}));
}

}  // namespace
