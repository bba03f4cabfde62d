// The caller on standard input and output, over real pipes and a pseudo-terminal: bytes
// both ways, end of input, a reader that goes and a hang-up as loss of carrier, raw mode
// given back, the shared descriptors left as they were, and no sysop's terminal on stdio.
#include "host/line/linux_stdio_line.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "host/line/line_settings.h"
#include "host/linux_host.h"
#include "host/system/linux_signals.h"
#include "line_test_support.h"

namespace {

using line_test::Fd;
using line_test::ManualClock;
using line_test::ReadAvailable;
using line_test::ReceiveAll;
using line_test::SendText;
using line_test::WriteAll;

struct Pipe {
  Fd read_end;
  Fd write_end;
  // If pipe2 fails, both ends keep their default, empty Fd.
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read_end = Fd(fds[0]);
      write_end = Fd(fds[1]);
    }
  }
};

// O_NONBLOCK belongs to the open file description, which duplicated descriptors share, so a change
// made through a copy shows here as well. If fcntl fails, its -1 has the bit set and counts as
// non-blocking, which fails the checks that use this.
bool NonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

std::unique_ptr<host::StdioLine> Open(int input_fd, int output_fd, ManualClock& clock) {
  std::string failure;
  auto line = host::OpenStdioLine(input_fd, output_fd, clock.Function(), failure);
  EXPECT_NE(line, nullptr) << failure;
  return line;
}

class StdioLine : public ::testing::Test {
 protected:
  // Needed because writes to a pipe have no counterpart to MSG_NOSIGNAL: with the default action,
  // writing to a pipe without a reader would end the test binary.
  void SetUp() override { host::InstallSignalHandlers(); }  // as the program runs: SIGPIPE ignored
};

TEST_F(StdioLine, PipesCarryTheCallersBytesBothWaysAndKeepTheirFlags) {
  Pipe input;
  Pipe output;
  ManualClock clock;
  auto line = Open(input.read_end.get(), output.write_end.get(), clock);
  EXPECT_FALSE(NonBlocking(input.read_end.get())) << "the BBS's description was made non-blocking";
  EXPECT_FALSE(NonBlocking(output.write_end.get())) << "the BBS's description was made non-blocking";

  // Six bytes with a NUL among them, hence the explicit length. A telnet decoder would turn CR NUL
  // into CR and take the lone 0xFF for the start of a command.
  ASSERT_TRUE(WriteAll(input.write_end.get(), std::string("key\r\0\xff", 6)));
  EXPECT_EQ(ReceiveAll(*line, clock), std::string("key\r\0\xff", 6)) << "stdio is not telnet";
  std::uint8_t byte = 0;
  // With the interval passed, Receive really looks at the pipe. The pipe is empty, open and in
  // blocking mode, so a plain read() would hang here.
  clock.PassReadInterval();
  EXPECT_EQ(line->Receive(&byte, 1), 0u) << "nothing more, and no waiting";
  EXPECT_TRUE(line->Carrier());

  EXPECT_EQ(SendText(*line, "screen\xff"), 7u);
  EXPECT_EQ(ReadAvailable(output.read_end.get()), "") << "buffered until flushed";
  line->Flush();
  EXPECT_EQ(ReadAvailable(output.read_end.get()), "screen\xff");
}

TEST_F(StdioLine, EndOfInputIsLossOfCarrier) {
  Pipe input;
  Pipe output;
  ManualClock clock;
  auto line = Open(input.read_end.get(), output.write_end.get(), clock);
  ASSERT_TRUE(WriteAll(input.write_end.get(), "last"));
  // This is the pipe's only write end, so closing it gives end of input, but only once the four
  // bytes before it have been read.
  input.write_end.Close();
  EXPECT_EQ(ReceiveAll(*line, clock), "last");
  EXPECT_FALSE(line->Carrier());
  EXPECT_TRUE(line->TakeCarrierLoss());
}

TEST_F(StdioLine, AReaderThatGoesIsLossOfCarrier) {
  Pipe input;
  Pipe output;
  ManualClock clock;
  auto line = Open(input.read_end.get(), output.write_end.get(), clock);
  // The input pipe stays open, so the loss can only be noticed on the output side, when Flush
  // writes.
  output.read_end.Close();
  SendText(*line, "anyone there?");
  line->Flush();
  EXPECT_FALSE(line->Carrier());
  EXPECT_TRUE(line->ClearToSend());
  EXPECT_EQ(SendText(*line, "no"), 2u);
}

TEST_F(StdioLine, APseudoTerminalIsRawWhileOpenAndGivenBackAsFound) {
  line_test::PseudoTerminal terminal;
  ASSERT_GE(terminal.slave.get(), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal.slave.get(), &before), 0);
  // Guards the test itself: had the terminal been raw from the start, finding the same flags at
  // the end would prove nothing.
  ASSERT_NE(before.c_lflag & ICANON, 0u) << "a new pseudo-terminal starts cooked";
  ManualClock clock;
  auto line = Open(terminal.slave.get(), terminal.slave.get(), clock);

  termios during{};
  ASSERT_EQ(tcgetattr(terminal.slave.get(), &during), 0);
  // ICANON would hold input back until a line is complete, ECHO would send keys back, and ISIG
  // would turn Ctrl-C into a signal.
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // ICRNL would turn the caller's CR into LF, and IXON would swallow Ctrl-S as a request to stop
  // output.
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);

  // the caller's Ctrl-C, Ctrl-S and CR arrive as keys, unechoed; a LF goes out as it is
  ASSERT_TRUE(WriteAll(terminal.master.get(), "\x03\x13\r"));
  // Bytes written to the master may take a moment to reach the slave, so the test waits before it
  // reads.
  ASSERT_TRUE(line_test::WaitReadable(terminal.slave.get()));
  EXPECT_EQ(ReceiveAll(*line, clock), "\x03\x13\r");
  SendText(*line, "a\nb");
  line->Flush();
  // With output processing on, this would begin "a\r\n". Echoed keys would come first in the
  // stream, so the read rules them out too.
  EXPECT_EQ(line_test::ReadExactly(terminal.master.get(), 3), "a\nb");

  // The settings must be back after Finish, while the line object still exists, and not only once
  // it is destroyed.
  line->Finish(0);
  termios after{};
  ASSERT_EQ(tcgetattr(terminal.slave.get(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(StdioLine, AHangUpOfThePseudoTerminalIsLossOfCarrier) {
  line_test::PseudoTerminal terminal;
  ASSERT_GE(terminal.slave.get(), 0);
  ManualClock clock;
  auto line = Open(terminal.slave.get(), terminal.slave.get(), clock);
  terminal.master.Close();
  // Called for its effect and not its result: reading is how the line comes to notice that the
  // master is gone.
  ReceiveAll(*line, clock);
  EXPECT_FALSE(line->Carrier());
}

TEST_F(StdioLine, AClosedStandardInputCannotBeTheLine) {
  ManualClock clock;
  std::string failure;
  // Only the input is bad, since descriptor 1 is passed as the output, so the reason has to name
  // standard input.
  EXPECT_EQ(host::OpenStdioLine(900, 1, clock.Function(), failure), nullptr);
  EXPECT_EQ(failure, "standard input is not open");
}

// Starts from the defaults and replaces just the ports listed. COM numbers begin at 1 and the
// array at 0, so {2, "stdio"} sets choices[1].
host::ComLineChoices Choices(std::initializer_list<std::pair<int, const char*>> settings) {
  host::ComLineChoices choices = host::DefaultLineChoices();
  for (const auto& [com_number, value] : settings) {
    choices[static_cast<std::size_t>(com_number - 1)] = host::ParseLineSetting(com_number, value);
  }
  return choices;
}

// A stdio setting alone claims nothing: a local session, which opens no port, draws on the
// door's own terminal (the node script of a BBS sets every port to stdio).
TEST_F(StdioLine, AStdioSettingLeavesALocalSessionItsTerminal) {
  for (const char* setting : {"", "stdio"}) {
    SCOPED_TRACE(std::string("WALLNOTE_COM2=") + setting);
    line_test::PseudoTerminal terminal;
    ASSERT_GE(terminal.slave.get(), 0);
    host::LinuxHost door(terminal.slave.get(), terminal.slave.get(), true, "xterm", Choices({{2, setting}}));
    EXPECT_FALSE(door.StdioIsTheCallers());
    ASSERT_TRUE(door.HasTerminal());
    EXPECT_TRUE(door.HasSysopKeyboard());
    // Drains whatever the door wrote while starting up, so that an X found below can only come
    // from Present.
    ReadAvailable(terminal.master.get());
    std::array<std::uint8_t, host::kScreenBytes> cells{};
    // The whole image is X, so drawing any part of it leaves a mark that can be searched for.
    cells.fill('X');
    door.Present(host::ScreenImage{cells.data(), 0, 0, true});
    EXPECT_NE(ReadAvailable(terminal.master.get()).find('X'), std::string::npos) << "the screen was drawn";
    door.Finish(host::ScreenImage{});
  }
}

// Once the stdio line is opened, standard input and output are the caller's: nothing of the
// sysop's screen reaches them.
TEST_F(StdioLine, WhenAPortsStdioLineIsOpenTheDoorHasNoSysopTerminal) {
  line_test::PseudoTerminal terminal;
  ASSERT_GE(terminal.slave.get(), 0);
  host::LinuxHost door(terminal.slave.get(), terminal.slave.get(), true, "xterm", Choices({{2, "stdio"}}));
  std::string failure;
  // This call, not the setting, is what hands the terminal to the caller; the checks after it are
  // the reverse of those in the test above.
  host::CallerLine* line = door.OpenLine(2, failure);
  ASSERT_NE(line, nullptr) << failure;
  EXPECT_TRUE(door.StdioIsTheCallers());
  EXPECT_FALSE(door.HasTerminal());
  EXPECT_FALSE(door.HasSysopKeyboard());
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  cells.fill('X');
  door.Present(host::ScreenImage{cells.data(), 0, 0, true});
  door.Bell();
  EXPECT_EQ(ReadAvailable(terminal.master.get()), "") << "the door drew on the caller's stdio";
  EXPECT_EQ(door.OpenLine(2, failure), line) << "the same line on a later call";
  ASSERT_TRUE(WriteAll(terminal.master.get(), "y"));
  // The deadline is an absolute time, five seconds from now, so a lost key fails the test instead
  // of blocking it. This door was given no manual clock, so there is no read interval to pass by
  // hand before Receive.
  door.WaitForInput(door.MonotonicUs() + 5'000'000);
  std::uint8_t byte = 0;
  EXPECT_EQ(line->Receive(&byte, 1), 1u);
  EXPECT_EQ(byte, 'y');
  // Finish is given a filled image here, so there is a last screen it could print, and the read
  // below shows that it held back.
  door.Finish(host::ScreenImage{cells.data(), 0, 0, true});
  EXPECT_EQ(ReadAvailable(terminal.master.get()), "") << "the last screen was printed on the caller's stdio";
}

TEST_F(StdioLine, TwoPortsCannotBothBeStdio) {
  Pipe input;
  Pipe output;
  // Both settings are accepted when the door is built. The clash shows only on opening, where the
  // first port opened keeps stdio and the refusal of the second names it.
  host::LinuxHost door(input.read_end.get(), output.write_end.get(), false, nullptr, Choices({{1, "stdio"}, {3, "stdio"}}));
  std::string failure;
  ASSERT_NE(door.OpenLine(1, failure), nullptr) << failure;
  EXPECT_EQ(door.OpenLine(3, failure), nullptr);
  EXPECT_EQ(failure, "COM3: standard input and output are the line behind COM1 already");
  door.Finish(host::ScreenImage{});
}

}  // namespace
