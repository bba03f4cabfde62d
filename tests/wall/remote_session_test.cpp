// Whole sessions of a remote caller over a scripted line, as the caller receives them byte
// for byte: the title, the wall, the question, the post dialog, the watchdogs' messages and
// the shutdown's colour reset; and input the door must survive.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "door/ansi_interpreter.h"
#include "door/door_run.h"
#include "door/drop_test_support.h"
#include "harness/screen_rows.h"
#include "harness/session.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr int kLastSessionRow = 23;

const std::string kPostFile = "wnote.dat";
const std::string kCrLf = "\r\n";
const std::string kClearScreen = "\x1b[2J";
// The door's first clear comes after its colour, so that a terminal with other colours of its
// own is cleared to light grey on black.
const std::string kFirstClear = "\x1b[0;37;40m" + kClearScreen;

// The colours the caller is sent, as the door's settings and prompts use them.
const std::string kGrey = "\x1b[0;37;40m";
const std::string kMagenta = "\x1b[0;35;40m";
const std::string kLightBlue = "\x1b[0;1;34;40m";   // the frame
const std::string kLightGreen = "\x1b[0;1;32;40m";
const std::string kLightCyan = "\x1b[0;1;36;40m";   // "From:"
const std::string kLightRed = "\x1b[0;1;31;40m";
const std::string kLightMagenta = "\x1b[0;1;35;40m";
const std::string kYellow = "\x1b[0;1;33;40m";      // the author, and the watchdogs
const std::string kWhite = "\x1b[0;1;37;40m";       // the message lines

std::string Rule(std::size_t bytes) { return std::string(bytes, '\xCD'); }

// A line as DoorWriteLine sends it: the text, the line end in grey, then the colour again.
std::string Line(const std::string& text, const std::string& colour) { return text + kGrey + kCrLf + colour; }

// A post's header row: the frame, "From:", the author, and the frame to column 79.
std::string Header(const std::string& author) {
  return kLightBlue + Rule(6) + " " + kLightCyan + "From: " + kYellow + author + " " + kLightBlue +
         Rule(64 - author.size()) + Line(Rule(1), kLightBlue);
}

std::string Post(const std::string& author, const std::string& first, const std::string& second) {
  return Header(author) + kWhite + Line(first, kWhite) + Line(second, kWhite) + kLightBlue + Line(Rule(79), kLightBlue);
}

std::string Pause() { return kLightRed + Line("                                 - Any Key -", kLightRed); }

std::string Question() { return kMagenta + Line("", kMagenta) + " Enter a message? y/" + kLightRed + "N "; }

std::string WatchdogMessage(const std::string& text) {
  return "\x1b[23;1H" + kYellow + Line("", kYellow) + Line(text, kYellow);
}

// Renders bytes as a caller's ANSI terminal of 23 rows shows them.
std::vector<std::string> CallersScreen(const std::string& bytes) {
  host::FakeHost terminal_host;
  door::DoorRun terminal(terminal_host, pc::PcSettings{});
  terminal.pc.console.Window(1, 1, 80, kLastSessionRow);
  for (const char c : bytes) door::AnsiPutChar(terminal.door.ansi, terminal.pc.console, static_cast<std::uint8_t>(c));
  std::vector<std::string> rows;
  for (int row = 1; row <= kLastSessionRow; ++row)
    rows.push_back(testing_support::ScreenRowOf(terminal.pc.video.bytes.data(), row));
  return rows;
}

class RemoteWallSession : public testing_support::SessionTest {
 protected:
  RemoteWallSession() { host.AttachLine(true); }

  // Runs the door for the DOOR.SYS caller JOHN DOE on COM2 at 38400; the wall holds one post.
  int RunRemote(const std::vector<LineChange>& door_sys_changes = {}) {
    folder.Write("wall.cfg", DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11",
                                       "14", "15", "20", "N"}));
    folder.Write("DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), door_sys_changes), LineEnds::kCrLf));
    if (!folder.Exists(kPostFile)) folder.Write(kPostFile, DosLines({"Ann", "hello", "there"}));
    return Run({"wall.cfg"});
  }
  // The caller types at a time after the start.
  void CallerTypes(std::int64_t at_us, const std::string& bytes) { host.line().ArriveAt(at_us, bytes); }
  // What the caller received after the title's pause (the first wait).
  std::string AfterTitle() const {
    const std::string sent = const_cast<host::FakeHost&>(host).line().SentText();
    const std::string title_end = Pause();
    const std::size_t at = sent.find(title_end);
    return at == std::string::npos ? "(no title pause)" : sent.substr(at + title_end.size());
  }
};

// The title reaches the caller exactly as the sysop sees it, after a clear screen, and ends
// with the pause.
TEST_F(RemoteWallSession, TheTitleReachesTheCallerAsTheSysopSeesIt) {
  std::vector<std::string> local_rows;
  std::size_t sent_when_shown = 0;
  host.on_present = [&](const host::FakeHost& h) {
    const std::string pause_row = testing_support::ScreenRowOf(h.LastScreen().data(), 20);
    if (!local_rows.empty() || pause_row.find("- Any Key -") == std::string::npos) return;
    for (int row = 1; row <= kLastSessionRow; ++row) local_rows.push_back(testing_support::ScreenRowOf(h.LastScreen().data(), row));
    sent_when_shown = const_cast<host::FakeHost&>(h).line().SentText().size();
  };
  CallerTypes(2 * kUsPerSecond, " n");
  ASSERT_EQ(RunRemote(), 0) << error_line;
  host.on_present = nullptr;
  ASSERT_FALSE(local_rows.empty()) << "the title's pause was never shown";
  const std::string title = host.line().SentText().substr(0, sent_when_shown);
  EXPECT_EQ(title.substr(0, kFirstClear.size()), kFirstClear);
  EXPECT_EQ(title.substr(title.size() - Pause().size()), Pause());
  EXPECT_EQ(CallersScreen(title), local_rows);
}

// The wall, the question, the dialog with what the caller typed echoed, the saved post and
// the shutdown's colour reset, byte for byte.
// What follows the title when JOHN DOE answers yes and posts "Hello" and "World".
std::string WallAndDialogOfHelloWorld() {
  return Post("Ann", "hello", "there") + Question() + kLightGreen + Line("YES", kLightGreen) + Line("", kLightGreen) +
         kClearScreen + kMagenta + Line(" You have 2 lines, press ENTER after each line.", kMagenta) +
         Header("JOHN DOE") + kWhite + "Hello" + Line("", kWhite) + "World" + Line("", kWhite) + kLightBlue +
         Line(Rule(79), kLightBlue) + kLightMagenta + " Do you wish to save this Wallnote? (" + kLightRed + "Y" +
         kLightMagenta + "/n) " + kLightGreen + Line("YES", kLightGreen) + kGrey;
}

TEST_F(RemoteWallSession, TheWallAndTheDialogByteForByte) {
  CallerTypes(2 * kUsPerSecond, " y");
  CallerTypes(3 * kUsPerSecond, "Hello\r");
  CallerTypes(4 * kUsPerSecond, "World\r\r");
  ASSERT_EQ(RunRemote(), 0) << error_line;
  EXPECT_EQ(AfterTitle(), WallAndDialogOfHelloWorld());
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Ann", "hello", "there", "JOHN DOE", "Hello", "World"}));
  EXPECT_FALSE(host.line().Rts()) << "the port was closed";
  EXPECT_TRUE(host.line().Dtr());
}

// A name in the drop file that holds an OSC title, a clear screen and BEL reaches the
// dialog's frame, the wall and the log as plain text: nothing of it acts on the terminal.
TEST_F(RemoteWallSession, EscapeSequencesInTheCallersNameReachNoTerminal) {
  settings.environment["WALLNOTE_LOG"] = (folder.path() / "wallnote.log").string();
  CallerTypes(2 * kUsPerSecond, " y");
  CallerTypes(3 * kUsPerSecond, "Hello\r");
  CallerTypes(4 * kUsPerSecond, "World\r\r");
  ASSERT_EQ(RunRemote({{10, "\x1b]0;owned\x07JOHN\x1b[2J D\x07OE\x7f"}}), 0) << error_line;
  EXPECT_EQ(AfterTitle(), WallAndDialogOfHelloWorld());
  EXPECT_EQ(host.line().SentText().find("owned"), std::string::npos);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Ann", "hello", "there", "JOHN DOE", "Hello", "World"}));
  const std::string log = folder.Read("wallnote.log");
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.find("owned"), std::string::npos) << log;
}

TEST_F(RemoteWallSession, ANoIsAnsweredAndTheSessionEnds) {
  CallerTypes(2 * kUsPerSecond, " x");
  ASSERT_EQ(RunRemote(), 0) << error_line;
  EXPECT_EQ(AfterTitle(), Post("Ann", "hello", "there") + Question() + kLightRed + Line("NO", kLightRed) + kGrey);
}

struct WatchdogCase {
  const char* name;
  std::vector<LineChange> door_sys_changes;
  std::function<void(host::FakeHost&)> caller;
  std::string after_title;      // what follows the title's pause
  std::int64_t message_at_us;   // when the message goes out, within a tick
};
void PrintTo(const WatchdogCase& c, std::ostream* out) { *out << c.name; }

class RemoteWatchdog : public RemoteWallSession, public ::testing::WithParamInterface<WatchdogCase> {};

TEST_P(RemoteWatchdog, EndsTheSessionWithItsMessageToTheCaller) {
  const WatchdogCase& c = GetParam();
  c.caller(host);
  ASSERT_EQ(RunRemote(c.door_sys_changes), 0) << error_line;
  EXPECT_EQ(AfterTitle(), c.after_title);
  const std::vector<host::ScriptedLine::SentByte>& sent = host.line().Sent();
  const std::string text = host.line().SentText();
  const std::size_t message = text.rfind("\x1b[23;1H");
  ASSERT_NE(message, std::string::npos);
  EXPECT_GE(sent[message].at_us, c.message_at_us);
  EXPECT_LT(sent[message].at_us, c.message_at_us + 60 * kUsPerMs);
}

INSTANTIATE_TEST_SUITE_P(
    Watchdogs, RemoteWatchdog,
    ::testing::Values(
        // three idle periods of more than a minute at the question
        WatchdogCase{"Inactivity", {}, [](host::FakeHost& h) { h.line().ArriveAt(2 * kUsPerSecond, " "); },
                     Post("Ann", "hello", "there") + Question() + WatchdogMessage("Keyboard input time has expired!") +
                         kGrey,
                     2 * kUsPerSecond + 183 * kUsPerSecond},
        // a caller with one minute, idle at the title's pause: nothing after the pause but the message
        WatchdogCase{"TimeUsedUp", {{19, "1"}}, [](host::FakeHost&) {},
                     WatchdogMessage("Sorry, your time has expired!") + kGrey, 60 * kUsPerSecond},
        // a caller who hangs up while the wall is being sent is found at the question's wait
        WatchdogCase{"CarrierLost", {},
                     [](host::FakeHost& h) {
                       h.line().ArriveAt(2 * kUsPerSecond, " ");
                       h.line().CarrierAt(2 * kUsPerSecond + kUsPerMs, false);
                     },
                     Post("Ann", "hello", "there") + Question() +
                         WatchdogMessage("Loss of Carrier Detected!  Returning to BBS!") + kGrey,
                     2 * kUsPerSecond}),
    [](const ::testing::TestParamInfo<WatchdogCase>& param) { return std::string(param.param.name); });

// A caller who pressed Ctrl-S during the wall and never lets go: SIGTERM still ends the door
// through its end path, the port closed.
TEST_F(RemoteWallSession, SigtermEndsASessionHeldByXoff) {
  CallerTypes(2 * kUsPerSecond, " \x13");
  host.SignalAt(20 * kUsPerSecond, SIGTERM);
  EXPECT_EQ(RunRemote(), 128 + SIGTERM);
  EXPECT_FALSE(host.line().Rts());
  EXPECT_LT(host.ElapsedUs(), 21 * kUsPerSecond);
}

// NUL and 8-bit bytes typed into the post: the control bytes are left out, the block
// characters kept, and nothing but the typed text is echoed.
TEST_F(RemoteWallSession, NulAnd8BitBytesInThePost) {
  CallerTypes(2 * kUsPerSecond, " y");
  CallerTypes(3 * kUsPerSecond, std::string("H\0i\xDB\xFF\r\x80\x01!\r\r", 11));
  ASSERT_EQ(RunRemote(), 0) << error_line;
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Ann", "hello", "there", "JOHN DOE", "Hi\xDB\xFF", "\x80!"}));
  const std::string after = AfterTitle();
  EXPECT_NE(after.find(kWhite + "Hi\xDB\xFF" + Line("", kWhite) + "\x80!" + Line("", kWhite)), std::string::npos);
}

// A flood of every byte value from the first moment, far more than the ring holds: the door
// takes its keys from it in order and ends cleanly, with the post file whole.
TEST_F(RemoteWallSession, AFloodOfInputEndsCleanly) {
  std::string flood;
  for (std::size_t n = 0; flood.size() < 100'000; ++n) flood.push_back(static_cast<char>((n * 73 + 29) % 256));
  CallerTypes(0, " n" + flood);
  ASSERT_EQ(RunRemote(), 0) << error_line;
  EXPECT_EQ(AfterTitle(), Post("Ann", "hello", "there") + Question() + kLightRed + Line("NO", kLightRed) + kGrey);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Ann", "hello", "there"}));
}

}  // namespace

namespace {

// DOOR32.SYS as WWIV 5, Synchronet, Envy and Icy Board write it on Linux for a caller they
// give the door on its standard input and output: comm type 0 with the caller's speed, the
// package on line 4, the real name on line 6 and the handle on line 7 (WWIV: line 9 in
// seconds).
struct StdioPackage {
  const char* name;
  std::vector<std::string> lines;
  const char* time_left;  // as the caller's minutes come out
};
void PrintTo(const StdioPackage& c, std::ostream* out) { *out << c.name; }

const StdioPackage kStdioPackages[] = {
    {"Wwiv5", {"0", "0", "38400", "WWIV 5.7.2", "1", "Jonathan Doe", "JOHNNY", "50", "3480", "1", "1"}, "58"},
    {"Synchronet", {"0", "0", "115200", "Synchronet 3.20", "7", "Jonathan Doe", "JOHNNY", "50", "58", "1", "2"}, "58"},
    {"Envy", {"0", "-1", "57600", "Envy 1.0", "3", "Jonathan Doe", "JOHNNY", "50", "58", "1", "1"}, "58"},
    {"IcyBoard", {"0", "0", "115200", "Icy Board 0.1.6", "1", "Jonathan Doe", "JOHNNY", "50", "58", "1", "1"}, "58"},
};

class Door32StdioCaller : public RemoteWallSession, public ::testing::WithParamInterface<StdioPackage> {
 protected:
  int RunDoor32() {
    folder.Write("wall.cfg", DosLines({"DOOR32", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11",
                                       "14", "15", "20", "N"}));
    folder.Write("door32.sys", JoinLines(GetParam().lines, LineEnds::kLf));
    folder.Write(kPostFile, DosLines({"Ann", "hello", "there"}));
    return Run({"wall.cfg"});
  }
};

// The caller gets the title and the wall on the line; the caller's ESC d is a caller's
// bytes, never the sysop's Alt+D, even with the shell turned on; no status line reaches
// the caller.
TEST_P(Door32StdioCaller, IsACallerWhoNeverHoldsTheSysopsKeys) {
  settings.environment["WALLNOTE_SHELL"] = "on";
  std::string status_row1, status_row2;
  host.on_present = [&](const host::FakeHost& h) {
    const std::string row = testing_support::ScreenRowOf(h.LastScreen().data(), 24);
    if (row.find_first_not_of(' ') == std::string::npos) return;
    status_row1 = row;
    status_row2 = testing_support::ScreenRowOf(h.LastScreen().data(), 25);
  };
  CallerTypes(2 * kUsPerSecond, "\x1b" "d");
  CallerTypes(3 * kUsPerSecond, "touch MARKER\r");
  ASSERT_EQ(RunDoor32(), 0) << error_line;
  EXPECT_EQ(host.OpenedPorts(), std::vector<int>{1});
  ASSERT_EQ(host.LineHints().size(), 1u);
  EXPECT_EQ(host.LineHints()[0].second.kind, host::LineHintKind::kStdio);
  EXPECT_TRUE(host.ProgramsRun().empty()) << "a program ran for the caller";
  const std::string sent = host.line().SentText();
  EXPECT_EQ(sent.substr(0, kFirstClear.size()), kFirstClear);
  EXPECT_NE(sent.find(Pause()), std::string::npos) << "no title";
  EXPECT_NE(sent.find(Post("Ann", "hello", "there")), std::string::npos) << "no wall";
  for (const char* status : {"Security Level", "[HOME] For Help", "Time Left", "JOHNNY"}) {
    EXPECT_EQ(sent.find(status), std::string::npos) << "the status line's \"" << status << "\" reached the caller";
  }
  EXPECT_EQ(status_row1.substr(0, 8), " JOHNNY ") << "the sysop's status line shows the handle";
  EXPECT_NE(status_row2.find(std::string("Time Left : ") + GetParam().time_left), std::string::npos) << status_row2;
}

// The handle, not the real name, is the post's author on the public wall.
TEST_P(Door32StdioCaller, PostsUnderTheHandle) {
  CallerTypes(2 * kUsPerSecond, " y");
  CallerTypes(3 * kUsPerSecond, "Hi\r");
  CallerTypes(4 * kUsPerSecond, "there\r\r");
  ASSERT_EQ(RunDoor32(), 0) << error_line;
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Ann", "hello", "there", "JOHNNY", "Hi", "there"}));
  EXPECT_EQ(host.line().SentText().find("Jonathan"), std::string::npos) << "the real name was shown";
}

INSTANTIATE_TEST_SUITE_P(Packages, Door32StdioCaller, ::testing::ValuesIn(kStdioPackages), CaseName());

}  // namespace
