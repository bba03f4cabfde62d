/*
 * Runs the door's start-up against a fake host and checks what it leaves behind: messages, session
 * and configuration fields, the local screen and the exit code. A test writes door.cfg and perhaps
 * a drop file into a temporary folder, calls Start with the command line, queues keys or signals,
 * and then runs ReadDoorConfig or the whole DoorStartup. Halts tells whether the body ended the
 * program, which suits checks on a live session; RunToEnd gives the exit code once the shutdown
 * has run, so the wiped status rows can be checked after it. The later tests leave the program in
 * different ways and expect the same shutdown.
 */
#include "door/startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/door_error.h"
#include "door/input.h"
#include "harness/door_test.h"

namespace {

using testing_support::DosLines;

constexpr std::int64_t kUsPerSecond = 1'000'000;

// A screen row of 80 cells: blanks with the texts placed at their 1-based columns.
std::string Row(const std::vector<std::pair<int, std::string>>& fields) {
  std::string row(80, ' ');
  // The text overwrites as many blanks as it is long, so the row stays 80 cells only while a field
  // ends by column 80. "Time Left : 60" at column 66 has 14 characters and fills columns 66 to 79.
  for (const auto& [column, text] : fields) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

// A DOOR.SYS for a local caller (COM0:) named Jane Caller, level 110, 45 minutes, ANSI.
std::string LocalDoorSys() {
  // The indexes count from 0, so lines[9] is the tenth line of the file. Lines not set below are
  // written empty.
  std::vector<std::string> lines(20);
  lines[0] = "COM0:";
  lines[1] = "0";
  lines[3] = "1";
  lines[9] = "Jane Caller";
  lines[14] = "110";
  lines[18] = "45";
  lines[19] = "GR";
  return DosLines(lines);
}

class StartupTest : public testing_support::DoorTest {
 protected:
  void WriteConfig(const std::vector<std::string>& lines) { folder.Write("door.cfg", DosLines(lines)); }

  // Lines 1-5 of a configuration whose drop file lies in the folder BBS, with DOOR.SYS there.
  void WriteGapConfig(const std::string& locked_baud = "0") {
    WriteConfig({"GAP", "BBS", "Test BBS", "line four", locked_baud});
    folder.Write("BBS/DOOR.SYS", LocalDoorSys());
  }

  // Rows 1-23 run together, trailing blanks removed: text written from row 1 that wraps
  // reads as one string.
  std::string ConsoleText() const {
    std::string text;
    for (int row = 1; row <= 23; ++row) text += ScreenRow(row);
    // On a blank screen find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the result is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  void ExpectStatusRowsWiped() const {
    for (int row = 24; row <= 25; ++row) {
      EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << "row " << row;
      // ASSERT stops at the first wrong cell instead of reporting up to 160 of them. It returns
      // from this helper only, so the calling test carries on.
      for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttributeAt(column, row), 0x07) << "row " << row;
    }
  }
};

// --- errors of the configuration and the command line

struct ConfigErrorCase {
  std::string name;
  std::optional<std::string> config;  // the bytes of door.cfg; none: no such file
  std::vector<std::string> arguments;
  std::string message;  // after the two bells
  // The IRQ cases need a drop file that can be read, because a missing one is reported before the
  // IRQ word is judged; MissingDropFileBeforeIrq pins that order.
  bool with_door_sys = false;
};

class ConfigErrorTest : public StartupTest, public ::testing::WithParamInterface<ConfigErrorCase> {};

TEST_P(ConfigErrorTest, WritesTheMessageAfterTwoBellsAndEndsWithCode0) {
  const ConfigErrorCase& c = GetParam();
  // No value and an empty string differ: without a value door.cfg does not exist, while "" writes
  // a file of no bytes, which is then refused for its empty BBS type.
  if (c.config) folder.Write("door.cfg", *c.config);
  if (c.with_door_sys) folder.Write("BBS/DOOR.SYS", LocalDoorSys());
  Start(c.arguments);
  const int code = RunToEnd([&] { door::DoorStartup(*door); });
  // A configuration error ends the program with code 0, so only the message and the bells tell it
  // from a normal end.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pc->bell_count, 2);
  EXPECT_EQ(ConsoleText(), c.message);
  ExpectStatusRowsWiped();
}

const std::string kGapHead = "GAP\r\nBBS\r\nTest BBS\r\nline four\r\n";

INSTANTIATE_TEST_SUITE_P(
    Messages, ConfigErrorTest,
    ::testing::Values(
        ConfigErrorCase{"NoCommandLine", std::nullopt, {}, "\xFE ERROR: Config file name not specified on command line!"},
        ConfigErrorCase{"FileMissing", std::nullopt, {"Missing.CFG", "/L"}, "\xFE ERROR: Unable to open file 'Missing.CFG'!"},
        ConfigErrorCase{"Line5Text", kGapHead + "fast\r\n", {"door.cfg"}, "\xFE Error in configuration file 'door.cfg'!"},
        ConfigErrorCase{"Line5FortyDigits", kGapHead + std::string(40, '7') + "\r\n", {"door.cfg"},
                        "\xFE Error in configuration file 'door.cfg'!"},
        ConfigErrorCase{"Line5HundredThousandDigits", kGapHead + std::string(100'000, '9') + "\r\n", {"door.cfg"},
                        "\xFE Error in configuration file 'door.cfg'!"},
        ConfigErrorCase{"Line5EmptyNumberTakenFromLine6", kGapHead + "\r\nC:\\WALL\\POSTS\r\n", {"door.cfg"},
                        "\xFE Error in configuration file 'door.cfg'!"},
        ConfigErrorCase{"LocalLogonStillNeedsCleanLines", kGapHead + "fast\r\n", {"DOOR.cfg", "/L"},
                        "\xFE Error in configuration file 'DOOR.cfg'!"},
        ConfigErrorCase{"InvalidType", "Maximus\r\nBBS\r\n", {"door.cfg"},
                        "\xFE Error in configuration--invalid BBS type 'MAXIMUS'!"},
        ConfigErrorCase{"InvalidTypeOnlyLettersUpperCased", "wildcat!\xE4\r\n", {"door.cfg"},
                        "\xFE Error in configuration--invalid BBS type 'WILDCAT!\xE4'!"},
        ConfigErrorCase{"EmptyFile", "", {"door.cfg"}, "\xFE Error in configuration--invalid BBS type ''!"},
        ConfigErrorCase{"HundredThousandCharacterType", std::string(100'000, 'x') + "\r\n", {"door.cfg"},
                        "\xFE Error in configuration--invalid BBS type '" + std::string(255, 'X') + "'!"},
        ConfigErrorCase{"Irq16", kGapHead + "0\r\n", {"door.cfg", "16"}, "\xFE ERROR: Invalid Nonstandard IRQ!", true},
        ConfigErrorCase{"IrqMinus1", kGapHead + "0\r\n", {"door.cfg", "-1"}, "\xFE ERROR: Invalid Nonstandard IRQ!", true},
        ConfigErrorCase{"IrqHex10", kGapHead + "0\r\n", {"door.cfg", "$10"}, "\xFE ERROR: Invalid Nonstandard IRQ!", true},
        ConfigErrorCase{"MissingDropFileBeforeIrq", "GAP\r\nnowhere\r\n", {"door.cfg", "16"},
                        "\xFE ERROR: NOWHERE\\DOOR.SYS not found!"}),
    [](const ::testing::TestParamInfo<ConfigErrorCase>& param) { return param.param.name; });

// The shutdown clears rows 24-25, so a message that stands there when the program ends goes.
TEST_F(StartupTest, AMessageOnTheStatusRowsIsWipedByTheShutdown) {
  Start({});
  // With no command line the start-up fails at once and writes at the cursor, so placing it on row
  // 24 first puts the message where the shutdown wipes.
  pc->console.GotoXY(1, 24);
  EXPECT_EQ(RunToEnd([&] { door::DoorStartup(*door); }), 0);
  // Twenty-five blank rows are joined by 24 line ends, so any text left on the screen would break
  // the match.
  EXPECT_EQ(ScreenText(1, 25), std::string(24, '\n'));
}

// Bytes of every value, control bytes, Ctrl-Z and line ends among them: the program ends
// with one of its messages and code 0, never a crash or a hang.
TEST_F(StartupTest, BinaryJunkEndsWithAConfigurationMessage) {
  std::string junk;
  // As 7 is odd, b * 7 runs through all 256 byte values in each round, and adding the round shifts
  // where they fall. The 40 rounds give 10,240 bytes, the first of them F9 (255 * 7 = 1785, low
  // byte 249).
  for (int round = 0; round < 40; ++round)
    for (int b = 255; b >= 0; --b) junk.push_back(static_cast<char>((b * 7 + round) & 0xFF));
  folder.Write("door.cfg", junk);
  Start({"door.cfg"});
  EXPECT_EQ(RunToEnd([&] { door::DoorStartup(*door); }), 0);
  // The text searched for is the common start of the bad-file and the invalid-type messages, so
  // the test does not depend on which line the junk breaks first.
  EXPECT_NE(ScreenText(1, 23).find("\xFE Error in configuration"), std::string::npos) << ScreenText(1, 23);
}

// --- reading the configuration

TEST_F(StartupTest, LocalLogonAsksAgainWhileTheNameIsEmpty) {
  // The folder holds no drop file: a local logon takes the name from the keyboard and does not
  // look for one.
  WriteConfig({"GAP", "C:\\BBS", "Test BBS", "", "0"});
  Start({"door.cfg", "/L"});
  // A bare Enter is an empty name. It must bring the prompt again on a new row, which is why the
  // expected screen shows the prompt twice.
  host.Type("\r");
  host.Type("Jo\r");
  ASSERT_FALSE(Halts([&] { door::ReadDoorConfig(*door); }));
  EXPECT_EQ(door->session.UserName.str(), "Jo");
  EXPECT_EQ(ScreenText(1, 3),
            "\xFE Local Logon\n"
            "\xFE Please enter your name:\n"
            "\xFE Please enter your name: Jo");
}

// "/l" works in lower case, and the BBS type is then never looked at; nothing but the name
// changes, and the drop-file directory stays as line 2 gave it.
TEST_F(StartupTest, LowerCaseLocalSwitchSkipsTheBbsType) {
  // NONSENSE would end the program as an invalid BBS type if it were checked, so getting past
  // ReadDoorConfig shows that the switch is honoured first.
  WriteConfig({"NONSENSE", "C:\\BBS", "Test BBS", "", "38400"});
  Start({"door.cfg", "/l"});
  host.Type("Sysop\r");
  ASSERT_FALSE(Halts([&] { door::ReadDoorConfig(*door); }));
  EXPECT_EQ(door->session.UserName.str(), "Sysop");
  EXPECT_EQ(door->config.DropFileDir.str(), "C:\\BBS");
  EXPECT_EQ(door->config.BbsName.str(), "Test BBS");
  EXPECT_EQ(door->config.LockedBaud, 38400);
  EXPECT_EQ(door->session.BaudRate, 0);
  EXPECT_EQ(door->session.TimeAllowed, 60);
  // no locked-speed line for a local logon
  EXPECT_EQ(ScreenText(3, 3), "");
}

TEST_F(StartupTest, OneLineConfigurationReadsTheRestAsEmptyAndZero) {
  folder.Write("door.cfg", "gap\r\n");
  Start({"door.cfg"});
  // DOOR.SYS is looked for in the root of the current drive
  EXPECT_TRUE(Halts([&] { door::ReadDoorConfig(*door); }));
  // The fields below are still filled in although the program ended, because the configuration is
  // read before the drop file is looked for.
  EXPECT_EQ(halt_code, 0);
  EXPECT_EQ(door->config.DropFileDir.str(), "\\");
  EXPECT_EQ(door->config.BbsName.str(), "");
  EXPECT_EQ(door->config.LockedBaud, 0);
  EXPECT_EQ(ConsoleText(), "\xFE ERROR: \\DOOR.SYS not found!");
}

struct DirectoryCase {
  std::string name;
  std::string line2;
  std::string expected;
};

class DropDirectoryTest : public StartupTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(DropDirectoryTest, EndsInOneBackslash) {
  WriteConfig({"GAP", GetParam().line2, "Test BBS", "", "0"});
  folder.Write("BBS/DOOR.SYS", LocalDoorSys());
  Start({"door.cfg"});
  Halts([&] { door::ReadDoorConfig(*door); });
  EXPECT_EQ(door->config.DropFileDir.str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Line2, DropDirectoryTest,
                         ::testing::Values(DirectoryCase{"WithoutBackslash", "BBS", "BBS\\"},
                                           DirectoryCase{"WithBackslash", "BBS\\", "BBS\\"},
                                           DirectoryCase{"Empty", "", "\\"}),
                         [](const ::testing::TestParamInfo<DirectoryCase>& param) { return param.param.name; });

struct BbsTypeCase {
  std::string name;
  std::string keyword;
  std::string drop_file;
};

class BbsTypeTest : public StartupTest, public ::testing::WithParamInterface<BbsTypeCase> {};

// Each keyword runs the reader of its own drop file: in an empty folder that reader reports
// its file missing.
TEST_P(BbsTypeTest, RunsTheReaderOfItsDropFile) {
  WriteConfig({GetParam().keyword, "EMPTY", "Test BBS", "", "0"});
  // Writing a file brings the folder EMPTY into being, so that the drop file is the one thing
  // missing.
  folder.Write("EMPTY/readme.txt", "");
  Start({"door.cfg"});
  EXPECT_TRUE(Halts([&] { door::ReadDoorConfig(*door); }));
  EXPECT_EQ(ConsoleText(), "\xFE ERROR: EMPTY\\" + GetParam().drop_file + " not found!");
}

// The message names the file each reader tried to open, which is how a keyword wired to the wrong
// reader shows up. The lower-case "wwiv" must reach the same reader as "WWIV".
INSTANTIATE_TEST_SUITE_P(Keywords, BbsTypeTest,
                         ::testing::Values(BbsTypeCase{"Gap", "GAP", "DOOR.SYS"}, BbsTypeCase{"Pcb", "PCB", "PCBOARD.SYS"},
                                           BbsTypeCase{"Sf", "SF", "SFDOORS.DAT"}, BbsTypeCase{"Rbbs", "RBBS", "DORINFO1.DEF"},
                                           BbsTypeCase{"Wc", "WC", "CALLINFO.BBS"}, BbsTypeCase{"Tribbs", "TRIBBS", "TRIBBS.SYS"},
                                           BbsTypeCase{"Wwiv", "WWIV", "CHAIN.TXT"}, BbsTypeCase{"Door32", "DOOR32", "DOOR32.SYS"},
                                           BbsTypeCase{"LowerCaseKeyword", "wwiv", "CHAIN.TXT"}),
                         [](const ::testing::TestParamInfo<BbsTypeCase>& param) { return param.param.name; });

TEST_F(StartupTest, LockedSpeedIsAnnouncedAfterTheDropFile) {
  WriteGapConfig("38400");
  Start({"door.cfg"});
  ASSERT_FALSE(Halts([&] { door::ReadDoorConfig(*door); }));
  // The name comes from DOOR.SYS, which shows that the drop file was read and not the local prompt
  // used.
  EXPECT_EQ(door->session.UserName.str(), "Jane Caller");
  EXPECT_EQ(door->config.LockedBaud, 38400);
  EXPECT_EQ(ScreenText(1, 1), "\xFE Serial port locked at: 38400");
}

struct IrqCase {
  std::string name;
  std::string word2;
  std::int16_t expected;
};

class IrqWordTest : public StartupTest, public ::testing::WithParamInterface<IrqCase> {};

// A word that is no integer is not an error: the start-up goes on and the override stays 0. The
// word must be a number as a whole, so "3X" gives 0 and not 3.
TEST_P(IrqWordTest, SetsTheOverrideOnlyForAnInteger) {
  WriteGapConfig();
  Start({"door.cfg", GetParam().word2});
  host.Type("Sysop\r");  // the name, should the word ask for a local logon
  ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); }));
  EXPECT_EQ(door->config.IrqOverride, GetParam().expected);
}

// 15, also written "$F", is the highest number taken here; the error cases above refuse 16 and -1.
// An expected 0 cannot tell a typed "0" from a word that was passed over, as both leave the same
// value.
INSTANTIATE_TEST_SUITE_P(Word2, IrqWordTest,
                         ::testing::Values(IrqCase{"Five", "5", 5}, IrqCase{"Fifteen", "15", 15}, IrqCase{"Zero", "0", 0},
                                           IrqCase{"Hexadecimal", "$F", 15}, IrqCase{"Ibbs", "IBBS", 0},
                                           IrqCase{"DigitAndLetter", "3X", 0}, IrqCase{"LocalSwitch", "/L", 0}),
                         [](const ::testing::TestParamInfo<IrqCase>& param) { return param.param.name; });

// --- the local screen after start-up

TEST_F(StartupTest, LocalStartLeavesACleanWindowAndTheStatusLine) {
  WriteConfig({"GAP", "C:\\BBS", "Test BBS", "", "0"});
  Start({"door.cfg", "/L"});
  // The delay is in milliseconds: 5000 puts the typing five seconds into the session, which lets
  // the start time below tell whether it was taken before or after the prompt.
  host.Type("Sysop Sam\r", 5000);
  ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); }));

  // The logon prompts were written on these rows, so blank cells in the normal colour show that
  // the start-up cleared them afterwards.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << "row " << row;
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttributeAt(column, row), 0x07) << "row " << row;
  }
  EXPECT_EQ(ScreenRow(24), Row({{2, "Sysop Sam "}, {66, "Time On  :   0"}}));
  EXPECT_EQ(ScreenRow(25), Row({{2, "Security Level: 0"}, {33, "[HOME] For Help"}, {52, "(LOCAL)"}, {66, "Time Left : 60"}}));
  // The colour is checked on all 80 columns because the bar must also cover the blanks between the
  // fields, which the text comparison above cannot see.
  for (int row = 24; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttributeAt(column, row), 0x70) << "row " << row;

  const pc::Console& console = pc->console;
  EXPECT_EQ(console.WindowTop(), 1);
  // The window ends at row 23, which keeps the door's output and its scrolling off the status line
  // on rows 24 and 25.
  EXPECT_EQ(console.WindowBottom(), 23);
  EXPECT_EQ(console.WindowLeft(), 1);
  EXPECT_EQ(console.WindowRight(), 80);
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 1);
  EXPECT_EQ(console.TextAttr(), 0x07);
  EXPECT_FALSE(console.CheckSnow());

  const door::DoorSession& s = door->session;
  EXPECT_EQ(s.UserName.str(), "Sysop Sam");
  EXPECT_EQ(s.SecurityLevel, 0);
  EXPECT_EQ(s.TimeAllowed, 60);
  EXPECT_TRUE(s.Graphics);
  EXPECT_EQ(s.BaudRate, 0);
  EXPECT_EQ(s.Multitasker, machine::MultitaskerKind::kNone);
  EXPECT_EQ(s.VideoSegment, 0xB800);
  // the start time is taken after the name was typed, five seconds in
  EXPECT_EQ(s.StartTime.Hour, 10);
  EXPECT_EQ(s.StartTime.Minute, 0);
  EXPECT_EQ(s.StartTime.Second, 5);
}

TEST_F(StartupTest, MonochromeConsoleAndMultitaskerAreNoted) {
  WriteConfig({"GAP", "C:\\BBS", "Test BBS", "", "0"});
  settings.video_mode = pc::kVideoModeMono;
  settings.multitasker.desqview = true;
  Start({"door.cfg", "/L"});
  host.Type("Sysop\r");
  ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); }));
  // Monochrome text memory lies at segment B000 and colour text at B800, so the segment has to
  // follow the console's video mode.
  EXPECT_EQ(door->session.VideoSegment, 0xB000);
  EXPECT_EQ(door->session.Multitasker, machine::MultitaskerKind::kDesqview);
  EXPECT_EQ(pc->interrupt_trace.Recent().front().vector, 0x21);  // detection came first
}

// --- the shutdown on every way out

struct WayOutCase {
  std::string name;
  std::function<void(host::FakeHost&)> arrange;  // before the body runs
  std::function<void(door::Door&)> body;
  // The code RunToEnd must return: 0 for the planned ends, the error's own number for a run-time
  // error, and 143 for the signal.
  int exit_code;
};

class WayOutTest : public StartupTest, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(WayOutTest, RunsTheShutdownExactlyOnce) {
  WriteConfig({"GAP", "C:\\BBS", "Test BBS", "", "0"});
  Start({"door.cfg", "/L"});
  host.Type("Sysop\r");
  // Keys and signals are queued after the name, so the name prompt gets its answer before the body
  // waits for input.
  GetParam().arrange(host);
  const int code = RunToEnd([&] {
    door::DoorStartup(*door);
    GetParam().body(*door);
  });
  EXPECT_EQ(code, GetParam().exit_code);
  ExpectStatusRowsWiped();
  // The cursor is left at the start of the wiped rows, so whatever is written next begins on a
  // blank line in the normal colour.
  EXPECT_EQ(pc->console.ScreenRow(), 24);
  EXPECT_EQ(pc->console.ScreenColumn(), 1);
  EXPECT_EQ(pc->console.TextAttr(), 0x07);
  // it took itself out of the chain: running the chain again does not wipe the rows again
  pc->video.Put(1, 24, 'Z', 0x07);
  // The Z stands on a status row as a marker: a shutdown still in the chain would overwrite it
  // with a blank.
  pc->runtime.RunExitProcedures();
  EXPECT_EQ(pc->video.Character(1, 24), 'Z');
}

// Each case leaves from a different place: the body returning, a door error, a key wait with no
// time left, the sysop's key, a run-time error, and a signal during a key wait. Signal 15 gives
// 128 + 15 = 143, the usual shell convention for a program ended by a signal.
INSTANTIATE_TEST_SUITE_P(
    Ends, WayOutTest,
    ::testing::Values(
        WayOutCase{"NormalEnd", [](host::FakeHost&) {}, [](door::Door&) {}, 0},
        WayOutCase{"DoorError", [](host::FakeHost&) {},
                   [](door::Door& d) { door::DoorError(d, "\xFE ERROR: test"); }, 0},
        WayOutCase{"Watchdog", [](host::FakeHost&) {},
                   [](door::Door& d) {
                     // With no minutes allowed, the key wait itself must end the session; no key
                     // is queued that could end it instead.
                     d.session.TimeAllowed = 0;
                     door::DoorGetKey(d);
                   },
                   0},
        WayOutCase{"SysopF9", [](host::FakeHost& h) { h.TypeExtended(0x43, 2000); },
                   [](door::Door& d) { door::DoorGetKey(d); }, 0},
        WayOutCase{"RunTimeError", [](host::FakeHost&) {},
                   [](door::Door& d) { d.pc.runtime.RunError(pc::runtime_error::kInvalidNumericFormat, "test"); },
                   pc::runtime_error::kInvalidNumericFormat},
        WayOutCase{"Sigterm", [](host::FakeHost& h) { h.SignalAt(3 * kUsPerSecond, 15); },
                   [](door::Door& d) { door::DoorGetKey(d); }, 143}),
    [](const ::testing::TestParamInfo<WayOutCase>& param) { return param.param.name; });

}  // namespace

namespace {

struct NoTerminalCase {
  const char* name;
  std::vector<std::string> arguments;
  bool remote_drop_file;  // a caller on a line: the session goes on without a sysop
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the struct. It
// prints the case name instead of raw bytes.
void PrintTo(const NoTerminalCase& c, std::ostream* out) { *out << c.name; }

class NoTerminalTest : public StartupTest, public ::testing::WithParamInterface<NoTerminalCase> {};

// A local session with nobody at the local keyboard (standard input /dev/null or a pipe)
// ends at once with exit code 66 and one plain line for standard error, through the
// shutdown; it never waits at the name prompt. A remote caller needs no sysop.
TEST_P(NoTerminalTest, ALocalSessionEndsAtOnce) {
  const NoTerminalCase& c = GetParam();
  WriteGapConfig();
  if (c.remote_drop_file) {
    // This replaces the local drop file WriteGapConfig has just written. COM1: in place of COM0:
    // is what makes the caller remote.
    folder.Write("BBS/DOOR.SYS", DosLines({"COM1:", "2400", "8", "1", "2400", "Y", "Y", "Y", "Y", "Jane Caller"}));
    host.AttachLine(true);
  }
  host.SetHasTerminal(false);
  host.Type("Sysop\r");  // keys that nobody could type: never read
  Start(c.arguments);
  const int code = RunToEnd([&] {
    door::DoorStartup(*door);
    // The pause lets the session run on after the start-up, so the remote case also shows that the
    // missing terminal does not end it a moment later.
    door->pc.Delay(1000);
  });
  if (c.remote_drop_file) {
    EXPECT_EQ(code, 0) << pc->runtime.ErrorLine();
    EXPECT_EQ(pc->runtime.ErrorLine(), "");
    // The checks below describe the early end of a local session and do not hold for a remote one.
    return;
  }
  EXPECT_EQ(code, door::kNoTerminalExitCode);
  // The number is checked as a literal too, so changing the constant cannot quietly change the
  // exit code that callers of the program see.
  EXPECT_EQ(code, 66);
  EXPECT_EQ(pc->runtime.ErrorLine(), "wallnote: " + std::string(door::kNoTerminalLine));
  // The code is above 0 but must not be reported as a run-time error; the plain line is the whole
  // explanation.
  EXPECT_FALSE(pc->runtime.EndedByRunTimeError());
  EXPECT_LT(host.ElapsedUs(), kUsPerSecond) << "it ended at once";
  EXPECT_EQ(ConsoleText().find("Please enter your name"), std::string::npos);
  ExpectStatusRowsWiped();
}

// LocalLogon would stop at the name prompt, while LocalDropFile has its name from DOOR.SYS and
// never reaches the prompt. Both must end, so the terminal check cannot belong to the prompt
// alone.
INSTANTIATE_TEST_SUITE_P(Sessions, NoTerminalTest,
                         ::testing::Values(NoTerminalCase{"LocalLogon", {"door.cfg", "/L"}, false},
                                           NoTerminalCase{"LocalDropFile", {"door.cfg"}, false},
                                           NoTerminalCase{"RemoteCaller", {"door.cfg"}, true}),
                         [](const ::testing::TestParamInfo<NoTerminalCase>& param) { return std::string(param.param.name); });

}  // namespace
