// The BBS's hint about a port's line (DOOR32.SYS's telnet handle): which line it gives, that a
// handle is taken only when it is a connected socket above the standard streams, and that a
// WALLNOTE_COM<n> setting wins over it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <arpa/inet.h>

#include <string>

#include "host/line/line_settings.h"
#include "host/linux_host.h"
#include "host/system/linux_signals.h"
#include "host/line/linux_socket_line.h"
#include "line_test_support.h"

namespace {

using line_test::Fd;
using line_test::ReadAvailable;
using line_test::ReadExactly;
using line_test::WriteAll;

// Checks how a hint about a caller's handle turns into a line, first as a decision on plain values
// and then on a working host. The parameterised cases give HintedLineChoice a hint and a ready
// answer about the socket, so they need no real descriptor. The HostLineHint tests build a
// LinuxHost, call SetLineHint before OpenLine, look at descriptors, bytes or the host's state to
// see which line was opened, and end with Finish.
const std::string kTelnetOpening("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);

// The answer of the socket check is an input here, so handle 7 need not exist. The expected fd is
// -1 whenever the result is not a socket line.
struct HintCase {
  const char* name;
  host::LineHint hint;
  bool handle_is_connected_socket;
  host::LineKind kind;
  int fd;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HintCase; failures then show the case name instead of raw bytes.
void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }

class HintedChoice : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintedChoice, GivesTheLineTheHintDescribes) {
  const HintCase& c = GetParam();
  const host::LineChoice unset = host::ParseLineSetting(1, "");
  const host::LineChoice choice = host::HintedLineChoice(unset, c.hint, c.handle_is_connected_socket);
  ASSERT_TRUE(choice.Ok()) << choice.failure;
  EXPECT_EQ(choice.setting.kind, c.kind);
  EXPECT_EQ(choice.setting.fd, c.fd);
}

constexpr auto kTelnet = host::LineHintKind::kTelnetHandle;

// A telnet hint with an unusable handle falls back to stdio, not to the port's device; only the
// row without a hint keeps the device. The limit is tested from both sides with the socket answer
// true: handle 2 gives kStdio and fd -1, handle 3 gives kTelnetSocket and fd 3.
INSTANTIATE_TEST_SUITE_P(
    Hints, HintedChoice,
    ::testing::Values(HintCase{"NoHintKeepsThePortsDevice", {}, false, host::LineKind::kSerialDevice, -1},
                      HintCase{"ConnectedSocket", {kTelnet, 7}, true, host::LineKind::kTelnetSocket, 7},
                      HintCase{"NotASocket", {kTelnet, 7}, false, host::LineKind::kStdio, -1},
                      HintCase{"NoHandle", {kTelnet, -1}, false, host::LineKind::kStdio, -1},
                      // the standard streams are stdio even when one is a socket
                      HintCase{"StandardInput", {kTelnet, 0}, true, host::LineKind::kStdio, -1},
                      HintCase{"StandardOutput", {kTelnet, 1}, true, host::LineKind::kStdio, -1},
                      HintCase{"StandardError", {kTelnet, 2}, true, host::LineKind::kStdio, -1},
                      HintCase{"FirstHandleAfterThem", {kTelnet, 3}, true, host::LineKind::kTelnetSocket, 3},
                      HintCase{"HandleOfNoDescriptor", {kTelnet, 99999}, false, host::LineKind::kStdio, -1},
                      // DOOR32.SYS comm type 0 with a speed: the caller on stdio, whatever the handle
                      HintCase{"StdioHint", {host::LineHintKind::kStdio, -1}, false, host::LineKind::kStdio, -1},
                      HintCase{"StdioHintWithASocket", {host::LineHintKind::kStdio, 7}, true, host::LineKind::kStdio,
                               -1}),
    [](const ::testing::TestParamInfo<HintCase>& param) { return std::string(param.param.name); });

// The kind counts as well as the number: 9 is above the streams, yet with kNone it is refused.
TEST(HintedHandle, IsLookedAtOnlyAboveTheStandardStreams) {
  EXPECT_FALSE(host::HintedHandleMayBeASocket({kTelnet, 2}));
  EXPECT_TRUE(host::HintedHandleMayBeASocket({kTelnet, 3}));
  EXPECT_FALSE(host::HintedHandleMayBeASocket({host::LineHintKind::kNone, 9}));
}

class HostLineHint : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallSignalHandlers();
    host::TakeTerminationSignal();
  }
  // Ports count from 1 and the array from 0, so com_number 1 fills index 0. A number below 1 would
  // wrap to a huge index in the cast. The other ports keep their defaults.
  static host::ComLineChoices Choices(int com_number, const std::string& value) {
    host::ComLineChoices choices = host::DefaultLineChoices();
    choices[static_cast<std::size_t>(com_number - 1)] = host::ParseLineSetting(com_number, value);
    return choices;
  }
};

TEST_F(HostLineHint, AConnectedSocketHandleIsTheTelnetLine) {
  line_test::SocketPair pair;
  host::LinuxHost door(0, 1, false, nullptr, host::DefaultLineChoices());
  door.SetLineHint(1, {kTelnet, pair.door.get()});
  std::string failure;
  host::CallerLine* line = door.OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  // The test has sent nothing itself, so these bytes come from opening the line. kTelnetOpening is
  // built with its length, 15, because it holds zero bytes: read as a C string it would end after
  // 11.
  EXPECT_EQ(ReadExactly(pair.caller.get(), kTelnetOpening.size()), kTelnetOpening);
  EXPECT_FALSE(door.StdioIsTheCallers());
  door.Finish(host::ScreenImage{});
  // Asked after Finish while the host still exists; fcntl gives -1 for a closed descriptor, so 0
  // or more means it is still open.
  EXPECT_GE(fcntl(pair.door.get(), F_GETFD), 0) << "the BBS's socket stays open for the BBS";
}

TEST_F(HostLineHint, TheSettingWinsOverTheHint) {
  line_test::SocketPair named;
  line_test::SocketPair hinted;
  // The raw form keeps telnet bytes out, so the single x is all that the far end of the named
  // socket should get.
  host::LinuxHost door(0, 1, false, nullptr, Choices(1, "fd:" + std::to_string(named.door.get()) + ":raw"));
  door.SetLineHint(1, {kTelnet, hinted.door.get()});
  std::string failure;
  host::CallerLine* line = door.OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  const std::uint8_t byte = 'x';
  ASSERT_EQ(line->Send(&byte, 1), 1u);
  line->Flush();
  EXPECT_EQ(ReadExactly(named.caller.get(), 1), "x") << "raw, on the named socket";
  EXPECT_EQ(ReadAvailable(hinted.caller.get()), "");
  door.Finish(host::ScreenImage{});
}

// A socket that listens has no caller: the BBS serves the door on its standard streams.
TEST_F(HostLineHint, AListeningSocketIsNoCaller) {
  Fd listening(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_GE(listening.get(), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // sin_port stays 0 from the zeroed struct, so the kernel picks a free port and parallel runs do
  // not collide.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening.get(), 1), 0);
  std::string why;
  EXPECT_FALSE(host::CheckConnectedSocket(listening.get(), why));
  EXPECT_EQ(why, "the socket on descriptor " + std::to_string(listening.get()) + " is not connected");
  // /dev/null takes the place of the standard streams, so the fallback does not use the test
  // runner's own input and output.
  Fd input(open("/dev/null", O_RDONLY | O_CLOEXEC));
  Fd output(open("/dev/null", O_WRONLY | O_CLOEXEC));
  host::LinuxHost door(input.get(), output.get(), false, nullptr, host::DefaultLineChoices());
  door.SetLineHint(1, {kTelnet, listening.get()});
  std::string failure;
  ASSERT_NE(door.OpenLine(1, failure), nullptr) << failure;
  EXPECT_TRUE(door.StdioIsTheCallers());
  door.Finish(host::ScreenImage{});
}

// A handle that is a file or a pipe is no caller's socket: the stdio line is opened, with
// no failure and no wait, and nothing is written to the handle.
TEST_F(HostLineHint, AFileOrAPipeHandleIsNoCaller) {
  Fd file(open("/dev/null", O_RDWR | O_CLOEXEC));
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  Fd pipe_read(pipe_ends[0]);
  Fd pipe_write(pipe_ends[1]);
  for (const int handle : {file.get(), pipe_read.get(), pipe_write.get()}) {
    SCOPED_TRACE("handle " + std::to_string(handle));
    std::string why;
    EXPECT_FALSE(host::CheckConnectedSocket(handle, why));
    Fd input(open("/dev/null", O_RDONLY | O_CLOEXEC));
    Fd output(open("/dev/null", O_WRONLY | O_CLOEXEC));
    host::LinuxHost door(input.get(), output.get(), false, nullptr, host::DefaultLineChoices());
    door.SetLineHint(1, {kTelnet, handle});
    std::string failure;
    ASSERT_NE(door.OpenLine(1, failure), nullptr) << failure;
    EXPECT_TRUE(door.StdioIsTheCallers());
    door.Finish(host::ScreenImage{});
  }
  // Checked once for all three hosts. The write end is still open, so a plain blocking read would
  // hang here, while ReadAvailable polls without waiting.
  EXPECT_EQ(ReadAvailable(pipe_read.get()), "") << "the door wrote to the pipe";
}

// Handle -1 (ENiGMA) or one that names no socket: the caller is on standard input and
// output, and a sysop's terminal already open there is given up to the caller.
TEST_F(HostLineHint, NoSocketHandleIsTheStdioLineAndClosesTheSysopsTerminal) {
  for (const int handle : {-1, 0, 99999}) {
    SCOPED_TRACE("handle " + std::to_string(handle));
    line_test::PseudoTerminal terminal;
    ASSERT_GE(terminal.slave.get(), 0);
    host::LinuxHost door(terminal.slave.get(), terminal.slave.get(), true, "xterm", host::DefaultLineChoices());
    ASSERT_TRUE(door.HasTerminal());
    ReadAvailable(terminal.master.get());
    door.SetLineHint(1, {kTelnet, handle});
    std::string failure;
    host::CallerLine* line = door.OpenLine(1, failure);
    ASSERT_NE(line, nullptr) << failure;
    EXPECT_TRUE(door.StdioIsTheCallers());
    EXPECT_FALSE(door.TerminalShown());
    ReadAvailable(terminal.master.get());  // the terminal given back
    // Only a terminal out of canonical mode passes on y without a line end, so this also shows
    // that the caller's keys arrive one by one.
    ASSERT_TRUE(WriteAll(terminal.master.get(), "y"));
    // The deadline is a point on the host's own clock, here now plus 5 seconds, not a length of
    // time.
    door.WaitForInput(door.MonotonicUs() + 5'000'000);
    std::uint8_t byte = 0;
    EXPECT_EQ(line->Receive(&byte, 1), 1u);
    EXPECT_EQ(byte, 'y');
    door.Finish(host::ScreenImage{});
  }
}

}  // namespace
