// The sysop's log: its lines (date, time, node, the event), names quoted and control bytes
// shown as "?", code page 437 written as UTF-8, a missing folder said once on standard error,
// and two doors writing at once without mixing their lines.
#include "pc/event_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/temp_folder.h"
#include "host/fake_host.h"
#include "host/system/log_file.h"
#include "pc/pc.h"

namespace {

using testing_support::TempFolder;

// 2026-12-22 10:00:00 local time, plus the seconds.
std::function<std::int64_t()> Clock(std::int64_t& seconds) {
  // The lambda keeps a reference to the caller's variable, so a test moves the log's time by
  // assigning to it, and the variable has to outlive the log. The sum is in microseconds, hence
  // the factor of a million.
  return [&seconds] { return host::LocalTimeUsFromDate({2026, 12, 22, 10, 0, 0}) + seconds * 1'000'000; };
}

// getline drops the newline and still yields a last line that lacks one; empty text gives no
// lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(EventLog, AppendsOneStampedLinePerEvent) {
  TempFolder folder;
  // The file already holds a line, so a log that truncated on opening would fail the comparison
  // below.
  folder.Write("wallnote.log", "an older line\n");
  std::int64_t seconds = 0;
  pc::EventLog log((folder.path() / "wallnote.log").string(), "", Clock(seconds));
  ASSERT_TRUE(log.Active());
  log.Write("start caller=" + pc::EventLog::Quoted("JOHN DOE"));
  // 12307 seconds after 10:00:00 is 13:25:07. The node set next applies only to lines written
  // afterwards; the first keeps node 0.
  seconds = 3 * 3600 + 25 * 60 + 7;
  log.SetNode(12);
  log.Write("end");
  EXPECT_EQ(folder.Read("wallnote.log"),
            "an older line\n"
            "2026-12-22 10:00:00 node 0 start caller=\"JOHN DOE\"\n"
            "2026-12-22 13:25:07 node 12 end\n");
}

TEST(EventLog, NamesAreQuotedAndCannotBreakTheLine) {
  TempFolder folder;
  std::int64_t seconds = 0;
  pc::EventLog log("log.txt", folder.path().string(), Clock(seconds));  // relative to the door's folder
  ASSERT_TRUE(log.Active());
  // Quotes and backslashes gain a backslash, while CR, LF, ESC and DEL each become one "?". The
  // "[2J" after ESC is printable and stays.
  log.Write("post saved author=" + pc::EventLog::Quoted("A \"B\" \\C\r\nD\x1b[2J\x7f"));
  // In code page 437, 0x81 is u with diaeresis (C3 BC in UTF-8), 0xDB the full block (E2 96 88)
  // and 0xB0 the light shade (E2 96 91).
  log.Write(std::string("author=") + pc::EventLog::Quoted("J\x81rgen \xDB\xB0"));
  EXPECT_EQ(LinesOf(folder.Read("log.txt")),
            (std::vector<std::string>{"2026-12-22 10:00:00 node 0 post saved author=\"A \\\"B\\\" \\\\C??D?[2J?\"",
                                      "2026-12-22 10:00:00 node 0 author=\"J\xC3\xBCrgen \xE2\x96\x88\xE2\x96\x91\""}));
}

TEST(EventLog, WithoutTheSettingNothingIsWritten) {
  std::int64_t seconds = 0;
  // Capture starts before the log is built, so a message from the constructor would be caught too.
  testing::internal::CaptureStderr();
  pc::EventLog log("", "", Clock(seconds));
  log.Write("start");
  EXPECT_FALSE(log.Active());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(EventLog, AFolderThatIsMissingIsSaidOnceAndTheLogIsOff) {
  TempFolder folder;
  const std::string path = (folder.path() / "no such folder" / "wallnote.log").string();
  std::int64_t seconds = 0;
  testing::internal::CaptureStderr();
  pc::EventLog log(path, "", Clock(seconds));
  // Five writes against one expected message show that the failure is not repeated per line.
  for (int i = 0; i < 5; ++i) log.Write("start");
  EXPECT_FALSE(log.Active());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "wallnote: cannot log to " + path + ": No such file or directory (WALLNOTE_LOG); the door runs without a log\n");
  EXPECT_FALSE(folder.Exists("no such folder"));
}

// A line that a full disk will not take is dropped, and the door is not stopped.
TEST(EventLog, ALineThatCannotBeWrittenIsDropped) {
  // Opening /dev/full succeeds and only writing to it fails, so the check passes, the append
  // reports an error and the log below starts out active.
  EXPECT_EQ(host::CheckLogFile("/dev/full"), 0);
  EXPECT_NE(host::AppendLogLine("/dev/full", "x\n"), 0);
  std::int64_t seconds = 0;
  pc::EventLog log("/dev/full", "", Clock(seconds));
  ASSERT_TRUE(log.Active());
  log.Write("start");
}

// Two doors, two processes, appending long lines to one log as fast as they can: every line
// comes out whole, and none is lost.
TEST(EventLog, TwoDoorsWritingAtOnceNeverMixWithinALine) {
  TempFolder folder;
  const std::string path = (folder.path() / "shared.log").string();
  constexpr int kLinesEach = 400;
  // Lines of over 3000 bytes give a write made in pieces room to be interleaved with the other
  // process.
  const std::string long_name(3000, 'n');
  std::vector<pid_t> doors;
  for (const char door_letter : {'A', 'B'}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::int64_t seconds = 0;
      pc::EventLog log(path, "", Clock(seconds));
      log.SetNode(door_letter == 'A' ? 1 : 2);
      for (int i = 0; i < kLinesEach; ++i) log.Write(std::string(1, door_letter) + std::to_string(i) + " " + long_name);
      // _exit keeps the child from returning into the test runner and skips destructors and stdio
      // flushing, so each line must have reached the file by the time its Write returned.
      _exit(0);
    }
    doors.push_back(pid);
  }
  // Both children must have ended before the file is read, or the count could fall short.
  for (const pid_t pid : doors) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> lines = LinesOf(folder.Read("shared.log"));
  ASSERT_EQ(lines.size(), 2u * kLinesEach);
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    // The stamp is 27 characters: 19 of date and time, a blank, "node ", the digit at index 25 and
    // a blank.
    const std::string stamp = line.substr(0, 27);
    ASSERT_TRUE(stamp == "2026-12-22 10:00:00 node 1 " || stamp == "2026-12-22 10:00:00 node 2 ") << line.substr(0, 60);
    const char door_letter = stamp[25] == '1' ? 'A' : 'B';
    const std::string event = line.substr(27);
    ASSERT_EQ(event.front(), door_letter);
    const std::size_t blank = event.find(' ');
    ASSERT_EQ(event.substr(blank + 1), long_name) << "a line mixed with another";
    // Keys such as "A0" or "B399" are unique per write, so 800 lines with 800 distinct keys rule
    // out both loss and repetition.
    seen.insert(event.substr(0, blank));
  }
  EXPECT_EQ(seen.size(), 2u * kLinesEach);
}

}  // namespace
