/*
 * Exercises the door's keyboard wait, session clock and line editor on a fake host whose clock is
 * virtual, so limits of minutes are checked to the second. Most tests bring up a local session
 * through the real start-up, then alter session fields, queue keys with delays and run the wait or
 * the line input. Where the program is expected to end, a hook that copies the screen is installed
 * before the run, because the ending scrolls the window and the test needs the moment the message
 * appeared. Settings that the start-up reads, such as the multitasker answers and the wall clock,
 * have to be in place before it runs; session fields are changed after it.
 */
#include "door/input.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "door/startup.h"
#include "harness/door_test.h"

namespace {

using testing_support::DosLines;

// The fake host reports elapsed time in microseconds, while key delays are given in milliseconds;
// these two factors keep the bounds below readable.
constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1'000'000;
// A text-mode attribute holds the background in the high four bits and the foreground in the low
// four: 0 is black, 14 is bright yellow.
constexpr std::uint8_t kYellowOnBlack = 0x0E;
constexpr std::uint8_t kScanF6 = 0x40;
constexpr std::uint8_t kScanUpArrow = 0x48;

// A screen as the sysop's terminal was shown it at one moment.
struct Snapshot {
  // While this is false, at_us is still 0 and would satisfy any upper bound, so tests assert it
  // before they look at the time.
  bool taken = false;
  std::int64_t at_us = 0;
  // Two bytes for each cell, the character first and then its attribute, 160 bytes to a row.
  std::array<std::uint8_t, host::kScreenBytes> cells{};

  // Rows count from 1 to 25, as on the console, and nothing checks the range. Attributes are
  // skipped by the step of two: row 25 starts at byte 24 * 160 = 3840 and its last character is
  // byte 3998.
  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < 80; ++column)
      text.push_back(static_cast<char>(cells[static_cast<std::size_t>((row - 1) * 160 + column * 2)]));
    return text;
  }
  // The line end after each row means a search finds only text that stands within one row; a
  // message wrapped onto the next row would not match.
  std::string Text() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += Row(row) + "\n";
    return text;
  }
};

// GoogleTest builds a new fixture object for each test, so the snapshot starts out untaken every
// time.
class InputTest : public testing_support::DoorTest {
 protected:
  // A local session started as the sysop starts it, with the name typed at once.
  void StartLocal() {
    folder.Write("door.cfg", DosLines({"GAP", "C:\\BBS", "Test BBS", "", "0"}));
    Start({"door.cfg", "/L"});
    // Queued before the start-up runs, since the start-up is what consumes it and does not return
    // until it is done.
    host.Type("Sysop\r");
    // A failed ASSERT in a helper leaves only the helper. The calling test would go on, so a
    // start-up that halts shows up here first and later failures in the same test follow from it.
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); }));
  }

  // Keeps the first screen presented that shows the text, with the virtual time it was shown.
  void SnapshotWhenShown(const std::string& text) {
    // The text is captured by value because the hook runs long after this call has returned.
    // Installing it replaces any earlier hook, and it must be in place before the run that shows
    // the message.
    host.on_present = [this, text](const host::FakeHost& h) {
      // Later screens are ignored, so at_us stays the first moment of the message and the pause
      // after it can be measured as elapsed time minus at_us.
      if (snapshot.taken) return;
      Snapshot candidate;
      candidate.cells = h.LastScreen();
      if (candidate.Text().find(text) == std::string::npos) return;
      candidate.taken = true;
      candidate.at_us = h.ElapsedUs();
      snapshot = candidate;
    };
  }

  // Interrupt calls made since `from` with this vector and AX.
  int CallsSince(std::uint64_t from, std::uint8_t vector, std::uint16_t ax) const {
    // `from` is a value of the trace's Count() taken earlier, which leaves the calls made by the
    // start-up out of the result.
    int count = 0;
    for (const pc::InterruptCall& call : pc->interrupt_trace.Since(from))
      if (call.vector == vector && call.ax == ax) ++count;
    return count;
  }

  Snapshot snapshot;
};

// --- the session clock

struct SecondsCase {
  std::string name;
  std::int32_t now_s;
  std::int32_t earlier_s;
  std::int32_t expected_s;
};

// Both times are seconds since midnight. A negative difference is taken as one midnight passed: 10
// - 86380 = -86370, plus 86400 gives 30. For the same reason a clock one second behind reads as
// 86399 seconds later, not as -1.
class SecondsSinceTest : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsSinceTest, CountsForwardOverMidnight) {
  EXPECT_EQ(door::SecondsSince(GetParam().now_s, GetParam().earlier_s), GetParam().expected_s);
}

INSTANTIATE_TEST_SUITE_P(Times, SecondsSinceTest,
                         ::testing::Values(SecondsCase{"Same", 36000, 36000, 0}, SecondsCase{"OneHourLater", 39600, 36000, 3600},
                                           SecondsCase{"ThirtySecondsOverMidnight", 10, 86380, 30},
                                           SecondsCase{"FromMidnightToLastSecond", 86399, 0, 86399},
                                           SecondsCase{"OneSecondEarlierIsAlmostADay", 35999, 36000, 86399}),
                         [](const ::testing::TestParamInfo<SecondsCase>& param) { return param.param.name; });

// Here `start` is the session's recorded start and `now` the host's clock; the last two fields are
// the expected results.
struct ClockCase {
  std::string name;
  door::TimeOfDay start;
  host::LocalDateTime now;
  std::int16_t time_allowed;
  std::int16_t minutes_used;
  std::int16_t time_left;
};

// Sets the time of day only; the date keeps its defaults, so a case across midnight is told by the
// hour alone.
host::LocalDateTime At(int hour, int minute, int second) {
  host::LocalDateTime when;
  when.hour = hour;
  when.minute = minute;
  when.second = second;
  return when;
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one that DoorTest already has.
class SessionClockTest : public testing_support::DoorTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SessionClockTest, CountsWholeMinutesSinceTheStart) {
  const ClockCase& c = GetParam();
  host.SetStartTime(c.now);
  door->session.StartTime = c.start;
  door->session.TimeAllowed = c.time_allowed;
  EXPECT_EQ(door::MinutesUsed(*door), c.minutes_used);
  EXPECT_EQ(door::TimeLeft(*door), c.time_left);
}

// Seconds short of a full minute are dropped: 119 seconds count as 1 minute. From 23:59:30 to
// 00:02:00 is 150 seconds, so 2 minutes are used and 58 of 60 are left. Time left is not held at
// zero: 45 - 120 = -75.
INSTANTIATE_TEST_SUITE_P(
    Times, SessionClockTest,
    ::testing::Values(ClockCase{"AtTheStart", {10, 0, 0}, At(10, 0, 0), 60, 0, 60},
                      ClockCase{"FiftyNineSeconds", {10, 0, 0}, At(10, 0, 59), 60, 0, 60},
                      ClockCase{"SixtySeconds", {10, 0, 0}, At(10, 1, 0), 60, 1, 59},
                      ClockCase{"HundredNineteenSeconds", {10, 0, 0}, At(10, 1, 59), 60, 1, 59},
                      ClockCase{"TwoHours", {10, 0, 0}, At(12, 0, 30), 45, 120, -75},
                      ClockCase{"AcrossMidnight", {23, 59, 30}, At(0, 2, 0), 60, 2, 58},
                      ClockCase{"NegativeAllowance", {10, 0, 0}, At(10, 0, 10), -5, 0, -5}),
    [](const ::testing::TestParamInfo<ClockCase>& param) { return param.param.name; });

// --- the watchdogs

TEST_F(InputTest, InactivityEndsTheSessionAfterThreeIdlePeriods) {
  // The session keeps its allowance of 60 minutes, so the idle limit is reached long before the
  // time limit.
  StartLocal();
  SnapshotWhenShown("Keyboard input time has expired!");
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  ASSERT_TRUE(snapshot.taken);
  // three periods of 61 whole seconds each
  EXPECT_GE(snapshot.at_us, 183 * kUsPerSecond);
  // Elapsed time includes the start-up, so this bound also requires the start-up and the polling
  // together to stay under one second.
  EXPECT_LT(snapshot.at_us, 184 * kUsPerSecond);
  // the pause after the message
  EXPECT_GE(host.ElapsedUs() - snapshot.at_us, 1000 * kUsPerMs);
  EXPECT_LT(host.ElapsedUs() - snapshot.at_us, 1100 * kUsPerMs);
  // Written on row 23 in yellow; its own line end then scrolls the window up by one row.
  EXPECT_EQ(ScreenRow(22).substr(0, 33), "Keyboard input time has expired! ");
  EXPECT_EQ(AttributeAt(1, 22), kYellowOnBlack);
  EXPECT_EQ(ScreenRow(23), std::string(80, ' '));
}

TEST_F(InputTest, TimeUsedUpEndsTheSessionAtItsNextPoll) {
  StartLocal();
  // One minute allowed puts the time limit at 60 seconds, well ahead of the 183 idle seconds, so
  // the other watchdog cannot be the one that ends the wait.
  door->session.TimeAllowed = 1;
  SnapshotWhenShown("Sorry, your time has expired!");
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  ASSERT_TRUE(snapshot.taken);
  EXPECT_GE(snapshot.at_us, 60 * kUsPerSecond);
  EXPECT_LT(snapshot.at_us, 61 * kUsPerSecond);
  EXPECT_GE(host.ElapsedUs() - snapshot.at_us, 1000 * kUsPerMs);
  EXPECT_EQ(ScreenRow(22).substr(0, 30), "Sorry, your time has expired! ");
  EXPECT_EQ(AttributeAt(1, 22), kYellowOnBlack);
}

TEST_F(InputTest, F6BelowOneMinuteLeftEndsTheSession) {
  StartLocal();
  // F6 takes five minutes off the allowance. From 4 that leaves -1, which ends the session at
  // once, with the key pressed one second into the run.
  door->session.TimeAllowed = 4;
  host.TypeExtended(kScanF6, 1000);
  SnapshotWhenShown("Sorry, your time has expired!");
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  ASSERT_TRUE(snapshot.taken);
  EXPECT_LT(snapshot.at_us, 2 * kUsPerSecond);
  // The status row is redrawn with the new value before the message appears; the 14 characters
  // start at column 66.
  EXPECT_EQ(snapshot.Row(25).substr(65, 14), "Time Left : -1");
}

TEST_F(InputTest, AKeyTypedBeforeTheTimeRunsOutIsStillReturned) {
  StartLocal();
  door->session.TimeAllowed = 4;
  host.TypeExtended(kScanF6, 1000);
  // Without a delay of its own it follows directly behind the F6, so it is already waiting when
  // the allowance drops to -1.
  host.Type("x");
  std::uint8_t key = 0;
  const int code = RunToEnd([&] {
    // Stored from inside the run, because the second call ends the program and nothing after it in
    // the lambda would be reached.
    key = door::DoorGetKey(*door);
    door::DoorGetKey(*door);
  });
  EXPECT_EQ(key, 'x');
  EXPECT_EQ(door->session.TimeAllowed, -1);
  EXPECT_EQ(code, 0);
  EXPECT_NE(ScreenText(1, 23).find("Sorry, your time has expired!"), std::string::npos);
}

// A remote session whose port could not be opened has no carrier: the wait ends at once,
// before a key that is already there, and without the pause of the other two endings.
TEST_F(InputTest, NoCarrierEndsARemoteWaitAtItsStart) {
  StartLocal();
  // A nonzero rate is what makes the session remote. Set after a local start-up, it leaves a
  // remote session for which no port was ever opened.
  door->session.BaudRate = 2400;
  host.Type("k");
  SnapshotWhenShown("Loss of Carrier Detected!  Returning to BBS!");
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  ASSERT_TRUE(snapshot.taken);
  // The other two endings hold their message for at least 1000 ms; less than 100 ms here shows
  // that this one does not.
  EXPECT_LT(host.ElapsedUs() - snapshot.at_us, 100 * kUsPerMs);
  EXPECT_EQ(ScreenRow(22).substr(0, 45), "Loss of Carrier Detected!  Returning to BBS! ");
  EXPECT_EQ(AttributeAt(1, 22), kYellowOnBlack);
}

// With no time left and a multitasker present, a key that is already there is returned
// without any watchdog poll: no time check, no time slice given away.
TEST_F(InputTest, AWaitingKeyIsReturnedWithoutAPoll) {
  // Has to precede the start-up, which detects the multitasker once and keeps the result in the
  // session; the assertion below confirms that it did.
  settings.multitasker.windows_1600_al = 0x03;
  StartLocal();
  ASSERT_EQ(door->session.Multitasker, machine::MultitaskerKind::kWindowsEnhanced);
  // With nothing left, a single time check would end the session, so getting the key back proves
  // that none was made.
  door->session.TimeAllowed = 0;
  host.Type("k");
  const std::uint64_t calls_before = pc->interrupt_trace.Count();
  std::uint8_t key = 0;
  ASSERT_FALSE(Halts([&] { key = door::DoorGetKey(*door); }));
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(CallsSince(calls_before, 0x2F, 0x1680), 0);
}

// An arrow key is swallowed and starts the wait again, idle count included: a key 250 s
// into the wait is taken although 183 idle seconds would have ended it.
TEST_F(InputTest, AnArrowKeyIsSwallowedAndResetsTheIdleCount) {
  StartLocal();
  host.TypeExtended(kScanUpArrow, 150'000);
  // Delays add up, each counted from the key before: 150 s and then 100 s. Either gap alone is
  // below the 183-second idle limit, but their sum is not.
  host.Type("z", 100'000);
  std::uint8_t key = 0;
  ASSERT_FALSE(Halts([&] { key = door::DoorGetKey(*door); }));
  EXPECT_EQ(key, 'z');
  EXPECT_GE(host.ElapsedUs(), 250 * kUsPerSecond);
  // The arrow is not mistaken for one of the sysop's keys: the allowance and the help page are as
  // they were.
  EXPECT_EQ(door->session.TimeAllowed, 60);
  EXPECT_FALSE(door->session.HelpPageShown);
}

TEST_F(InputTest, IdleMinutesAreCountedAcrossMidnight) {
  // Midnight falls about 30 seconds into the wait, inside the first 61-second period. If the drop
  // from 86399 to 0 were not allowed for, the limit would not come at 183 seconds.
  host.SetStartTime(At(23, 59, 30));
  StartLocal();
  SnapshotWhenShown("Keyboard input time has expired!");
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  ASSERT_TRUE(snapshot.taken);
  EXPECT_GE(snapshot.at_us, 183 * kUsPerSecond);
  EXPECT_LT(snapshot.at_us, 184 * kUsPerSecond);
}

TEST_F(InputTest, AKeyAfterMidnightCountsTheMinutesUsed) {
  host.SetStartTime(At(23, 59, 30));
  StartLocal();
  // 150 seconds after 23:59:30 it is 00:02:00, two whole minutes later, and the key still comes
  // before the idle limit.
  host.Type("q", 150'000);
  std::uint8_t key = 0;
  ASSERT_FALSE(Halts([&] { key = door::DoorGetKey(*door); }));
  EXPECT_EQ(key, 'q');
  EXPECT_EQ(door::MinutesUsed(*door), 2);
}

struct ReleaseCase {
  std::string name;
  pc::MultitaskerAnswers answers;
  std::uint8_t vector;  // of the release call
  std::uint16_t ax;
  // When false, the vector and AX of the case are placeholders and the test looks for all three
  // known release calls instead.
  bool released;
};

pc::MultitaskerAnswers Desqview() {
  pc::MultitaskerAnswers a;
  a.desqview = true;
  return a;
}
pc::MultitaskerAnswers Windows() {
  pc::MultitaskerAnswers a;
  a.windows_1600_al = 0x03;
  return a;
}
// OS/2 2.1 answers a DOS version query with 20.30, and that version number is all that tells it
// from plain DOS here.
pc::MultitaskerAnswers Os2Version21() {
  pc::MultitaskerAnswers a;
  a.dos_major = 20;
  a.dos_minor = 30;
  return a;
}

class TimeSliceTest : public InputTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(TimeSliceTest, AnIdleWaitGivesTimeBackOnlyUnderAMultitasker) {
  settings.multitasker = GetParam().answers;
  StartLocal();
  // The two seconds of delay make the door poll an empty keyboard; a key already there would be
  // returned without any poll and no release could be seen.
  host.Type("k", 2000);
  const std::uint64_t calls_before = pc->interrupt_trace.Count();
  ASSERT_FALSE(Halts([&] { door::DoorGetKey(*door); }));
  const int releases = CallsSince(calls_before, GetParam().vector, GetParam().ax);
  if (GetParam().released) {
    EXPECT_GT(releases, 0);
  } else {
    // The call under test differs by multitasker, so plain DOS must show none of the three; a sum
    // of zero means that each count is zero.
    EXPECT_EQ(CallsSince(calls_before, 0x2F, 0x1680) + CallsSince(calls_before, 0x15, 0x1000) +
                  CallsSince(calls_before, 0xF4, 0x0001),
              0);
  }
}

INSTANTIATE_TEST_SUITE_P(Multitaskers, TimeSliceTest,
                         ::testing::Values(ReleaseCase{"PlainDos", pc::MultitaskerAnswers{}, 0, 0, false},
                                           ReleaseCase{"Desqview", Desqview(), 0x15, 0x1000, true},
                                           ReleaseCase{"Windows", Windows(), 0x2F, 0x1680, true},
                                           ReleaseCase{"Os2Version21", Os2Version21(), 0xF4, 0x0001, true}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& param) { return param.param.name; });

// --- line input

struct LineCase {
  std::string name;
  std::string typed;
  std::int16_t max_length;
  door::LineFilter filter;
  std::string expected;
};

class ReadLineTest : public InputTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineTest, EditsTheLine) {
  StartLocal();
  host.Type(GetParam().typed);
  // Filled beforehand to show that input replaces the old contents: with only a carriage return
  // typed the result must be empty.
  pc::ShortString line = "left over";
  ASSERT_FALSE(Halts([&] { door::DoorReadLine(*door, line, GetParam().max_length, GetParam().filter); }));
  EXPECT_EQ(line.str(), GetParam().expected);
}

using door::LineFilter;

// The length limit applies to what is kept, not to what is typed. With a maximum of 3, "abcd",
// Backspace, "X" gives "abX": the d is dropped, the c erased and the X takes its place. In
// kPrintableText an escape sequence goes whole, but Enter or Backspace after an unfinished one
// still works. Literals are split after some hex escapes because C++ would read a following b or c
// as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadLineTest,
    ::testing::Values(
        LineCase{"Plain", "Hello\r", 30, LineFilter::kAnyByte, "Hello"},
        LineCase{"BackspaceTakesBack", "abx\bc\r", 30, LineFilter::kAnyByte, "abc"},
        LineCase{"BackspaceOnEmptyLine", "\b\bab\r", 30, LineFilter::kAnyByte, "ab"},
        LineCase{"FullLineDropsFurtherCharacters", "abcdef\r", 3, LineFilter::kAnyByte, "abc"},
        LineCase{"FullLineStillTakesBackspace", "abcd\bX\r", 3, LineFilter::kAnyByte, "abX"},
        LineCase{"CarriageReturnOnEmptyLine", "\r", 30, LineFilter::kAnyByte, ""},
        LineCase{"MaxZeroMeans80", std::string(100, 'a') + "\r", 0, LineFilter::kAnyByte, std::string(80, 'a')},
        LineCase{"NegativeMaxMeans80", std::string(90, 'b') + "\r", -4, LineFilter::kAnyByte, std::string(80, 'b')},
        LineCase{"AnyByteKeepsControlBytes", "a\x1b[A\x05\n\r", 30, LineFilter::kAnyByte, "a\x1b[A\x05\n"},
        // DEL is the Backspace key of PuTTY, many xterm set-ups and the Linux telnet client.
        LineCase{"DeleteTakesBack", "abx\x7f" "c\r", 30, LineFilter::kAnyByte, "abc"},
        LineCase{"DeleteAtColumnOne", "\x7f\x7f" "ab\r", 30, LineFilter::kAnyByte, "ab"},
        LineCase{"DeleteInAFullLine", "abcd\x7fX\r", 3, LineFilter::kAnyByte, "abX"},
        LineCase{"DeleteEmptiesTheLine", "ab\x7f\x7f\x7f\r", 30, LineFilter::kAnyByte, ""},
        LineCase{"PrintableSwallowsCursorKey", "ab\x1b[Ac\r", 30, LineFilter::kPrintableText, "abc"},
        LineCase{"PrintableSwallowsParameters", "a\x1b[1;5Cb\r", 30, LineFilter::kPrintableText, "ab"},
        LineCase{"PrintableSwallowsSs3Key", "a\x1bOPb\r", 30, LineFilter::kPrintableText, "ab"},
        LineCase{"PrintableLoneEscapeKeepsTheNextKey", "a\x1bxb\r", 30, LineFilter::kPrintableText, "axb"},
        LineCase{"PrintableEscapeBeforeAWord", "\x1bHello\r", 30, LineFilter::kPrintableText, "Hello"},
        LineCase{"PrintableEscapeBeforeEnter", "ab\x1b\r", 30, LineFilter::kPrintableText, "ab"},
        LineCase{"PrintableEscapeBeforeBackspace", "ab\x1b\bc\r", 30, LineFilter::kPrintableText, "ac"},
        LineCase{"PrintableSwallowsDoubledEscape", "a\x1b\x1b[Bb\r", 30, LineFilter::kPrintableText, "ab"},
        LineCase{"PrintableDropsControlBytes", "a\x05\x01\t\n\x1a" "b\r", 30, LineFilter::kPrintableText, "ab"},
        LineCase{"PrintableDeleteTakesBack", "a\x7f" "b\r", 30, LineFilter::kPrintableText, "b"},
        LineCase{"PrintableDeleteAtColumnOne", "\x7f" "ab\r", 30, LineFilter::kPrintableText, "ab"},
        LineCase{"PrintableDeleteInAFullLine", "abcd\x7fX\r", 3, LineFilter::kPrintableText, "abX"},
        LineCase{"PrintableKeepsBlockCharacters", "\xdb\xb2\xb1\xb0 \xc4\r", 30, LineFilter::kPrintableText,
                 "\xdb\xb2\xb1\xb0 \xc4"},
        LineCase{"PrintableKeepsBackspace", "ab\bc\r", 30, LineFilter::kPrintableText, "ac"},
        LineCase{"PrintableBrokenSequenceKeepsEnter", "ab\x1b[1\r", 30, LineFilter::kPrintableText, "ab"},
        LineCase{"PrintableDroppedBytesLeaveRoom", "a\x05\x1b[Abc\r", 3, LineFilter::kPrintableText, "abc"}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return param.param.name; });

// Leaving out the filter must mean kAnyByte: under kPrintableText the cursor key's bytes would
// vanish and only "a" would remain.
TEST_F(InputTest, TheThreeArgumentFormTakesEveryByte) {
  StartLocal();
  host.Type("a\x1b[A\r");
  pc::ShortString line;
  ASSERT_FALSE(Halts([&] { door::DoorReadLine(*door, line, 30); }));
  EXPECT_EQ(line.str(), "a\x1b[A");
}

// The echo: characters as typed, a backspace as the byte 8 (which the local screen shows as
// an erase), nothing for dropped characters, and a line end for the carriage return.
// DEL is echoed as Backspace is.
TEST_F(InputTest, ReadLineEchoesOnTheLocalScreen) {
  for (const char* erase : {"\b", "\x7f"}) {
    SCOPED_TRACE(erase[0] == '\b' ? "backspace" : "DEL");
    // Each pass starts a new session, so the echo of the first key does not remain on the screen
    // for the second.
    StartLocal();
    // Two erasures cut "abc" back to "a"; X and Y then fill the line to its maximum of 3, and Z
    // and W are neither stored nor echoed.
    host.Type(std::string("abc") + erase + erase + "XYZW\r");
    pc::ShortString line;
    ASSERT_FALSE(Halts([&] { door::DoorReadLine(*door, line, 3); }));
    EXPECT_EQ(line.str(), "aXY");
    EXPECT_EQ(ScreenText(1, 2), "aXY\n");
    // The line end of the carriage return leaves the cursor at the first column of row 2.
    EXPECT_EQ(pc->console.WhereX(), 1);
    EXPECT_EQ(pc->console.WhereY(), 2);
  }
}

}  // namespace
