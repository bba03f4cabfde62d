/*
 * Checks the text console, the keyboard, and the clock and signal handling of a Pc that runs on a
 * FakeHost. Keys, bells and time all belong to the fake, so a delay of seconds passes in virtual
 * time and its length can be measured exactly. Output goes in through the console and is read back
 * from video memory, which shows both characters and attributes. The tests at the end need no
 * console and build what they use themselves.
 */
#include "pc/console.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // Reads video memory rather than the console's own state, with columns counted from 1. Trailing
  // blanks are cut; on a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // whole text is erased.
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) text.push_back(static_cast<char>(machine.video.Character(column, row)));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  host::FakeHost fake;
  // Must stay after fake and before console, since members are initialized in declaration order
  // and each needs the one above it.
  pc::Pc machine{fake, pc::PcSettings{}};
  pc::Console& console = machine.console;
};

TEST_F(ConsoleTest, WritesWrapInsideTheWindowAndScrollAtItsBottom) {
  console.Window(11, 2, 20, 3);
  console.Write("0123456789abcdefghijXY");
  // row 2 held the first ten characters, scrolled away; row 3 has the third ten
  EXPECT_EQ(Row(2), std::string(10, ' ') + "abcdefghij");
  EXPECT_EQ(Row(3), std::string(10, ' ') + "XY");
  // Positions are relative to the window: column 3, row 2 here is column 13, row 3 of the screen.
  EXPECT_EQ(console.WhereX(), 3);
  EXPECT_EQ(console.WhereY(), 2);
  EXPECT_EQ(Row(1), "");
}

TEST_F(ConsoleTest, ControlBytesActOnTheCursor) {
  // Backspace steps onto the c and X replaces it; the carriage return goes to column 1, where Y
  // replaces a. The line feed only moves down, so Z lands in column 2 of the next row.
  console.Write("abc\bX\rY\nZ\x07");
  EXPECT_EQ(Row(1), "YbX");
  EXPECT_EQ(Row(2), " Z");
  EXPECT_EQ(fake.Bells(), 1);
}

TEST_F(ConsoleTest, GotoOutsideTheWindowIsIgnored) {
  console.Window(1, 1, 80, 23);
  console.GotoXY(5, 6);
  // Each of these three breaks one limit: column 81 of 80, row 24 of a 23-row window, and column
  // 0. The cursor has to stay at 5, 6.
  console.GotoXY(81, 1);
  console.GotoXY(1, 24);
  console.GotoXY(0, 3);
  EXPECT_EQ(console.WhereX(), 5);
  EXPECT_EQ(console.WhereY(), 6);
}

TEST_F(ConsoleTest, ClearsUseTheCurrentAttribute) {
  console.Write("hello world");
  console.GotoXY(6, 1);
  console.SetTextAttr(0x1F);
  console.ClrEol();
  EXPECT_EQ(Row(1), "hello");
  // ClrEol reaches from the cursor at column 6 to column 80; column 5 keeps the old attribute.
  EXPECT_EQ(machine.video.Attribute(80, 1), 0x1F);
  EXPECT_EQ(machine.video.Attribute(5, 1), 0x07);
  console.Window(1, 24, 80, 25);
  console.ClrScr();
  EXPECT_EQ(machine.video.Attribute(1, 25), 0x1F);
  EXPECT_EQ(machine.video.Attribute(1, 1), 0x07);
}

TEST_F(ConsoleTest, ExtendedKeysComeAsZeroThenTheScanCode) {
  fake.TypeExtended(0x40);
  fake.Type("a");
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadKey(), 0x40);
  EXPECT_EQ(console.ReadKey(), 'a');
}

TEST_F(ConsoleTest, KeyPressedWithNothingWaitingSleepsOneTickOfVirtualTime) {
  const auto before_us = fake.ElapsedUs();
  EXPECT_FALSE(console.KeyPressed());
  const auto slept_us = fake.ElapsedUs() - before_us;
  EXPECT_GT(slept_us, 0);
  EXPECT_LE(slept_us, 55'000);  // at most one timer tick
}

TEST_F(ConsoleTest, LineInputEditsAndStopsAtItsLimit) {
  // With a limit of 3, X is taken back, c becomes the third character and d is dropped. Escape
  // empties the line, efg fills it again and h is dropped. The literal is split because the hex
  // escape would otherwise swallow the e and f that follow it.
  fake.Type("abX\bcd\x1b" "efgh\r");
  EXPECT_EQ(console.ReadLine(3).str(), "efg");
  fake.Type("\r");
  EXPECT_EQ(console.ReadLine().str(), "");
}

TEST_F(ConsoleTest, DelayWaitsVirtualTime) {
  const auto before_us = fake.ElapsedUs();
  console.Delay(3000);
  EXPECT_GE(fake.ElapsedUs() - before_us, 3'000'000);
  EXPECT_LT(fake.ElapsedUs() - before_us, 3'100'000);
}

TEST_F(ConsoleTest, KeysBeyondAFullBufferAreLostDuringADelay) {
  // Twenty keys are offered and fifteen fit, as in the BIOS keyboard buffer, so five are lost.
  // KeysLeft being false shows that the lost ones are not still waiting in the host.
  fake.Type(std::string(20, 'k'));
  console.Delay(100);
  int kept = 0;
  while (machine.keyboard.keys.size() > 0) {
    machine.keyboard.keys.pop_front();
    ++kept;
  }
  EXPECT_EQ(kept, 15);
  EXPECT_FALSE(fake.KeysLeft());
}

TEST(BiosTicks, CountAbout18PerSecondAndRestartAtMidnight) {
  EXPECT_EQ(pc::TicksAtTimeOfDay(0), 0u);
  EXPECT_EQ(pc::TicksAtTimeOfDay(1'000'000), 18u);
  EXPECT_EQ(pc::TicksAtTimeOfDay(3600LL * 1'000'000), 65543u);
  EXPECT_EQ(pc::TicksAtTimeOfDay(pc::kUsPerDay - 1), pc::kTicksPerDay - 1);
  for (std::uint32_t tick : {1u, 18u, 1000u, 1573039u}) {
    // TimeOfDayAtTick must not round down to just before the tick begins, or the way back would
    // give tick - 1.
    EXPECT_EQ(pc::TicksAtTimeOfDay(pc::TimeOfDayAtTick(tick)), tick);
    EXPECT_EQ(pc::TicksAtTimeOfDay(pc::TimeOfDayAtTick(tick) - 1000), tick - 1);
  }
}

TEST(PcClock, DateAndTicksFollowTheVirtualClock) {
  host::FakeHost fake;
  // One second before midnight on a leap day: the delay of two seconds crosses into 1 March, and
  // the tick count starts again from zero, reaching about 18 instead of more than a million.
  fake.SetStartTime(host::LocalDateTime{2024, 2, 29, 23, 59, 59});
  pc::Pc machine(fake, pc::PcSettings{});
  const pc::DosDate date = machine.Date();
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(date.day_of_week, 4);  // a Thursday
  machine.Delay(2000);
  EXPECT_EQ(machine.Date().day, 1);
  EXPECT_LT(machine.TickCount(), 40u);
}

TEST(PcSignals, ATerminationSignalEndsTheProgramWith128PlusItsNumber) {
  host::FakeHost fake;
  // The signal falls in the middle of the one-second delay, so the wait itself has to notice it;
  // 128 + 15 gives 143.
  fake.SignalAt(500'000, 15);
  pc::Pc machine(fake, pc::PcSettings{});
  try {
    machine.Delay(1000);
    FAIL() << "the signal did not end the program";
  } catch (const pc::ProgramHalt& halt) {
    EXPECT_EQ(halt.exit_code, 143);
  }
}

}  // namespace
