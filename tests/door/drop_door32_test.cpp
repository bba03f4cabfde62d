// DOOR32.SYS as today's BBS packages write it, through ReadDoor32Sys: the caller's fields, the
// hint about the line for the host, and the node for the log.
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

struct Door32Case {
  const char* name;
  std::vector<std::string> lines;
  Caller expected;
  host::LineHintKind hint = host::LineHintKind::kNone;
  std::int32_t handle = -1;
  std::int32_t node = 0;
};
void PrintTo(const Door32Case& c, std::ostream* out) { *out << c.name; }

// Line numbers in the changes count from 1. The unchanged file describes a telnet caller with
// handle 5 at 38400 on node 3, which is why these values recur in cases that alter something else.
std::vector<std::string> Changed(const std::vector<LineChange>& changes) { return WithChanges(Door32Lines(), changes); }

class DropDoor32 : public DropFileTest, public ::testing::WithParamInterface<Door32Case> {};

TEST_P(DropDoor32, FillsTheCallerAndTheLineHint) {
  const Door32Case& c = GetParam();
  for (LineEnds ends : kAllLineEnds) {
    SCOPED_TRACE(NameOf(ends));
    // Each kind of line end needs a fresh start, or fields filled by the pass before could satisfy
    // the checks of this one.
    Restart();
    // Linux packages write the name in lower case
    WriteDropFile("door32.sys", JoinLines(c.lines, ends));
    // A failed read leaves the test here, since the fields below would mean nothing; the trace
    // names the line end and the message row shows what the door reported.
    ASSERT_TRUE(ReadsThrough(door::ReadDoor32Sys)) << MessageRow();
    EXPECT_EQ(CallerOf(door->session), c.expected);
    EXPECT_EQ(door->session.CallerLineHint.kind, c.hint);
    // The kind decides whether there is a hint, not the handle: -1 is the default of a case but
    // also a handle a package really writes, as in Enigma. For cases without a hint the handle
    // goes unchecked, and their -1 only fills the place before the node.
    if (c.hint != host::LineHintKind::kNone) {
      EXPECT_EQ(door->session.CallerLineHint.handle, c.handle);
    }
    EXPECT_EQ(door->session.NodeNumber, c.node);
  }
}

constexpr auto kTelnet = host::LineHintKind::kTelnetHandle;
constexpr auto kNoHint = host::LineHintKind::kNone;
constexpr auto kStdioHint = host::LineHintKind::kStdio;

INSTANTIATE_TEST_SUITE_P(
    Packages, DropDoor32,
    ::testing::Values(
        Door32Case{"Synchronet",
                   {"2", "7", "115200", "Synchronet BBS 3.19b", "1", "John Doe", "Johnny", "50", "45", "1", "2"},
                   {"Johnny", 50, 45, true, 115200, 1}, kTelnet, 7, 2},
        Door32Case{"Mystic",
                   {"2", "9", "38400", "Mystic BBS v1.12 A48", "3", "Jane Smith", "JaneS", "20", "120", "1", "1"},
                   {"JaneS", 20, 120, true, 38400, 1}, kTelnet, 9, 1},
        // ENiGMA serves the door on its standard streams and says so with handle -1.
        Door32Case{"Enigma",
                   {"2", "-1", "115200", "ENiGMA 1/2 BBS", "1", "Ann Other", "annie", "30", "90", "1", "4"},
                   {"annie", 30, 90, true, 115200, 1}, kTelnet, -1, 4},
        // WWIV writes the time left in seconds: 5400 for 90 minutes.
        Door32Case{"Wwiv5", {"2", "12", "57600", "WWIV 5.7.2", "1", "Sysop Real", "SYSOP", "255", "5400", "1", "1"},
                   {"SYSOP", 255, 90, true, 57600, 1}, kTelnet, 12, 1},
        // EleBBS writes 32699 minutes for a caller without a limit.
        Door32Case{"EleBbsUnlimited",
                   {"2", "8", "115200", "EleBBS v0.10", "5", "John Doe", "JD", "100", "32699", "1", "1"},
                   {"JD", 100, 31327, true, 115200, 1}, kTelnet, 8, 1},
        // Trailing blanks where packages leave them: numbers and names alike.
        Door32Case{"TrailingBlanks", Changed({{1, "2 "}, {2, "5  "}, {7, "  JOHN DOE   "}, {8, "100 "}, {11, "3 "}}),
                   {"JOHN DOE", 100, 60, true, 38400, 1}, kTelnet, 5, 3},
        Door32Case{"SerialNamesThePort", Changed({{1, "1"}, {2, "2"}, {3, "19200"}}), {"JOHN DOE", 100, 60, true, 19200, 2},
                   kNoHint, -1, 3},
        Door32Case{"LocalCommType", Changed({{1, "0"}, {2, "0"}, {3, "0"}}), {"JOHN DOE", 100, 60, true, 0, 0}, kNoHint,
                   -1, 3},
        // Comm type 0 with a speed: a remote caller on the door's standard input and output,
        // as WWIV 5, Synchronet, Envy and Icy Board start a door on Linux.
        Door32Case{"CommTypeZeroWithASpeedIsACallerOnStdio", Changed({{1, "0"}}), {"JOHN DOE", 100, 60, true, 38400, 1},
                   kStdioHint, -1, 3},
        Door32Case{"SpeedZeroIsLocal", Changed({{3, "0"}}), {"JOHN DOE", 100, 60, true, 0, 0}, kNoHint, -1, 3},
        // A kind of line the door does not know is never the sysop's screen.
        Door32Case{"UnknownCommTypeIsACallerOnStdio", Changed({{1, "7"}}), {"JOHN DOE", 100, 60, true, 38400, 1},
                   kStdioHint, -1, 3},
        Door32Case{"UnknownCommTypeWithSpeedZeroIsLocal", Changed({{1, "7"}, {3, "0"}}), {"JOHN DOE", 100, 60, true, 0, 0},
                   kNoHint, -1, 3},
        // Line 9 is seconds only when WWIV wrote the file, named in any case; whole minutes
        // are taken, rounded down.
        Door32Case{"WwivSecondsRoundDown", Changed({{4, "wwiv"}, {9, "3599"}}), {"JOHN DOE", 100, 59, true, 38400, 1},
                   kTelnet, 5, 3},
        Door32Case{"WwivFiftyEightMinutes", Changed({{4, "  Wwiv 5.0"}, {9, "3480"}}), {"JOHN DOE", 100, 58, true, 38400, 1},
                   kTelnet, 5, 3},
        Door32Case{"WwivUnderAMinuteIsNone", Changed({{4, "WWIV"}, {9, "59"}}), {"JOHN DOE", 100, 0, true, 38400, 1},
                   kTelnet, 5, 3},
        Door32Case{"OtherPackagesWriteMinutes", Changed({{4, "Mystic (not WWIV)"}, {9, "3480"}}),
                   {"JOHN DOE", 100, 3480, true, 38400, 1}, kTelnet, 5, 3},
        // The host decides whether the handle is a socket; the reader passes it on as written.
        Door32Case{"HandleOfNoDescriptor", Changed({{2, "99999"}}), {"JOHN DOE", 100, 60, true, 38400, 1}, kTelnet,
                   99999, 3},
        Door32Case{"HandleZero", Changed({{2, "0"}}), {"JOHN DOE", 100, 60, true, 38400, 1}, kTelnet, 0, 3},
        // The handle is the name; the real name only stands in for an empty handle.
        Door32Case{"EmptyHandleTakesTheRealName", Changed({{7, ""}}), {"Jonathan Doe", 100, 60, true, 38400, 1}, kTelnet,
                   5, 3},
        Door32Case{"BlankHandleTakesTheRealName", Changed({{7, "   "}}), {"Jonathan Doe", 100, 60, true, 38400, 1},
                   kTelnet, 5, 3},
        Door32Case{"ControlBytesLeaveTheName", Changed({{7, "\x07JOHN\x1b[1m DOE\x08\x7f"}, {6, "x"}}),
                   {"JOHN DOE", 100, 60, true, 38400, 1}, kTelnet, 5, 3},
        // ESC, a blank and a final byte are one sequence (ESC SP D), which goes whole
        Door32Case{"AnEscapeSequenceLeavesTheNameWhole", Changed({{7, "\x07JOHN\x1b DOE\x08\x7f"}, {6, "x"}}),
                   {"JOHNOE", 100, 60, true, 38400, 1}, kTelnet, 5, 3},
        Door32Case{"EmulationAscii", Changed({{10, "0"}}), {"JOHN DOE", 100, 60, false, 38400, 1}, kTelnet, 5, 3},
        Door32Case{"EmulationAvatar", Changed({{10, "2"}}), {"JOHN DOE", 100, 60, false, 38400, 1}, kTelnet, 5, 3},
        Door32Case{"EmulationRip", Changed({{10, "3"}}), {"JOHN DOE", 100, 60, true, 38400, 1}, kTelnet, 5, 3},
        Door32Case{"EmulationExtendedAnsi", Changed({{10, "4"}}), {"JOHN DOE", 100, 60, true, 38400, 1}, kTelnet, 5, 3},
        Door32Case{"EmulationNine", Changed({{10, "9"}}), {"JOHN DOE", 100, 60, false, 38400, 1}, kTelnet, 5, 3},
        Door32Case{"LevelKeepsItsLow16Bits", Changed({{8, "70000"}}), {"JOHN DOE", 4464, 60, true, 38400, 1}, kTelnet, 5,
                   3},
        // Missing lines read as empty and 0: without a node or an emulation line.
        Door32Case{"NineLines", FirstLines(Door32Lines(), 9), {"JOHN DOE", 100, 60, false, 38400, 1}, kTelnet, 5, 0}),
    CaseName());

struct Door32Error {
  const char* name;
  std::vector<std::string> lines;
};
void PrintTo(const Door32Error& c, std::ostream* out) { *out << c.name; }

class DropDoor32Error : public DropFileTest, public ::testing::WithParamInterface<Door32Error> {};

TEST_P(DropDoor32Error, EndsWithTheReadError) {
  // This name is in upper case while the other test writes it in lower case, so between them both
  // spellings have to be found.
  ExpectMessage(door::ReadDoor32Sys, "DOOR32.SYS", GetParam().lines,
                "\xFE ERROR reading from file: D:\\BBS\\DOOR32.SYS!");
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, DropDoor32Error,
    ::testing::Values(Door32Error{"TextForTheCommType", Changed({{1, "TELNET"}})},
                      Door32Error{"TextForTheHandle", Changed({{2, "socket"}})},
                      Door32Error{"HandleBeyond32Bits", Changed({{2, "99999999999"}})},
                      Door32Error{"TextForTheRecordNumber", Changed({{5, "#12"}})},
                      Door32Error{"TextForTheMinutes", Changed({{9, "unlimited"}})},
                      Door32Error{"Junk", std::vector<std::string>(11, "\x01\x02junk\xFF")}),
    CaseName());

}  // namespace
