// The door's start-up from a configuration of each BBS type and its drop file, run through
// the program's end path up to the sysop's F9 at the first wait: the sysop's status line
// shows whom the BBS sent, with the level and the speed or "(LOCAL)".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_run.h"
#include "door/drop_test_support.h"
#include "door/input.h"
#include "door/startup.h"
#include "harness/door_test.h"
#include "harness/screen_rows.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

constexpr std::size_t kSpeedCentreColumn = 55;
constexpr std::size_t kLevelColumn = 2;

// PCBOARD.SYS for JOHN DOE with level 20 from USERS record 2 (see the PCBoard reader tests).
std::string PcboardSys(const std::string& speed, char port_digit) {
  std::string bytes(128, ' ');
  bytes[11] = 'Y';
  bytes.replace(18, 5, (speed + "     ").substr(0, 5));
  bytes[23] = 2;
  bytes[24] = 0;
  bytes.replace(84, 8, "JOHN DOE");
  bytes[109] = 45;
  bytes[110] = 0;
  bytes[125] = port_digit;
  return bytes;
}
std::string Users() {
  std::string bytes(800, ' ');
  bytes[400 + 107] = 20;
  return bytes;
}

struct SessionCase {
  const char* name;
  const char* bbs_type;
  const char* file;
  std::string bytes;
  std::string extra_file;   // "" or a second file (USERS)
  std::string extra_bytes;
  const char* user_name;
  int security_level;
  const char* speed;       // as the status line shows it
};
void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class DropSessionRun : public StartupToF9Test {
 protected:
  // Starts the door for the BBS type with the drop file in bbs/; returns the exit code.
  int RunDoor(const SessionCase& c) {
    folder.Write("door.cfg", DosLines({c.bbs_type, "bbs", "Test BBS", "unused", "0"}));
    folder.Write(std::string("bbs/") + c.file, c.bytes);
    if (!c.extra_file.empty()) folder.Write("bbs/" + c.extra_file, c.extra_bytes);
    const int code = RunStartupToF9({"door.cfg"});
    error_line = pc->runtime.ErrorLine();
    return code;
  }
  std::string error_line;
};

class DropSession : public DropSessionRun, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(DropSession, StatusLineShowsTheCallerFromTheDropFile) {
  const SessionCase& c = GetParam();
  const bool remote = std::string(c.speed) != "(LOCAL)";
  host.AttachLine(remote);  // a caller with carrier
  const int code = RunDoor(c);
  if (code == pc::runtime_error::kInternalError && error_line.find("not built yet") != std::string::npos) {
    GTEST_SKIP() << "waits for: " << error_line;
  }
  EXPECT_EQ(code, 0) << error_line;
  EXPECT_EQ(error_line, "");
  const std::string name = std::string(" ") + c.user_name + " ";
  EXPECT_EQ(status_row1.substr(0, name.size()), name) << status_row1;
  const std::string level = "Security Level: " + std::to_string(c.security_level) + " ";
  EXPECT_EQ(status_row2.substr(kLevelColumn - 1, level.size()), level) << status_row2;
  const std::string speed = c.speed;
  EXPECT_EQ(status_row2.substr(kSpeedCentreColumn - 1 - speed.size() / 2, speed.size()), speed) << status_row2;
  // a remote caller's port is opened and runs at the caller's speed; a local session opens none
  EXPECT_EQ(host.OpenedPorts().size(), remote ? 1u : 0u);
  if (remote) {
    EXPECT_EQ("(" + std::to_string(host.line().SpeedBps()) + ")", speed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DropBbsTypes, DropSession,
    ::testing::Values(
        SessionCase{"GapLocal", "GAP", "DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), {{1, "COM0:"}}), LineEnds::kCrLf),
                    "", "", "JOHN DOE", 100, "(LOCAL)"},
        SessionCase{"GapRemote", "gap", "door.sys", JoinLines(DoorSysLines(), LineEnds::kLf), "", "", "JOHN DOE", 100,
                    "(38400)"},
        SessionCase{"RbbsLocal", "RBBS", "DORINFO1.DEF",
                    JoinLines(WithChanges(DorinfoLines(), {{4, "COM0"}}), LineEnds::kLf), "", "", "JOHN DOE", 50,
                    "(LOCAL)"},
        SessionCase{"RbbsRemote", "RBBS", "DORINFO1.DEF", JoinLines(DorinfoLines(), LineEnds::kCrLf), "", "",
                    "JOHN DOE", 50, "(2400)"},
        SessionCase{"WcLocal", "WC", "CALLINFO.BBS", JoinLines(WithChanges(CallinfoLines(), {{2, "5"}}), LineEnds::kMixed),
                    "", "", "JOHN DOE", 20, "(LOCAL)"},
        SessionCase{"WcRemote", "WC", "CALLINFO.BBS", JoinLines(CallinfoLines(), LineEnds::kCrLf), "", "", "JOHN DOE",
                    20, "(9600)"},
        SessionCase{"SfLocal", "SF", "SFDOORS.DAT", JoinLines(WithChanges(SfdoorsLines(), {{6, "0"}}), LineEnds::kLf), "",
                    "", "JOHN DOE", 10, "(LOCAL)"},
        SessionCase{"SfRemote", "SF", "SFDOORS.DAT", JoinLines(SfdoorsLines(), LineEnds::kCrLf), "", "", "JOHN DOE", 10,
                    "(2400)"},
        SessionCase{"TribbsLocal", "TRIBBS", "TRIBBS.SYS",
                    JoinLines(WithChanges(TribbsLines(), {{12, "0"}}), LineEnds::kLf), "", "", "JOHN DOE", 10,
                    "(LOCAL)"},
        SessionCase{"TribbsRemote", "TRIBBS", "TRIBBS.SYS", JoinLines(TribbsLines(), LineEnds::kCrLf), "", "",
                    "JOHN DOE", 10, "(14400)"},
        SessionCase{"WwivLocal", "WWIV", "CHAIN.TXT",
                    JoinLines(WithChanges(ChainTxtLines(), {{20, "KB"}, {21, "0"}}), LineEnds::kLf), "", "", "JOHN DOE",
                    255, "(LOCAL)"},
        SessionCase{"WwivRemote", "WWIV", "CHAIN.TXT", JoinLines(ChainTxtLines(), LineEnds::kCrLf), "", "", "JOHN DOE",
                    255, "(2400)"},
        SessionCase{"PcbLocal", "PCB", "PCBOARD.SYS", PcboardSys("Local", '0'), "USERS", Users(), "JOHN DOE", 20,
                    "(LOCAL)"},
        SessionCase{"PcbRemote", "PCB", "PCBOARD.SYS", PcboardSys("2400", '1'), "USERS", Users(), "JOHN DOE", 20,
                    "(2400)"},
        SessionCase{"Door32Local", "DOOR32", "door32.sys",
                    JoinLines(WithChanges(Door32Lines(), {{1, "0"}, {3, "0"}}), LineEnds::kLf), "", "", "JOHN DOE", 100,
                    "(LOCAL)"},
        SessionCase{"Door32Telnet", "door32", "DOOR32.SYS", JoinLines(Door32Lines(), LineEnds::kCrLf), "", "",
                    "JOHN DOE", 100, "(38400)"}),
    CaseName());

// DOOR32.SYS of each package: the status line shows the caller, the level, the speed and the
// time left (at most 999 in its three columns), and a telnet caller's port gets the BBS's
// handle as the hint for its line.
struct Door32Session {
  const char* name;
  std::vector<std::string> lines;
  LineEnds ends;
  const char* user_name;
  int security_level;
  const char* speed;
  const char* time_left;  // as the status line shows it
  std::int32_t handle;
};
void PrintTo(const Door32Session& c, std::ostream* out) { *out << c.name; }

class DropDoor32Session : public DropSessionRun, public ::testing::WithParamInterface<Door32Session> {};

TEST_P(DropDoor32Session, StatusLineAndLineHint) {
  const Door32Session& c = GetParam();
  host.AttachLine(true);
  const SessionCase session{c.name, "DOOR32", "door32.sys", JoinLines(c.lines, c.ends), "", "", c.user_name,
                            c.security_level, c.speed};
  ASSERT_EQ(RunDoor(session), 0) << error_line;
  EXPECT_EQ(status_row1.substr(0, std::string(c.user_name).size() + 2), std::string(" ") + c.user_name + " ");
  EXPECT_NE(status_row2.find(std::string("Security Level: ") + std::to_string(c.security_level)), std::string::npos);
  EXPECT_NE(status_row2.find(c.speed), std::string::npos) << status_row2;
  EXPECT_EQ(status_row2.substr(65, 14), std::string("Time Left :") + c.time_left) << status_row2;
  EXPECT_EQ(ScreenText(1, 23).find("expired"), std::string::npos) << ScreenText(1, 23);
  EXPECT_EQ(host.OpenedPorts(), std::vector<int>{1});
  ASSERT_EQ(host.LineHints().size(), 1u);
  EXPECT_EQ(host.LineHints()[0].first, 1);
  EXPECT_EQ(host.LineHints()[0].second.kind, host::LineHintKind::kTelnetHandle);
  EXPECT_EQ(host.LineHints()[0].second.handle, c.handle);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, DropDoor32Session,
    ::testing::Values(
        Door32Session{"Synchronet",
                      {"2", "7", "115200", "Synchronet BBS 3.19b", "1", "John Doe", "Johnny", "50", "45", "1", "2"},
                      LineEnds::kCrLf, "Johnny", 50, "(115200)", " 45", 7},
        Door32Session{"Mystic",
                      {"2", "9", "38400", "Mystic BBS v1.12 A48", "3", "Jane Smith", "JaneS", "20", "120", "1", "1"},
                      LineEnds::kLf, "JaneS", 20, "(38400)", "120", 9},
        Door32Session{"EnigmaOnItsStandardStreams",
                      {"2", "-1", "115200", "ENiGMA 1/2 BBS", "1", "Ann Other", "annie", "30", "90", "1", "4"},
                      LineEnds::kLf, "annie", 30, "(115200)", " 90", -1},
        Door32Session{"Wwiv5", {"2", "12", "57600", "WWIV 5.7.2", "1", "Sysop Real", "SYSOP", "255", "3480", "1", "1"},
                      LineEnds::kCrLf, "SYSOP", 255, "(57600)", " 58", 12},
        Door32Session{"EleBbsUnlimited",
                      {"2", "8", "115200", "EleBBS v0.10", "5", "John Doe", "JD", "100", "32699", "1", "1"},
                      LineEnds::kCrLf, "JD", 100, "(115200)", "999", 8}),
    CaseName());

// A BBS's "unlimited" time in every format: the caller is not told the time has expired,
// the status line shows 999 minutes left in its columns, and the session waits for a key.
struct UnlimitedCase {
  const char* name;
  const char* bbs_type;
  const char* file;
  std::string bytes;
  std::string extra_file = "";
  std::string extra_bytes = "";
};
void PrintTo(const UnlimitedCase& c, std::ostream* out) { *out << c.name; }

class DropUnlimitedTime : public DropSessionRun, public ::testing::WithParamInterface<UnlimitedCase> {};

TEST_P(DropUnlimitedTime, NeverExpiresAtOnce) {
  const UnlimitedCase& c = GetParam();
  const SessionCase session{c.name, c.bbs_type, c.file, c.bytes, c.extra_file, c.extra_bytes, "", 0, ""};
  ASSERT_EQ(RunDoor(session), 0) << error_line;
  EXPECT_GE(host.ElapsedUs(), kF9Delay_ms * 1000) << "the session waited for the sysop's key";
  EXPECT_EQ(ScreenText(1, 23).find("expired"), std::string::npos) << ScreenText(1, 23);
  EXPECT_EQ(status_row2.substr(65, 14), "Time Left :999") << status_row2;
}

std::string PcboardWithMinutes(std::int16_t minutes) {
  std::string bytes = PcboardSys("Local", '0');
  bytes[109] = static_cast<char>(minutes & 0xFF);
  bytes[110] = static_cast<char>((minutes >> 8) & 0xFF);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    DropBbsTypes, DropUnlimitedTime,
    ::testing::Values(
        UnlimitedCase{"Gap", "GAP", "DOOR.SYS",
                      JoinLines(WithChanges(DoorSysLines(), {{1, "COM0:"}, {19, "65535"}}), LineEnds::kCrLf)},
        UnlimitedCase{"Rbbs", "RBBS", "DORINFO1.DEF",
                      JoinLines(WithChanges(DorinfoLines(), {{4, "COM0"}, {12, "32768"}}), LineEnds::kLf)},
        UnlimitedCase{"Wc", "WC", "CALLINFO.BBS",
                      JoinLines(WithChanges(CallinfoLines(), {{2, "5"}, {5, "99999"}}), LineEnds::kCrLf)},
        UnlimitedCase{"Sf", "SF", "SFDOORS.DAT",
                      JoinLines(WithChanges(SfdoorsLines(), {{6, "0"}, {7, "32767"}}), LineEnds::kLf)},
        UnlimitedCase{"Tribbs", "TRIBBS", "TRIBBS.SYS",
                      JoinLines(WithChanges(TribbsLines(), {{12, "0"}, {7, "40000"}}), LineEnds::kLf)},
        UnlimitedCase{"Wwiv", "WWIV", "CHAIN.TXT",
                      JoinLines(WithChanges(ChainTxtLines(), {{16, "99999999"}, {20, "KB"}, {21, "0"}}),
                                LineEnds::kCrLf)},
        UnlimitedCase{"Pcb", "PCB", "PCBOARD.SYS", PcboardWithMinutes(32767), "USERS", Users()},
        UnlimitedCase{"Door32EleBbs", "DOOR32", "door32.sys",
                      JoinLines(WithChanges(Door32Lines(), {{1, "0"}, {3, "0"}, {9, "32699"}}), LineEnds::kCrLf)}),
    CaseName());

class DropSessionError : public testing_support::DoorTest {};

// The drop folder comes from configuration line 2, with the backslash added.
TEST_F(DropSessionError, MissingDropFileEndsWithItsMessageAndExitCode0) {
  folder.Write("door.cfg", DosLines({"wwiv", "bbs", "Test BBS", "unused", "0"}));
  Start({"door.cfg"});
  EXPECT_EQ(RunToEnd([&] { door::DoorStartup(*door); }), 0) << pc->runtime.ErrorLine();
  EXPECT_EQ(pc->runtime.ErrorLine(), "");
  EXPECT_NE(ScreenText(1, 23).find("\xFE ERROR: BBS\\CHAIN.TXT not found!"), std::string::npos) << ScreenText(1, 23);
  EXPECT_EQ(host.Bells(), 2);
}

}  // namespace

namespace {

// DOOR32.SYS's comm type by speed: a speed of 0 is a local session whatever the type; any
// other speed is a caller on a line, and never the sysop's screen: serial on the port its
// handle names, telnet on COM1 with the handle as the hint, and comm type 0 (a caller on the
// door's standard input and output, as BBSes on Linux start doors) or a type the door does
// not know on COM1 with the stdio hint.
struct CommTypeCase {
  const char* name;
  const char* comm_type;
  const char* speed;
  int port;                    // 0: local, no port opened
  host::LineHintKind hint;     // given for the port, when one is opened
};
void PrintTo(const CommTypeCase& c, std::ostream* out) { *out << c.name; }

class DropDoor32CommType : public DropSessionRun, public ::testing::WithParamInterface<CommTypeCase> {};

TEST_P(DropDoor32CommType, ALineOnlyWithASpeedAndNeverTheSysopsScreen) {
  const CommTypeCase& c = GetParam();
  const bool remote = c.port != 0;
  host.AttachLine(remote);
  const SessionCase session{c.name, "DOOR32", "door32.sys",
                            JoinLines(WithChanges(Door32Lines(), {{1, c.comm_type}, {2, "1"}, {3, c.speed}}),
                                      LineEnds::kLf),
                            "", "", "JOHN DOE", 100, ""};
  ASSERT_EQ(RunDoor(session), 0) << error_line;
  EXPECT_EQ(door->session.Remote(), remote);
  const std::string speed = remote ? std::string("(") + c.speed + ")" : "(LOCAL)";
  EXPECT_NE(status_row2.find(speed), std::string::npos) << status_row2;
  EXPECT_EQ(host.OpenedPorts(), remote ? std::vector<int>{c.port} : std::vector<int>{});
  if (c.hint == host::LineHintKind::kNone) {
    EXPECT_TRUE(host.LineHints().empty());
  } else {
    ASSERT_EQ(host.LineHints().size(), 1u);
    EXPECT_EQ(host.LineHints()[0].first, c.port);
    EXPECT_EQ(host.LineHints()[0].second.kind, c.hint);
  }
  if (remote) {
    const std::string sent = host.line().SentText();
    EXPECT_EQ(sent.find("Security Level"), std::string::npos) << "the status line reached the caller";
  }
}

constexpr auto kNoLineHint = host::LineHintKind::kNone;
constexpr auto kTelnetLineHint = host::LineHintKind::kTelnetHandle;
constexpr auto kStdioLineHint = host::LineHintKind::kStdio;
constexpr const char* kHugeSpeed = "2147483647";

INSTANTIATE_TEST_SUITE_P(
    Table, DropDoor32CommType,
    ::testing::Values(CommTypeCase{"Local0", "0", "0", 0, kNoLineHint},
                      CommTypeCase{"Local19200", "0", "19200", 1, kStdioLineHint},
                      CommTypeCase{"LocalHuge", "0", kHugeSpeed, 1, kStdioLineHint},
                      CommTypeCase{"Serial0", "1", "0", 0, kNoLineHint},
                      CommTypeCase{"Serial19200", "1", "19200", 1, kNoLineHint},
                      CommTypeCase{"SerialHuge", "1", kHugeSpeed, 1, kNoLineHint},
                      CommTypeCase{"Telnet0", "2", "0", 0, kNoLineHint},
                      CommTypeCase{"Telnet19200", "2", "19200", 1, kTelnetLineHint},
                      CommTypeCase{"TelnetHuge", "2", kHugeSpeed, 1, kTelnetLineHint},
                      CommTypeCase{"Three0", "3", "0", 0, kNoLineHint},
                      CommTypeCase{"Three19200", "3", "19200", 1, kStdioLineHint},
                      CommTypeCase{"ThreeHuge", "3", kHugeSpeed, 1, kStdioLineHint},
                      CommTypeCase{"MinusOne0", "-1", "0", 0, kNoLineHint},
                      CommTypeCase{"MinusOne19200", "-1", "19200", 1, kStdioLineHint},
                      CommTypeCase{"MinusOneHuge", "-1", kHugeSpeed, 1, kStdioLineHint}),
    CaseName());

}  // namespace
