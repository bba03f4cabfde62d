// The caller on a connected socket (fd:N in telnet, fd:N:raw), over real socket pairs and
// loopback TCP: what goes out and comes in, the opening negotiation, back-pressure, floods,
// and a caller that goes.
#include "host/line/linux_socket_line.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "line_test_support.h"

namespace {

using host::DescriptorLine;
using line_test::Fd;
using line_test::ManualClock;
using line_test::ReadAvailable;
using line_test::ReadExactly;
using line_test::ReceiveAll;
using line_test::SendText;
using line_test::WriteAll;

// The length is given because the bytes hold zeros: built from the literal alone, the string would
// stop before the first 0x00 and keep 11 of the 15 bytes. Each group of three is IAC, WILL or DO,
// and an option: WILL ECHO, WILL and DO SUPPRESS-GO-AHEAD, WILL and DO BINARY.
const std::string kOpening("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);

// EXPECT rather than ASSERT, since a gtest ASSERT can only return from a void function. The reason
// for a refusal is printed with the failed check.
std::unique_ptr<host::SocketLine> Open(int fd, bool telnet, ManualClock& clock) {
  std::string failure;
  auto line = host::OpenSocketLine(fd, telnet, false, clock.Function(), failure);
  EXPECT_NE(line, nullptr) << failure;
  return line;
}

// SIGPIPE as a process that has not ignored it sees it: a write that raised it would end
// the test binary.
class DefaultSigpipe {
 public:
  // signal() hands back the handler it replaces, which the destructor needs to put the process as
  // it was for the tests that follow.
  DefaultSigpipe() { previous_ = signal(SIGPIPE, SIG_DFL); }
  ~DefaultSigpipe() { signal(SIGPIPE, previous_); }
  DefaultSigpipe(const DefaultSigpipe&) = delete;
  DefaultSigpipe& operator=(const DefaultSigpipe&) = delete;

 private:
  sighandler_t previous_;
};

// Bytes 0-255 over and over, `size` of them.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // 7 is odd, so i * 7 % 256 takes each value once before repeating: 0, 7, 14 and so on. 0xFF
  // comes at index 73 (511 % 256 = 255) and then every 256 bytes, so 4096 bytes hold 16 of them
  // and grow to 4112 in telnet form.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

// The telnet form of data: every 0xFF doubled.
std::string Escaped(const std::string& data) {
  std::string bytes;
  for (const char c : data) {
    bytes += c;
    if (c == '\xff') bytes += c;
  }
  return bytes;
}

// The test neither sends nor flushes, so the negotiation has to go out as part of opening the
// line.
TEST(SocketLine, TelnetOpensWithTheDoorsNegotiation) {
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), true, clock);
  EXPECT_EQ(ReadExactly(pair.caller.get(), kOpening.size()), kOpening);
}

TEST(SocketLine, TelnetDataBothWays) {
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), true, clock);
  ReadExactly(pair.caller.get(), kOpening.size());

  // One write covers the decoding rules: a doubled 0xFF is one data byte, CR LF and CR NUL are
  // both a plain CR, and IAC DO TERMINAL-TYPE is taken out of the data. The lengths are explicit
  // because of the NUL in the second part.
  ASSERT_TRUE(WriteAll(pair.caller.get(), std::string("hi\xff\xff\r\n\xff\xfd\x18", 9) + std::string("x\r\0y", 4)));
  EXPECT_EQ(ReceiveAll(*line, clock), "hi\xff\rx\ry");
  line->Flush();
  // FF FC 18 is IAC WONT TERMINAL-TYPE. The opening was read off earlier, so the answer is all
  // there is to read.
  EXPECT_EQ(ReadAvailable(pair.caller.get()), "\xff\xfc\x18") << "terminal type refused";

  // The count returned is of the door's bytes, 3, though 4 go out on the wire. The literal is
  // split because b is a hex digit and would be read as part of the escape.
  EXPECT_EQ(SendText(*line, "a\xff" "b"), 3u);
  line->Flush();
  EXPECT_EQ(ReadAvailable(pair.caller.get()), "a\xff\xff" "b");
}

// The caller offers its window size and sends it (NAWS): the first size is taken quietly, a
// new one reaches the door as Ctrl-R, its request to draw the screen again.
TEST(SocketLine, ANewWindowSizeIsARequestToDrawAgain) {
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), true, clock);
  ReadExactly(pair.caller.get(), kOpening.size());
  const std::string will_naws("\xff\xfb\x1f", 3);
  // IAC SB NAWS, then width and height as two bytes each, high byte first, then IAC SE. 0x50 by
  // 0x18 is 80 by 24; in the next one 0x84 by 0x2B is 132 by 43.
  const std::string size_80x24("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9);
  const std::string size_132x43("\xff\xfa\x1f\x00\x84\x00\x2b\xff\xf0", 9);
  ASSERT_TRUE(WriteAll(pair.caller.get(), will_naws + size_80x24 + "a"));
  EXPECT_EQ(ReceiveAll(*line, clock), "a");
  line->Flush();
  EXPECT_EQ(ReadAvailable(pair.caller.get()), "\xff\xfd\x1f") << "the offer is taken";
  ASSERT_TRUE(WriteAll(pair.caller.get(), size_132x43 + "b"));
  // The size report stands before the b on the wire, yet its Ctrl-R (0x12) is expected after it,
  // behind the data that came in with it.
  EXPECT_EQ(ReceiveAll(*line, clock), "b\x12");
  ASSERT_TRUE(WriteAll(pair.caller.get(), size_132x43));
  EXPECT_EQ(ReceiveAll(*line, clock), "") << "the same size again asks nothing";
}

TEST(SocketLine, RawPassesEveryByteAsItIs) {
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), false, clock);
  // Flushed first, so that an opening left waiting in the buffer would show up here too.
  line->Flush();
  EXPECT_EQ(ReadAvailable(pair.caller.get()), "") << "no negotiation on a raw line";
  // Bytes that telnet would change: a DO TERMINAL-TYPE request, CR NUL and a doubled 0xFF. The
  // final read must equal what the door sent, so an answer to the request would fail it as well.
  const std::string bytes("\xff\xfd\x18\r\0\xff\xff", 7);
  ASSERT_TRUE(WriteAll(pair.caller.get(), bytes));
  EXPECT_EQ(ReceiveAll(*line, clock), bytes);
  EXPECT_EQ(SendText(*line, bytes), bytes.size());
  line->Flush();
  EXPECT_EQ(ReadAvailable(pair.caller.get()), bytes);
}

TEST(SocketLine, OutputWaitsInTheBufferUntilFlushed) {
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), false, clock);
  // One call a byte, so a line that wrote on each small send would be caught by the empty read
  // that follows.
  for (const char c : std::string("one byte at a time")) SendText(*line, std::string(1, c));
  EXPECT_EQ(ReadAvailable(pair.caller.get()), "");
  EXPECT_EQ(line->UnsentBytes(), 18u);
  line->Flush();
  EXPECT_EQ(ReadAvailable(pair.caller.get()), "one byte at a time");
  EXPECT_EQ(line->UnsentBytes(), 0u);
}

TEST(SocketLine, BytesSentOneAtATimeWaitAsTheyWillGoOut) {
  struct Case {
    const char* name;
    bool telnet;
    // What UnsentBytes must report after the five door bytes. Three of them are 0xFF, so telnet
    // holds 5 + 3 = 8 and raw holds 5.
    std::size_t held;
    std::string wire;
  };
  const std::string door_bytes("a\xff" "b\xff\xff", 5);
  for (const Case& c : {Case{"raw", false, 5, door_bytes}, Case{"telnet", true, 8, Escaped(door_bytes)}}) {
    line_test::SocketPair pair;
    ManualClock clock;
    auto line = Open(pair.door.get(), c.telnet, clock);
    if (c.telnet) ReadExactly(pair.caller.get(), kOpening.size());
    // A 0xFF still counts as one byte taken, although on telnet it occupies two in the buffer.
    for (const char byte : door_bytes) ASSERT_EQ(SendText(*line, std::string(1, byte)), 1u) << c.name;
    EXPECT_EQ(ReadAvailable(pair.caller.get()), "") << c.name;
    EXPECT_EQ(line->UnsentBytes(), c.held) << c.name << ": counted as they will be written";
    line->Flush();
    EXPECT_EQ(ReadAvailable(pair.caller.get()), c.wire) << c.name;
    EXPECT_EQ(line->UnsentBytes(), 0u) << c.name;
  }
}

// The answer has to join the same queue as the data. Written straight to the socket, it would
// overtake "before", which is still waiting unflushed when the request is read.
TEST(SocketLine, AnswersToTheCallersNegotiationFollowTheBytesSentBeforeIt) {
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), true, clock);
  ReadExactly(pair.caller.get(), kOpening.size());
  for (const char byte : std::string("before")) SendText(*line, std::string(1, byte));
  ASSERT_TRUE(WriteAll(pair.caller.get(), "\xff\xfd\x18"));  // DO TERMINAL-TYPE
  EXPECT_EQ(ReceiveAll(*line, clock), "");
  SendText(*line, "after");
  line->Flush();
  EXPECT_EQ(ReadAvailable(pair.caller.get()), "before\xff\xfc\x18" "after");
}

TEST(SocketLine, ReceiveLooksAtTheSocketOnlyAfterTheCheckInterval) {
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), false, clock);
  std::uint8_t byte = 0;
  ASSERT_TRUE(WriteAll(pair.caller.get(), "a"));
  clock.PassReadInterval();
  ASSERT_EQ(line->Receive(&byte, 1), 1u);
  ASSERT_TRUE(WriteAll(pair.caller.get(), "b"));
  // The b is already in the socket, but the manual clock has not moved since the last look, so
  // Receive must report nothing. Moving the clock on is what lets the next call find it.
  EXPECT_EQ(line->Receive(&byte, 1), 0u) << "read again before the interval";
  clock.PassReadInterval();
  ASSERT_EQ(line->Receive(&byte, 1), 1u);
  EXPECT_EQ(byte, 'b');
}

// The parameter is true for telnet and false for raw.
class SocketLineKinds : public ::testing::TestWithParam<bool> {};

TEST_P(SocketLineKinds, ASlowCallerShowsAsClearToSendLowAndGetsEveryByte) {
  const bool telnet = GetParam();
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), telnet, clock);
  if (telnet) ReadExactly(pair.caller.get(), kOpening.size());

  // the caller reads nothing: the socket fills, then the line's buffer
  const std::string chunk = Pattern(4096);
  std::string taken;
  // The bound is about 40 MB of chunks, so a line that never drops clear to send fails the
  // assertion below instead of looping for ever.
  for (int i = 0; i < 10'000 && line->ClearToSend(); ++i) {
    const std::size_t count = line->Send(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
    // Send may take only part of a chunk, so just the accepted bytes are recorded. They alone are
    // what the caller is owed.
    taken += chunk.substr(0, count);
    ASSERT_LE(line->UnsentBytes(), DescriptorLine::kSendBufferBytes + DescriptorLine::kAnswerReserveBytes);
  }
  ASSERT_FALSE(line->ClearToSend());
  // A full buffer is back-pressure, not a hang-up, and the two must stay distinct.
  EXPECT_TRUE(line->Carrier());

  // the caller catches up
  const std::string expected = telnet ? Escaped(taken) : taken;
  std::string arrived;
  // Reading and flushing take turns, because each read makes room in the socket for the next part
  // of the line's buffer.
  for (int i = 0; i < 10'000 && arrived.size() < expected.size(); ++i) {
    arrived += ReadAvailable(pair.caller.get());
    line->Flush();
  }
  ASSERT_EQ(arrived.size(), expected.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole of both strings.
  EXPECT_TRUE(arrived == expected) << "the bytes came out changed or out of order";
  EXPECT_TRUE(line->ClearToSend());
}

TEST_P(SocketLineKinds, ASlowCallerFillsTheBufferByteByByteAndGetsEveryByte) {
  const bool telnet = GetParam();
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), telnet, clock);
  if (telnet) ReadExactly(pair.caller.get(), kOpening.size());

  // as the UART sends: one byte a call, while clear to send; the caller reads nothing. Every
  // other byte is 0xFF, which telnet sends as two.
  const std::string pattern = Pattern(4096);
  std::string taken;
  for (std::size_t i = 0; i < (std::size_t{64} << 20) && line->ClearToSend(); ++i) {
    // Even positions are 0xFF and odd ones come from the pattern, which has a 0xFF of its own at
    // index 73. Positions 72 to 74 are therefore three in a row, six bytes on telnet.
    const char byte = i % 2 == 0 ? '\xff' : pattern[i % pattern.size()];
    // Clear to send is a promise that the next byte fits whatever it is, including a 0xFF that
    // needs two places on telnet.
    ASSERT_EQ(SendText(*line, std::string(1, byte)), 1u) << "clear to send, yet not taken";
    taken += byte;
    ASSERT_LE(line->UnsentBytes(), DescriptorLine::kSendBufferBytes);
  }
  ASSERT_FALSE(line->ClearToSend());
  // Telnet may stop with one place free, since a 0xFF would not fit in it; raw must fill the
  // buffer to the last byte. With the upper limit checked in the loop, raw has to end at exactly
  // kSendBufferBytes.
  EXPECT_GT(line->UnsentBytes() + (telnet ? 2 : 1), DescriptorLine::kSendBufferBytes) << "the buffer is full";

  const std::string expected = telnet ? Escaped(taken) : taken;
  std::string arrived;
  for (int i = 0; i < 100'000 && arrived.size() < expected.size(); ++i) {
    arrived += ReadAvailable(pair.caller.get());
    line->Flush();
  }
  ASSERT_EQ(arrived.size(), expected.size());
  EXPECT_TRUE(arrived == expected) << "the bytes came out changed or out of order";
}

TEST_P(SocketLineKinds, AFloodWhileNothingIsReadHoldsLittleAndLosesNothing) {
  const bool telnet = GetParam();
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), telnet, clock);
  // 1 MiB, which holds 4096 bytes of 0xFF, so the telnet form is 1,052,672 bytes long.
  const std::string data = Pattern(1 << 20);
  const std::string wire = telnet ? Escaped(data) : data;

  std::size_t sent = 0;
  std::string received;
  for (int round = 0; round < 100'000 && received.size() < data.size(); ++round) {
    // the caller writes as much as the socket takes
    while (sent < wire.size()) {
      // Caller and door share this thread, so a blocking send on a full socket would hang the
      // test. A short count may split a doubled 0xFF between two sends, and the line has to join
      // the halves again.
      const ssize_t count = send(pair.caller.get(), wire.data() + sent, wire.size() - sent, MSG_DONTWAIT);
      if (count <= 0) break;
      sent += static_cast<std::size_t>(count);
    }
    // the door waits without reading: the line holds no more than its buffer
    for (int pump = 0; pump < 3; ++pump) line->Pump();
    ASSERT_LE(line->ReceivedBytes(), DescriptorLine::kReceiveBufferBytes);
    // The door reads on odd rounds only. On even rounds the pumps meet a buffer nobody empties,
    // and what does not fit has to stay in the socket.
    if (round % 2 == 1) received += ReceiveAll(*line, clock);
  }
  ASSERT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data) << "bytes lost, changed or out of order";
}

INSTANTIATE_TEST_SUITE_P(TelnetAndRaw, SocketLineKinds, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Telnet" : "Raw"; });

TEST(SocketLine, ACallerWhoHangsUpIsLossOfCarrier) {
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), true, clock);
  ASSERT_TRUE(WriteAll(pair.caller.get(), "bye"));
  pair.caller.Close();
  EXPECT_EQ(ReceiveAll(*line, clock), "bye") << "what came before the hang-up is kept";
  // Checked after the data is drained. Carrier reports the state and stays false, while
  // TakeCarrierLoss reports the event and clears it.
  EXPECT_FALSE(line->Carrier());
  EXPECT_TRUE(line->TakeCarrierLoss());
  EXPECT_FALSE(line->TakeCarrierLoss()) << "told once";
}

TEST(SocketLine, APeerThatVanishesMidWriteIsLossOfCarrierWithoutSigpipe) {
  // Declared before the line, so it is destroyed after it and also covers anything written while
  // the line closes.
  const DefaultSigpipe default_sigpipe;
  line_test::SocketPair pair;
  ManualClock clock;
  auto line = Open(pair.door.get(), false, clock);
  const std::string chunk = Pattern(4096);
  while (line->ClearToSend()) line->Send(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
  // Without bytes left over, the Flush below would have nothing to write and would not meet the
  // closed peer.
  ASSERT_GT(line->UnsentBytes(), 0u);
  pair.caller.Close();
  line->Flush();  // EPIPE, which without MSG_NOSIGNAL would have ended the process
  EXPECT_FALSE(line->Carrier());
  // A driver that waits for clear to send would otherwise wait for ever on a caller who is gone.
  EXPECT_TRUE(line->ClearToSend()) << "a dead line never holds the driver up";
  EXPECT_EQ(line->Send(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()), chunk.size())
      << "taken and dropped";
  EXPECT_EQ(line->UnsentBytes(), 0u);
}

TEST(SocketLine, AResetTcpConnectionMidWriteIsLossOfCarrier) {
  const DefaultSigpipe default_sigpipe;
  line_test::LoopbackConnection connection;
  ASSERT_GE(connection.door.get(), 0);
  ManualClock clock;
  auto line = Open(connection.door.get(), true, clock);
  const std::string chunk = Pattern(4096);
  while (line->ClearToSend()) line->Send(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
  // Linger switched on with a time of zero makes close() drop the connection with a reset instead
  // of the usual orderly end.
  const linger abortive{1, 0};  // close with a reset
  ASSERT_EQ(setsockopt(connection.caller.get(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive), 0);
  connection.caller.Close();
  // The reset reaches the other socket on its own time, even over loopback. Flushing before it is
  // there could find the connection still up.
  ASSERT_TRUE(line_test::WaitReadable(connection.door.get())) << "the reset did not arrive";
  line->Flush();
  EXPECT_FALSE(line->Carrier());
  EXPECT_TRUE(line->ClearToSend());
  EXPECT_EQ(SendText(*line, "more"), 4u);
  std::uint8_t byte = 0;
  // The interval is passed so that the 0 below comes from the dead line and not from a look that
  // was put off.
  clock.PassReadInterval();
  EXPECT_EQ(line->Receive(&byte, 1), 0u);
}

struct BadSocketCase {
  std::string name;
  // A function rather than a descriptor, so each one is made when its test runs and not when the
  // cases are registered.
  std::function<Fd()> make;
  std::string failure;  // with NN for the descriptor's number
};

// gtest finds this by argument type and prints the case's name instead of a dump of the struct's
// bytes.
void PrintTo(const BadSocketCase& c, std::ostream* out) { *out << c.name; }

class BadSocket : public ::testing::TestWithParam<BadSocketCase> {};

TEST_P(BadSocket, IsRefusedWithItsReason) {
  const BadSocketCase& c = GetParam();
  Fd fd = c.make();
  ManualClock clock;
  std::string failure;
  // An Fd without a descriptor is tried as 900, a number expected to be unused. A case whose setup
  // failed also ends up here and fails on the text, as its expected reason is a different one.
  const int number = fd.get() >= 0 ? fd.get() : 900;
  EXPECT_EQ(host::OpenSocketLine(number, true, false, clock.Function(), failure), nullptr);
  std::string expected = c.failure;
  // Each failure text must contain NN: without it find() returns npos and replace() throws. For
  // 900, "descriptor NN is not open" becomes "descriptor 900 is not open".
  expected.replace(expected.find("NN"), 2, std::to_string(number));
  EXPECT_EQ(failure, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, BadSocket,
    ::testing::Values(BadSocketCase{"NotOpen", [] { return Fd(); }, "descriptor NN is not open"},
                      BadSocketCase{"APipe",
                                    [] {
                                      int fds[2];
                                      if (pipe2(fds, O_CLOEXEC) != 0) return Fd();
                                      close(fds[1]);
                                      return Fd(fds[0]);
                                    },
                                    "descriptor NN is not a socket"},
                      BadSocketCase{"NotConnected",
                                    [] { return Fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); },
                                    "the socket on descriptor NN is not connected"},
                      BadSocketCase{"Datagrams",
                                    [] {
                                      // A socketpair is connected from the start, so this one is
                                      // refused for its type and not for lacking a peer.
                                      int fds[2];
                                      if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds) != 0) return Fd();
                                      close(fds[1]);
                                      return Fd(fds[0]);
                                    },
                                    "descriptor NN is not a stream socket"}),
    [](const ::testing::TestParamInfo<BadSocketCase>& param) { return param.param.name; });

}  // namespace
