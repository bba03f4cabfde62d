// Whole sessions with the sysop's log (WALLNOTE_LOG): the start with the caller, level, line
// and speed, the post saved with its author only, the end with its reason and exit code, a
// run-time error's line, and a log that cannot be written or that nobody reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "harness/session.h"
#include "host/pc_keys.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

// ArriveAt and SignalAt take their moment in microseconds, so 2 * kUsPerSecond is 2,000,000.
constexpr std::int64_t kUsPerSecond = 1'000'000;
// The last digit of the minute is left off: these 15 characters open every stamp from 10:00 to
// 10:09, and a log line from 10:10 on would fail the check in Events.
const std::string kStamp = "2026-12-22 10:0";  // the test runs within ten minutes

// getline drops the line feed, and a last line without one still counts. Empty text gives an empty
// list.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines without their date and time.
std::vector<std::string> Events(const std::string& text) {
  std::vector<std::string> events;
  for (const std::string& line : LinesOf(text)) {
    EXPECT_EQ(line.substr(0, kStamp.size()), kStamp) << line;
    // A stamp with seconds takes 19 characters and a blank follows, so the event starts at index
    // 20. A line shorter than 20 characters makes substr throw, which fails the test.
    events.push_back(line.substr(20));
  }
  return events;
}

// The constructor attaches a line and sets WALLNOTE_LOG before the test body runs. The door reads
// its settings in Run, so a test that wants another log must change the setting before that call.
class LoggedSession : public testing_support::SessionTest {
 protected:
  LoggedSession() {
    host.AttachLine(true);
    log_path = (folder.path() / "wallnote.log").string();
    settings.environment["WALLNOTE_LOG"] = log_path;
  }
  // The DOOR32.SYS caller JOHN DOE on node 3 over telnet, with the changes to its lines.
  int RunDoor32(const std::vector<LineChange>& changes = {}, const std::string& min_level = "0") {
    folder.Write("wall.cfg", DosLines({"DOOR32", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", min_level, "9",
                                       "11", "14", "15", "20", "N"}));
    folder.Write("door32.sys", JoinLines(WithChanges(Door32Lines(), changes), LineEnds::kLf));
    // The wall starts with one post of three lines: the author and two lines of text.
    folder.Write("wnote.dat", DosLines({"Ann", "hello", "there"}));
    return Run({"wall.cfg"});
  }
  std::string log_path;
};

TEST_F(LoggedSession, APostIsLoggedWithItsAuthorAndNotItsText) {
  // The blank has to be used up before the question, since a blank there would answer no. After
  // the two lines of text, the extra Enter takes the save question's default, which is yes.
  host.line().ArriveAt(2 * kUsPerSecond, " y");
  host.line().ArriveAt(3 * kUsPerSecond, "Secret words\r");
  host.line().ArriveAt(4 * kUsPerSecond, "more of them\r\r");
  ASSERT_EQ(RunDoor32(), 0) << error_line;
  const std::string log = folder.Read("wallnote.log");
  // The whole list is compared, so an additional event fails the test as much as a missing one.
  EXPECT_EQ(Events(log), (std::vector<std::string>{
                             "node 3 start caller=\"JOHN DOE\" level=100 line=COM1 speed=38400",
                             "node 3 post saved author=\"JOHN DOE\"",
                             "node 3 end reason=\"normal end\" exit=0",
                         }));
  EXPECT_EQ(log.find("Secret"), std::string::npos);
  EXPECT_EQ(log.find("more of them"), std::string::npos);
}

TEST_F(LoggedSession, AWatchdogsEndIsLoggedWithItsMessage) {
  ASSERT_EQ(RunDoor32({{9, "1"}}), 0) << error_line;
  EXPECT_EQ(Events(folder.Read("wallnote.log")).back(), "node 3 end reason=\"Sorry, your time has expired!\" exit=0");
}

TEST_F(LoggedSession, ADoorErrorIsTheReason) {
  // The folder "drop" does not exist, so the door stops before it knows a caller: the log has no
  // start line and gives node 0. Four backslashes in the source below are two in the log.
  folder.Write("wall.cfg", DosLines({"DOOR32", "drop", "Test BBS", "unused", "0"}));
  ASSERT_EQ(Run({"wall.cfg"}), 0);
  EXPECT_EQ(Events(folder.Read("wallnote.log")),
            (std::vector<std::string>{"node 0 end reason=\"ERROR: DROP\\\\DOOR32.SYS not found!\" exit=0"}));
}

TEST_F(LoggedSession, ARunTimeErrorIsLoggedBeforeTheEnd) {
  // The start line comes first because the caller is already known from the drop file when the
  // text "many" turns up where a number is needed.
  ASSERT_EQ(RunDoor32({}, "many"), 106);
  EXPECT_EQ(Events(folder.Read("wallnote.log")),
            (std::vector<std::string>{
                "node 3 start caller=\"JOHN DOE\" level=100 line=COM1 speed=38400",
                "node 3 run-time error 106 (text where a number is required): setting on line 9 of wall.cfg is not a "
                "number",
                "node 3 end reason=\"run-time error\" exit=106",
            }));
}

TEST_F(LoggedSession, ASignalIsTheReason) {
  host.SignalAt(5 * kUsPerSecond, SIGTERM);
  // The exit code follows the shell's convention: 128 plus the signal's number, here 128 + 15 =
  // 143.
  ASSERT_EQ(RunDoor32(), 128 + SIGTERM);
  EXPECT_EQ(Events(folder.Read("wallnote.log")).back(), "node 3 end reason=\"signal 15\" exit=143");
}

TEST_F(LoggedSession, TheSysopsF9IsTheReason) {
  host.TypeExtended(host::scan::kF9, 5000);
  ASSERT_EQ(RunDoor32(), 0) << error_line;
  EXPECT_EQ(Events(folder.Read("wallnote.log")).back(), "node 3 end reason=\"the sysop's F9\" exit=0");
}

TEST_F(LoggedSession, ALocalLogonIsLoggedAsLocal) {
  // With /L no drop file is needed: the caller's name is typed instead. The fixture has attached a
  // line, yet the log says local, with level 0 and no speed.
  folder.Write("wall.cfg", DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11", "14",
                                     "15", "20", "N"}));
  host.Type("Sysop\r");
  host.Type("  n");
  ASSERT_EQ(Run({"wall.cfg", "/L"}), 0) << error_line;
  EXPECT_EQ(Events(folder.Read("wallnote.log")),
            (std::vector<std::string>{"node 0 start caller=\"Sysop\" level=0 line=local",
                                      "node 0 end reason=\"normal end\" exit=0"}));
}

// The door runs as it would without the setting, and says once why it keeps no log.
TEST_F(LoggedSession, ALogInAMissingFolderIsSaidOnceAndTheDoorRuns) {
  // Both have to change: the setting steers the run, and the member is used again in the expected
  // message.
  log_path = (folder.path() / "missing" / "wallnote.log").string();
  settings.environment["WALLNOTE_LOG"] = log_path;
  host.line().ArriveAt(2 * kUsPerSecond, " n");
  testing::internal::CaptureStderr();
  // The code is kept and checked after the capture has ended, so that a failure's own output does
  // not land in the captured text.
  const int code = RunDoor32();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << error_line;
  // Equality with all of the captured text shows that the message came once and that nothing else
  // was written there.
  EXPECT_EQ(said, "wallnote: cannot log to " + log_path +
                      ": No such file or directory (WALLNOTE_LOG); the door runs without a log\n");
  EXPECT_NE(host.line().SentText().find("Enter a message?"), std::string::npos);
}

// A log that is a FIFO nobody reads, or one whose reader stopped with the pipe full, holds
// nothing up: the whole session runs, the post is saved, the end is the normal one.
class LoggedToAFifo : public LoggedSession, public ::testing::WithParamInterface<bool> {};

TEST_P(LoggedToAFifo, NobodyReadingItNeverHoldsTheSession) {
  const bool reader_stalled = GetParam();
  const std::string fifo = (folder.path() / "log.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = -1;
  // The reader must be opened first: a non-blocking open for writing fails with ENXIO while a FIFO
  // has no reader. O_NONBLOCK also lets the reader's open return without waiting for a writer.
  if (reader_stalled) {
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    const std::string fill(4096, 'f');
    // Blocks of 4096 bytes go in whole or not at all, so the loop ends with a full pipe. With
    // Linux's usual 64 KB, 16 writes succeed and the next returns -1.
    while (write(writer, fill.data(), fill.size()) > 0) {
    }
    // The bytes stay in the pipe because the reader is still open, so the door finds it full.
    close(writer);
  }
  settings.environment["WALLNOTE_LOG"] = fifo;
  host.line().ArriveAt(2 * kUsPerSecond, " y");
  host.line().ArriveAt(3 * kUsPerSecond, "through the log\r");
  host.line().ArriveAt(4 * kUsPerSecond, "and on\r\r");
  EXPECT_EQ(RunDoor32(), 0) << error_line;
  EXPECT_NE(folder.Read("wnote.dat").find("through the log"), std::string::npos);
  // The reader stays open until the session is over. Closed earlier, it would turn this case into
  // the one without a reader.
  if (reader >= 0) close(reader);
}

INSTANTIATE_TEST_SUITE_P(Fifos, LoggedToAFifo, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("AStalledReader") : std::string("NoReader");
                         });

}  // namespace
