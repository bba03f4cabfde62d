// The lines as the Linux host gives them to the door: OpenLine for each kind of setting, a
// tcp: line waiting for its caller (and a signal or Ctrl-C ending that wait), lines that
// cannot be opened, and the wait sleeping on the lines: a caller's byte or going ends it,
// and output the caller could not take drains meanwhile.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

#include "host/line/line_settings.h"
#include "host/linux_host.h"
#include "host/system/linux_signals.h"
#include "line_test_support.h"

namespace {

using line_test::Fd;
using line_test::ReadAvailable;
using line_test::ReadExactly;
using line_test::WriteAll;

const std::string kOpening("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);
constexpr std::int64_t kFarDeadlineUs = 30'000'000;

host::ComLineChoices Choices(int com_number, const std::string& value) {
  host::ComLineChoices choices = host::DefaultLineChoices();
  choices[static_cast<std::size_t>(com_number - 1)] = host::ParseLineSetting(com_number, value);
  return choices;
}

// A door host with no sysop's terminal and the given line behind one port.
std::unique_ptr<host::LinuxHost> Door(int com_number, const std::string& value) {
  return std::make_unique<host::LinuxHost>(0, 1, false, nullptr, Choices(com_number, value));
}

Fd ConnectTo(std::uint16_t port) {
  Fd caller(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(caller.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return Fd();
  return caller;
}

// Sends `byte`s until the line takes no more; how many it took.
std::size_t FillLine(host::CallerLine& line, char byte) {
  const std::string chunk(4096, byte);
  std::size_t taken = 0;
  while (line.ClearToSend()) taken += line.Send(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
  return taken;
}

// The caller's side reading as it comes until `count` bytes have arrived or the line is gone.
void ReadUntilArrived(int fd, std::size_t count, std::size_t& arrived) {
  char buffer[65536];
  while (arrived < count) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    arrived += static_cast<std::size_t>(got);
  }
}

class HostLines : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallSignalHandlers();
    host::TakeTerminationSignal();
  }
  void TearDown() override { host::TakeTerminationSignal(); }
};

TEST_F(HostLines, ASocketFromTheBbsIsOpenedOnceAndSpeaksTelnet) {
  line_test::SocketPair pair;
  auto door = Door(2, "fd:" + std::to_string(pair.door.get()));
  std::string failure;
  host::CallerLine* line = door->OpenLine(2, failure);
  ASSERT_NE(line, nullptr) << failure;
  EXPECT_EQ(door->OpenLine(2, failure), line);
  EXPECT_EQ(ReadExactly(pair.caller.get(), kOpening.size()), kOpening);
  door->Finish(host::ScreenImage{});
  EXPECT_GE(fcntl(pair.door.get(), F_GETFD), 0) << "the BBS's socket is not the door's to close";
}

TEST_F(HostLines, ATcpLineWaitsForOneCallerAndSaysWhereItListens) {
  auto door = Door(1, "tcp:127.0.0.1:0");
  Fd caller;
  std::uint16_t listening_port = 0;
  door->SetListeningHook([&](std::uint16_t port) {
    listening_port = port;
    caller = ConnectTo(port);  // the caller rings before the door looks
  });
  std::string failure;
  testing::internal::CaptureStderr();
  host::CallerLine* line = door->OpenLine(1, failure);
  const std::string notice = testing::internal::GetCapturedStderr();
  ASSERT_NE(line, nullptr) << failure;
  EXPECT_EQ(notice, "wallnote: COM1: waiting for a caller on 127.0.0.1:" + std::to_string(listening_port) +
                        " (Ctrl-C ends the wait)\n");
  EXPECT_EQ(door->OpenLine(1, failure), line);
  EXPECT_EQ(ReadExactly(caller.get(), kOpening.size()), kOpening);

  ASSERT_TRUE(WriteAll(caller.get(), "hi\r\n"));
  door->WaitForInput(door->MonotonicUs() + kFarDeadlineUs);
  std::uint8_t bytes[8];
  ASSERT_EQ(line->Receive(bytes, sizeof bytes), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "hi\r");
  EXPECT_FALSE(ConnectTo(listening_port).get() >= 0) << "one caller only: the door stopped listening";
  door->Finish(host::ScreenImage{});
}

TEST_F(HostLines, ATerminationSignalEndsTheWaitForACallerAndStaysPending) {
  auto door = Door(3, "tcp:127.0.0.1:0");
  std::uint16_t listening_port = 0;
  door->SetListeningHook([&](std::uint16_t port) {
    listening_port = port;
    raise(SIGTERM);
  });
  std::string failure;
  testing::internal::CaptureStderr();
  EXPECT_EQ(door->OpenLine(3, failure), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(failure,
            "COM3: the wait for a caller on 127.0.0.1:" + std::to_string(listening_port) + " was ended by a signal");
  EXPECT_EQ(door->TakeSignal(), SIGTERM) << "for the door's end path: 128 + 15";
}

TEST_F(HostLines, CtrlCOnTheSysopsTerminalEndsTheWaitAsSigint) {
  line_test::PseudoTerminal terminal;
  ASSERT_GE(terminal.slave.get(), 0);
  host::LinuxHost door(terminal.slave.get(), terminal.slave.get(), true, "xterm", Choices(1, "tcp:127.0.0.1:0"));
  door.SetListeningHook([&](std::uint16_t) { ASSERT_TRUE(WriteAll(terminal.master.get(), "\x03")); });
  std::string failure;
  EXPECT_EQ(door.OpenLine(1, failure), nullptr);
  EXPECT_EQ(door.TakeSignal(), SIGINT);
  std::string shown;
  for (std::string piece = ReadAvailable(terminal.master.get()); !piece.empty();
       piece = ReadAvailable(terminal.master.get())) {
    shown += piece;
  }
  EXPECT_NE(shown.find("waiting for a caller on 127.0.0.1:"), std::string::npos)
      << "the sysop's screen did not say where the door listens: " << shown;
  door.Finish(door.LastPresented());
}

struct UnopenableCase {
  std::string name;
  int com_number;
  std::string setting;
  std::string failure;
};

void PrintTo(const UnopenableCase& c, std::ostream* out) { *out << c.name; }

class UnopenableLine : public ::testing::TestWithParam<UnopenableCase> {
 protected:
  void SetUp() override { host::InstallSignalHandlers(); }
};

TEST_P(UnopenableLine, GivesNoLineAndAPlainReasonAtOnce) {
  const UnopenableCase& c = GetParam();
  const int com_number = c.com_number >= 1 && c.com_number <= host::kComPorts ? c.com_number : 1;
  auto door = Door(com_number, c.setting);
  std::string failure;
  EXPECT_EQ(door->OpenLine(c.com_number, failure), nullptr);
  EXPECT_EQ(failure, c.failure);
  EXPECT_EQ(failure.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnopenableLine,
    ::testing::Values(
        UnopenableCase{"BadSetting", 1, "fd:x", "COM1: WALLNOTE_COM1 is \"fd:x\": \"x\" is not a descriptor number"},
        UnopenableCase{"DescriptorNotOpen", 2, "fd:900", "COM2: descriptor 900 is not open"},
        UnopenableCase{"DescriptorNotASocket", 2, "fd:0:raw", "COM2: descriptor 0 is not a socket"},
        UnopenableCase{"NoSuchDevice", 3, "/dev/wallnote-no-such-modem",
                       "COM3: cannot open /dev/wallnote-no-such-modem: No such file or directory"},
        UnopenableCase{"NotADevice", 4, "/dev/null", "COM4: /dev/null is not a serial device"},
        UnopenableCase{"AddressOfAnotherMachine", 1, "tcp:192.0.2.1:2323",
                       "COM1: cannot listen on 192.0.2.1:2323: Cannot assign requested address"},
        UnopenableCase{"NoSuchPort", 5, "", "COM5: there is no such port (COM1-COM4)"}),
    [](const ::testing::TestParamInfo<UnopenableCase>& param) { return param.param.name; });

TEST_F(HostLines, AnUnsetPortsMissingDeviceNamesTheSetting) {
  host::ComLineChoices choices = host::DefaultLineChoices();
  choices[1].setting.device_path = "/dev/wallnote-no-such-modem";  // as if /dev/ttyS1 were missing
  host::LinuxHost door(0, 1, false, nullptr, choices);
  std::string failure;
  EXPECT_EQ(door.OpenLine(2, failure), nullptr);
  EXPECT_EQ(failure,
            "COM2: cannot open /dev/wallnote-no-such-modem: No such file or directory (WALLNOTE_COM2 chooses the "
            "line behind the port)");
}

TEST_F(HostLines, APortInUseCannotBeListenedOn) {
  line_test::LoopbackConnection taken;  // its listener is gone; take a port that listens
  Fd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener.get(), 1), 0);
  ASSERT_EQ(getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  auto door = Door(1, "tcp:127.0.0.1:" + port);
  std::string failure;
  EXPECT_EQ(door->OpenLine(1, failure), nullptr);
  EXPECT_EQ(failure, "COM1: cannot listen on 127.0.0.1:" + port + ": Address already in use");
}

TEST_F(HostLines, ACallersByteEndsTheWait) {
  line_test::SocketPair pair;
  auto door = Door(1, "fd:" + std::to_string(pair.door.get()) + ":raw");
  std::string failure;
  host::CallerLine* line = door->OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  std::thread caller([&] { WriteAll(pair.caller.get(), "k"); });
  const std::int64_t deadline_us = door->MonotonicUs() + kFarDeadlineUs;
  door->WaitForInput(deadline_us);
  caller.join();
  EXPECT_LT(door->MonotonicUs(), deadline_us);
  std::uint8_t byte = 0;
  ASSERT_EQ(line->Receive(&byte, 1), 1u);
  EXPECT_EQ(byte, 'k');
}

TEST_F(HostLines, ACallersGoingEndsTheWait) {
  line_test::SocketPair pair;
  auto door = Door(1, "fd:" + std::to_string(pair.door.get()) + ":raw");
  std::string failure;
  host::CallerLine* line = door->OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  std::thread caller([&] { pair.caller.Close(); });
  const std::int64_t deadline_us = door->MonotonicUs() + kFarDeadlineUs;
  door->WaitForInput(deadline_us);
  caller.join();
  EXPECT_LT(door->MonotonicUs(), deadline_us);
  EXPECT_FALSE(line->Carrier());
}

TEST_F(HostLines, OutputTheCallerCouldNotTakeDrainsWhileTheDoorWaits) {
  line_test::SocketPair pair;
  // the smallest socket buffer: the line's buffered output takes several writes, each
  // after the caller has read, however quickly the caller reads
  const int smallest = 1;
  ASSERT_EQ(setsockopt(pair.door.get(), SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest), 0);
  auto door = Door(1, "fd:" + std::to_string(pair.door.get()) + ":raw");
  std::string failure;
  host::CallerLine* line = door->OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  // the caller reads nothing yet: the socket and then the line fill up
  const std::size_t taken = FillLine(*line, 'o');
  // the caller reads all of it as it comes, then answers: only a wait that keeps writing
  // lets the answer come at all
  std::size_t arrived = 0;
  std::thread caller([&] {
    ReadUntilArrived(pair.caller.get(), taken, arrived);
    WriteAll(pair.caller.get(), "!");
  });
  const std::int64_t deadline_us = door->MonotonicUs() + kFarDeadlineUs;
  door->WaitForInput(deadline_us);
  caller.join();
  EXPECT_LT(door->MonotonicUs(), deadline_us) << "the wait slept while output was stuck";
  EXPECT_EQ(arrived, taken);
  EXPECT_TRUE(line->ClearToSend());
}

// A door whose output filled the line sleeps until the caller has taken it, not until the
// next tick: as a modem raising CTS, room for output ends the wait, so a fast caller gets
// the door's output at the line's own speed.
TEST_F(HostLines, RoomForOutputEndsTheWait) {
  line_test::SocketPair pair;
  auto door = Door(1, "fd:" + std::to_string(pair.door.get()) + ":raw");
  std::string failure;
  host::CallerLine* line = door->OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  const std::size_t taken = FillLine(*line, 'r');
  std::size_t arrived = 0;
  std::thread caller([&] { ReadUntilArrived(pair.caller.get(), taken, arrived); });
  const std::int64_t deadline_us = door->MonotonicUs() + kFarDeadlineUs;
  while (!line->ClearToSend() && door->MonotonicUs() < deadline_us) door->WaitForInput(deadline_us);
  EXPECT_LT(door->MonotonicUs(), deadline_us) << "the wait slept on after the caller had made room";
  EXPECT_TRUE(line->ClearToSend());
  door->Finish(host::ScreenImage{});
  caller.join();
  EXPECT_EQ(arrived, taken);
}

TEST_F(HostLines, AtTheEndTheCallerGetsTheLastOutput) {
  line_test::SocketPair pair;
  const int smallest = 1;
  ASSERT_EQ(setsockopt(pair.door.get(), SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest), 0);
  auto door = Door(1, "fd:" + std::to_string(pair.door.get()) + ":raw");
  std::string failure;
  host::CallerLine* line = door->OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  const std::size_t taken = FillLine(*line, 'e');
  std::size_t arrived = 0;
  std::thread caller([&] { ReadUntilArrived(pair.caller.get(), taken, arrived); });
  door->Finish(host::ScreenImage{});
  pair.door.Close();  // what the door wrote still arrives; what it left behind never does
  caller.join();
  EXPECT_EQ(arrived, taken);
}

}  // namespace
