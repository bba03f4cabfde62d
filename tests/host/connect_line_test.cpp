// A connect: line as the Linux host opens it: the door connects to a port that the BBS
// listens on and serves the caller there as on fd:N (telnet, or raw); a BBS that refuses,
// never answers or accepts and then resets is a line that cannot be opened, or a caller
// who has gone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "host/line/line_settings.h"
#include "host/line/linux_tcp_connector.h"
#include "host/linux_host.h"
#include "host/system/linux_signals.h"
#include "line_test_support.h"

namespace {

using line_test::Fd;
using line_test::ReadExactly;
using line_test::WriteAll;

const std::string kOpening("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);
constexpr std::int64_t kFarDeadlineUs = 30'000'000;

// A socket bound to a free port on 127.0.0.1, and the port (0 when there is none).
Fd BoundSocket(std::uint16_t& port) {
  Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  port = 0;
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  return fd;
}

// The BBS's end: a socket listening on 127.0.0.1 with the given backlog, on a free port.
struct BbsListener {
  Fd fd;
  std::uint16_t port = 0;
  explicit BbsListener(int backlog = 1) {
    fd = BoundSocket(port);
    if (port != 0 && listen(fd.get(), backlog) != 0) port = 0;
  }
  Fd Accept() const { return Fd(accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC)); }

  // A backlog of 0: the queue of connections not yet taken holds one.
  static constexpr int kQueueOfOne = 0;
  // With kQueueOfOne, a connection that the BBS never takes: its queue is then full, and it
  // drops the SYN of every further connect, which hangs.
  Fd FillQueue() const {
    Fd queued(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(queued.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return Fd();
    return queued;
  }
};

// A port on 127.0.0.1 where nothing listens, held while the test runs: bound but not
// listening, so a connect to it is refused, and the system gives it to no other program.
struct ClosedPort {
  std::uint16_t port = 0;
  Fd fd = BoundSocket(port);
};

std::unique_ptr<host::LinuxHost> Door(int com_number, const std::string& value) {
  host::ComLineChoices choices = host::DefaultLineChoices();
  choices[static_cast<std::size_t>(com_number - 1)] = host::ParseLineSetting(com_number, value);
  return std::make_unique<host::LinuxHost>(0, 1, false, nullptr, choices);
}

class ConnectLine : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallSignalHandlers();
    host::TakeTerminationSignal();
  }
  void TearDown() override { host::TakeTerminationSignal(); }
};

struct ConnectForm {
  std::string name;
  std::string suffix;   // after connect:127.0.0.1:PORT
  std::string opening;  // what the BBS's end gets first
};

void PrintTo(const ConnectForm& c, std::ostream* out) { *out << c.name; }

class ConnectedLine : public ConnectLine, public ::testing::WithParamInterface<ConnectForm> {};

TEST_P(ConnectedLine, ServesTheCallerOnTheBbsPort) {
  const ConnectForm& c = GetParam();
  const BbsListener bbs;
  ASSERT_NE(bbs.port, 0);
  auto door = Door(2, "connect:127.0.0.1:" + std::to_string(bbs.port) + c.suffix);
  std::string failure;
  host::CallerLine* line = door->OpenLine(2, failure);
  ASSERT_NE(line, nullptr) << failure;
  EXPECT_EQ(door->OpenLine(2, failure), line) << "one connection, opened once";
  const Fd caller = bbs.Accept();
  ASSERT_GE(caller.get(), 0);
  if (!c.opening.empty()) {
    EXPECT_EQ(ReadExactly(caller.get(), c.opening.size()), c.opening);
  }

  const std::string from_door = "wall\xff";
  line->Send(reinterpret_cast<const std::uint8_t*>(from_door.data()), from_door.size());
  ASSERT_TRUE(WriteAll(caller.get(), "hi\r\n"));
  door->WaitForInput(door->MonotonicUs() + kFarDeadlineUs);
  std::uint8_t bytes[8];
  const std::size_t count = line->Receive(bytes, sizeof bytes);
  const std::string typed(reinterpret_cast<char*>(bytes), count);
  const bool telnet = !c.opening.empty();
  EXPECT_EQ(typed, telnet ? "hi\r" : "hi\r\n");
  // raw: the first bytes are the door's own, no telnet before them
  EXPECT_EQ(ReadExactly(caller.get(), telnet ? 6 : 5), telnet ? "wall\xff\xff" : "wall\xff");
  EXPECT_TRUE(line->Carrier());
  door->Finish(host::ScreenImage{});
}

INSTANTIATE_TEST_SUITE_P(Forms, ConnectedLine,
                         ::testing::Values(ConnectForm{"Telnet", "", kOpening}, ConnectForm{"Raw", ":raw", ""},
                                           ConnectForm{"RawCapitals", ":RAW", ""}),
                         [](const ::testing::TestParamInfo<ConnectForm>& param) { return param.param.name; });

TEST_F(ConnectLine, AClosedPortIsALineThatCannotBeOpened) {
  const ClosedPort closed;
  const std::uint16_t port = closed.port;
  ASSERT_NE(port, 0);
  auto door = Door(1, "connect:127.0.0.1:" + std::to_string(port));
  std::string failure;
  EXPECT_EQ(door->OpenLine(1, failure), nullptr);
  EXPECT_EQ(failure, "COM1: cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

// An address of each family on the loopback, at `port`.
host::TcpConnector::Candidate Loopback6(std::uint16_t port) {
  host::TcpConnector::Candidate candidate;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  address.sin6_port = htons(port);
  std::memcpy(&candidate.address, &address, sizeof address);
  candidate.size = sizeof address;
  candidate.family = AF_INET6;
  return candidate;
}
host::TcpConnector::Candidate Loopback4(std::uint16_t port) {
  host::TcpConnector::Candidate candidate;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  std::memcpy(&candidate.address, &address, sizeof address);
  candidate.size = sizeof address;
  candidate.family = AF_INET;
  return candidate;
}

// The connection once made, waiting on the connector as the host does; -1 with `failure`
// when every address refused.
int Connected(host::TcpConnector& connector, std::string& failure) {
  while (true) {
    const int fd = connector.TakeConnection(failure);
    if (fd >= 0 || !failure.empty()) return fd;
    pollfd entry{connector.Fd(), POLLOUT, 0};
    if (poll(&entry, 1, static_cast<int>(kFarDeadlineUs / 1000)) != 1) return -1;
  }
}

// "localhost" gives ::1 and then 127.0.0.1 on many systems; a BBS listening on IPv4 alone
// refuses the first, and the second answers.
TEST_F(ConnectLine, AnAddressThatRefusesIsFollowedByTheNextOne) {
  const Fd probe(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (probe.get() < 0) GTEST_SKIP() << "no IPv6 here";
  const BbsListener bbs;
  ASSERT_NE(bbs.port, 0);
  host::TcpConnector connector;
  std::string failure;
  ASSERT_TRUE(connector.StartOn({Loopback6(bbs.port), Loopback4(bbs.port)}, "localhost:" + std::to_string(bbs.port),
                                failure))
      << failure;
  const Fd door(Connected(connector, failure));
  ASSERT_GE(door.get(), 0) << failure;
  const Fd caller = bbs.Accept();
  EXPECT_GE(caller.get(), 0);
  ASSERT_TRUE(WriteAll(door.get(), "hi"));
  EXPECT_EQ(ReadExactly(caller.get(), 2), "hi");

  host::TcpConnector none;
  const ClosedPort closed_port;
  const std::uint16_t closed = closed_port.port;
  failure.clear();
  if (none.StartOn({Loopback6(closed), Loopback4(closed)}, "localhost:" + std::to_string(closed), failure)) {
    EXPECT_LT(Connected(none, failure), 0);
  }
  EXPECT_EQ(failure, "cannot connect to localhost:" + std::to_string(closed) + ": Connection refused");
}

TEST_F(ConnectLine, ALocalhostLineReachesABbsOnIpv4Alone) {
  const BbsListener bbs;
  ASSERT_NE(bbs.port, 0);
  auto door = Door(1, "connect:localhost:" + std::to_string(bbs.port) + ":raw");
  std::string failure;
  host::CallerLine* line = door->OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  const Fd caller = bbs.Accept();
  ASSERT_GE(caller.get(), 0);
  line->Send(reinterpret_cast<const std::uint8_t*>("ok"), 2);
  line->Flush();
  EXPECT_EQ(ReadExactly(caller.get(), 2), "ok");
  door->Finish(host::ScreenImage{});
}

// A BBS whose queue of connections is full drops the door's SYN: the connect hangs, and the
// door gives up after its time-out instead of waiting for ever.
TEST_F(ConnectLine, ABbsThatNeverAnswersIsGivenUpAfterTheTimeOut) {
  const BbsListener bbs(BbsListener::kQueueOfOne);
  ASSERT_NE(bbs.port, 0);
  const Fd queued = bbs.FillQueue();
  ASSERT_GE(queued.get(), 0);
  auto door = Door(1, "connect:127.0.0.1:" + std::to_string(bbs.port));
  door->SetConnectTimeoutUs(300'000);
  std::string failure;
  const std::int64_t start_us = door->MonotonicUs();
  EXPECT_EQ(door->OpenLine(1, failure), nullptr);
  EXPECT_EQ(failure, "COM1: cannot connect to 127.0.0.1:" + std::to_string(bbs.port) + ": no answer within 300 ms");
  EXPECT_GE(door->MonotonicUs() - start_us, 300'000);
  EXPECT_LT(door->MonotonicUs() - start_us, kFarDeadlineUs);
}

TEST_F(ConnectLine, ABbsThatAcceptsAndResetsIsACallerWhoHasGone) {
  const BbsListener bbs;
  ASSERT_NE(bbs.port, 0);
  auto door = Door(1, "connect:127.0.0.1:" + std::to_string(bbs.port));
  std::string failure;
  host::CallerLine* line = door->OpenLine(1, failure);
  ASSERT_NE(line, nullptr) << failure;
  {
    const Fd caller = bbs.Accept();
    ASSERT_GE(caller.get(), 0);
    const linger reset{1, 0};  // close with a reset, not a goodbye
    ASSERT_EQ(setsockopt(caller.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  }
  const std::int64_t deadline_us = door->MonotonicUs() + kFarDeadlineUs;
  while (line->Carrier() && door->MonotonicUs() < deadline_us) door->WaitForInput(deadline_us);
  EXPECT_FALSE(line->Carrier());
  const std::string more = "after the reset";
  line->Send(reinterpret_cast<const std::uint8_t*>(more.data()), more.size());  // dropped, no SIGPIPE
  door->Finish(host::ScreenImage{});
}

TEST_F(ConnectLine, ATerminationSignalEndsTheConnectAndStaysPending) {
  const BbsListener bbs(BbsListener::kQueueOfOne);
  ASSERT_NE(bbs.port, 0);
  const Fd queued = bbs.FillQueue();
  ASSERT_GE(queued.get(), 0);
  raise(SIGTERM);
  auto door = Door(1, "connect:127.0.0.1:" + std::to_string(bbs.port));
  std::string failure;
  EXPECT_EQ(door->OpenLine(1, failure), nullptr);
  EXPECT_EQ(failure, "COM1: the connection to 127.0.0.1:" + std::to_string(bbs.port) + " was ended by a signal");
  EXPECT_EQ(door->TakeSignal(), SIGTERM);
}

}  // namespace
