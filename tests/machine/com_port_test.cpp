// The serial port driver against the UART and interrupt controller models, with a scripted
// caller at the far end of the line: the port table and the interrupt line rule, the
// divisors, flow control, the receive ring's edge, the transmit budget and a closed port.
#include "machine/com_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/fake_host.h"
#include "machine/machine.h"
#include "pc/pc.h"

namespace {

namespace reg = pc::uart;
namespace pic = pc::pic;

constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr double kUsPerTick = 1e6 * 65536.0 / 1193180.0;
constexpr char kXoff = '\x13';
constexpr char kXon = '\x11';

// Bytes of every value but XON and XOFF, in a fixed order.
std::string Paste(std::size_t length) {
  std::string bytes;
  for (std::size_t n = 0; bytes.size() < length; ++n) {
    const auto byte = static_cast<char>((n * 37 + 11) % 256);
    if (byte != kXon && byte != kXoff) bytes.push_back(byte);
  }
  return bytes;
}

class ComPortTest : public ::testing::Test {
 protected:
  ComPortTest() { host.AttachLine(true); }

  void Start() {
    machine.reset();
    pc = std::make_unique<pc::Pc>(host, settings);
    machine = std::make_unique<machine::Machine>(*pc);
  }
  void Open(std::int16_t port, std::int16_t irq_override = 0) {
    Start();
    machine::ComOpen(*machine, port, irq_override);
    ASSERT_TRUE(machine->com.PortOpen);
  }
  // Lets virtual time run to `until_us` as a program waiting for a key does.
  void IdleUntil(std::int64_t until_us) {
    while (host.ElapsedUs() < until_us) pc->IdleUntilNextTick();
  }
  // Bytes from the caller a millisecond from now, and the wait in which they come in.
  void ArriveAndWait(const std::string& bytes) {
    const std::int64_t at_us = host.ElapsedUs() + kUsPerMs;
    line().ArriveAt(at_us, bytes);
    IdleUntil(at_us + kUsPerMs);
  }
  std::string ReadRing() {
    std::string bytes;
    while (machine::ComCharReady(*machine)) bytes.push_back(static_cast<char>(machine::ComReadByte(*machine)));
    return bytes;
  }
  std::size_t RingCount() const {
    return (machine->com.RxHead + machine::kRxRingBytes - machine->com.RxTail) % machine::kRxRingBytes;
  }
  const pc::Uart& Uart(int com_number) const { return pc->ports.SerialPort(com_number); }
  double TicksSince(std::int64_t start_us) const {
    return static_cast<double>(host.ElapsedUs() - start_us) / kUsPerTick;
  }
  host::ScriptedLine& line() { return host.line(); }

  host::FakeHost host;
  pc::PcSettings settings;
  std::unique_ptr<pc::Pc> pc;
  std::unique_ptr<machine::Machine> machine;
};

// ---------------------------------------------------------------- opening and closing

struct PortCase {
  const char* name;
  std::int16_t port;
  std::int16_t irq_override;
  int card_irq;  // the line the card is set to
  std::uint16_t base_address;
  std::uint8_t vector;
  std::uint16_t mask_port;
  std::uint8_t mask_bit;
  std::vector<std::uint16_t> end_of_interrupt_ports;  // in the order written
};
void PrintTo(const PortCase& c, std::ostream* out) { *out << c.name; }

class ComPortTable : public ComPortTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(ComPortTable, OpensReceivesAndClosesOnItsLine) {
  const PortCase& c = GetParam();
  settings.serial_cards[static_cast<std::size_t>(c.port - 1)].irq = c.card_irq;
  Start();
  const std::uint16_t other_mask_port = c.mask_port == pic::kFirstMaskPort ? pic::kSecondMaskPort : pic::kFirstMaskPort;
  const std::uint8_t mask_before = pc->In(c.mask_port);
  const std::uint8_t other_mask_before = pc->In(other_mask_port);
  const pc::FarPointer vector_before = pc->cpu.vectors.Get(c.vector);

  machine::ComOpen(*machine, c.port, c.irq_override);
  const machine::ComPortState& com = machine->com;
  ASSERT_TRUE(com.PortOpen);
  EXPECT_EQ(com.BaseAddress, c.base_address);
  EXPECT_EQ(com.Vector, c.vector);
  EXPECT_EQ(com.MaskBit, c.mask_bit);
  EXPECT_EQ(com.SecondController, c.mask_port == pic::kSecondMaskPort);
  EXPECT_EQ(com.SavedVector, vector_before);
  EXPECT_EQ(pc->cpu.vectors.Get(c.vector), com.HandlerAddress);
  EXPECT_EQ(pc->In(c.mask_port), mask_before & ~c.mask_bit);
  EXPECT_EQ(pc->In(other_mask_port), other_mask_before);
  EXPECT_EQ(host.OpenedPorts(), std::vector<int>{c.port});
  const pc::Uart& uart = Uart(c.port);
  EXPECT_EQ(uart.InterruptEnable(), reg::kIerReceivedData);
  EXPECT_EQ(uart.ModemControl(), reg::kMcrDtr | reg::kMcrRts | reg::kMcrOut2);
  EXPECT_TRUE(uart.FifosOn());
  EXPECT_TRUE(line().Dtr());
  EXPECT_TRUE(line().Rts());

  // a byte from the caller goes through the handler into the ring, and the interrupt ends
  // at the controllers in order
  const std::uint64_t accesses_before = pc->ports.trace.Count();
  ArriveAndWait("q");
  EXPECT_EQ(ReadRing(), "q");
  std::vector<std::uint16_t> end_of_interrupts;
  for (const pc::PortAccess& access : pc->ports.trace.Since(accesses_before)) {
    if (access.write && (access.port == pic::kFirstCommandPort || access.port == pic::kSecondCommandPort)) {
      EXPECT_EQ(access.value, pic::kNonSpecificEoi);
      end_of_interrupts.push_back(access.port);
    }
  }
  EXPECT_EQ(end_of_interrupts, c.end_of_interrupt_ports);

  machine::ComClose(*machine);
  EXPECT_FALSE(com.PortOpen);
  EXPECT_EQ(pc->cpu.vectors.Get(c.vector), vector_before);
  EXPECT_EQ(pc->In(c.mask_port), mask_before);
  EXPECT_EQ(uart.InterruptEnable(), 0);
  EXPECT_EQ(uart.ModemControl(), reg::kMcrDtr) << "OUT2 and RTS off, DTR left on";
  EXPECT_FALSE(uart.FifosOn());
  EXPECT_TRUE(line().Dtr());
  EXPECT_FALSE(line().Rts());
}

INSTANTIATE_TEST_SUITE_P(
    Ports, ComPortTable,
    ::testing::Values(PortCase{"Com1", 1, 0, 4, 0x3F8, 0x0C, 0x21, 0x10, {0x20}},
                      PortCase{"Com2", 2, 0, 3, 0x2F8, 0x0B, 0x21, 0x08, {0x20}},
                      PortCase{"Com3", 3, 0, 4, 0x3E8, 0x0C, 0x21, 0x10, {0x20}},
                      PortCase{"Com4", 4, 0, 3, 0x2E8, 0x0B, 0x21, 0x08, {0x20}},
                      PortCase{"Com2OnIrq10", 2, 10, 10, 0x2F8, 0x72, 0xA1, 0x04, {0xA0, 0x20}},
                      PortCase{"Com1OnIrq5", 1, 5, 5, 0x3F8, 0x0D, 0x21, 0x20, {0x20}},
                      PortCase{"Com3OnIrq7", 3, 7, 7, 0x3E8, 0x0F, 0x21, 0x80, {0x20}},
                      PortCase{"Com4OnIrq15", 4, 15, 15, 0x2E8, 0x77, 0xA1, 0x80, {0xA0, 0x20}}),
    [](const ::testing::TestParamInfo<PortCase>& param) { return std::string(param.param.name); });

// While the port is closed no operation touches a port, and no line is opened.
TEST_F(ComPortTest, AClosedPortIsNeverTouched) {
  Start();
  const std::uint64_t accesses = pc->ports.trace.Count();
  for (const int port : {0, 5, -1}) machine::ComOpen(*machine, static_cast<std::int16_t>(port), 0);
  EXPECT_FALSE(machine->com.PortOpen);
  machine::ComSetLine(*machine, 2400);
  machine::ComSendByte(*machine, 'x');
  EXPECT_FALSE(machine::ComCarrier(*machine));
  EXPECT_FALSE(machine::ComCharReady(*machine));
  EXPECT_EQ(machine::ComReadByte(*machine), -1);
  machine::ComClose(*machine);
  EXPECT_EQ(pc->ports.trace.Count(), accesses);
  EXPECT_TRUE(host.OpenedPorts().empty());
}

TEST_F(ComPortTest, OpeningAnOpenPortAndClosingAClosedOneDoNothing) {
  Open(1);
  const std::uint64_t accesses = pc->ports.trace.Count();
  machine::ComOpen(*machine, 2, 0);
  EXPECT_EQ(machine->com.BaseAddress, 0x3F8);
  EXPECT_EQ(pc->ports.trace.Count(), accesses);
  machine::ComClose(*machine);
  const std::uint64_t after_close = pc->ports.trace.Count();
  machine::ComClose(*machine);
  EXPECT_EQ(pc->ports.trace.Count(), after_close);
}

// A port whose line cannot be opened ends the program with the reason; the port stays closed.
TEST_F(ComPortTest, APortWithoutALineEndsTheProgramWithTheReason) {
  host.AttachLine(false);
  Start();
  EXPECT_EQ(pc::RunToEnd(*pc, [&] { machine::ComOpen(*machine, 2, 0); }), pc::runtime_error::kHardwareFailure);
  EXPECT_FALSE(machine->com.PortOpen);
  EXPECT_NE(pc->runtime.ErrorLine().find("COM2"), std::string::npos) << pc->runtime.ErrorLine();
}

TEST_F(ComPortTest, CarrierFollowsTheLine) {
  Open(1);
  EXPECT_TRUE(machine::ComCarrier(*machine));
  line().CarrierAt(host.ElapsedUs() + kUsPerMs, false);
  IdleUntil(host.ElapsedUs() + 2 * kUsPerMs);
  EXPECT_FALSE(machine::ComCarrier(*machine));
}

// ---------------------------------------------------------------- speed and format

struct SpeedCase {
  const char* name;
  std::int32_t speed_bps;
  std::uint16_t divisor;
};
void PrintTo(const SpeedCase& c, std::ostream* out) { *out << c.name; }

class ComPortSpeed : public ComPortTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ComPortSpeed, ProgramsTheDivisorAndEightNoneOne) {
  Open(2);
  machine::ComSetLine(*machine, GetParam().speed_bps);
  EXPECT_EQ(Uart(2).Divisor(), GetParam().divisor);
  EXPECT_EQ(line().SpeedBps(), 115200 / GetParam().divisor);
  EXPECT_EQ(pc->In(0x2F8 + reg::kLineControl), reg::kLcrEightBits);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ComPortSpeed,
                         ::testing::Values(SpeedCase{"S115200", 115200, 1}, SpeedCase{"S38400", 38400, 3},
                                           SpeedCase{"S19200", 19200, 6}, SpeedCase{"S14400", 14400, 8},
                                           SpeedCase{"S2400", 2400, 48}, SpeedCase{"S300", 300, 384}),
                         [](const ::testing::TestParamInfo<SpeedCase>& param) { return std::string(param.param.name); });

TEST_F(ComPortTest, SpeedZeroLeavesTheDivisorAndSetsTheFormat) {
  Open(1);
  machine::ComSetLine(*machine, 2400);
  pc->Out(0x3F8 + reg::kLineControl, reg::kLcrEightBits | reg::kLcrTwoStopBits | reg::kLcrParityEnable);
  machine::ComSetLine(*machine, 0);
  EXPECT_EQ(Uart(1).Divisor(), 48);
  EXPECT_EQ(line().SpeedBps(), 2400);
  EXPECT_EQ(pc->In(0x3F8 + reg::kLineControl), reg::kLcrEightBits);
}

// ---------------------------------------------------------------- flow control

struct ReleaseCase {
  const char* name;
  std::function<void(host::ScriptedLine&, std::int64_t)> release;  // what the caller does at the time
  std::string ring;      // what reaches the ring
  bool still_held;       // XoffReceived afterwards
};
void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.name; }

class ComPortXoff : public ComPortTest, public ::testing::WithParamInterface<ReleaseCase> {};

// The caller's Ctrl-S holds the next byte until Ctrl-Q, any other byte or the loss of
// carrier; neither flow-control byte reaches the ring.
TEST_P(ComPortXoff, HoldsOutputUntilReleased) {
  Open(1);
  ArriveAndWait(std::string(1, kXoff));
  ASSERT_TRUE(machine->com.XoffReceived);
  const std::int64_t release_us = 5 * kUsPerSecond;
  GetParam().release(line(), release_us);
  machine::ComSendByte(*machine, 'z');
  ASSERT_EQ(line().SentText(), "z");
  EXPECT_GE(line().Sent()[0].at_us, release_us);
  EXPECT_LT(line().Sent()[0].at_us, release_us + 10 * kUsPerMs) << "sent as soon as it is let go";
  EXPECT_EQ(ReadRing(), GetParam().ring);
  EXPECT_EQ(machine->com.XoffReceived, GetParam().still_held);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, ComPortXoff,
    ::testing::Values(
        ReleaseCase{"Xon", [](host::ScriptedLine& l, std::int64_t at) { l.ArriveAt(at, std::string(1, kXon)); }, "",
                    false},
        ReleaseCase{"AnyOtherByte", [](host::ScriptedLine& l, std::int64_t at) { l.ArriveAt(at, "a"); }, "a", false},
        ReleaseCase{"CarrierLoss", [](host::ScriptedLine& l, std::int64_t at) { l.CarrierAt(at, false); }, "", true}),
    [](const ::testing::TestParamInfo<ReleaseCase>& param) { return std::string(param.param.name); });

// The check from above runs while the send is held; when it says so, the byte goes.
TEST_F(ComPortTest, TheHeldOutputCheckRunsWhileTheSendIsHeld) {
  Open(1);
  int checks = 0;
  machine->com.HeldOutputCheck = [&] {
    ++checks;
    return host.ElapsedUs() >= 10 * kUsPerSecond;
  };
  ArriveAndWait(std::string(1, kXoff));
  machine::ComSendByte(*machine, 'z');
  ASSERT_EQ(line().SentText(), "z");
  EXPECT_GE(line().Sent()[0].at_us, 10 * kUsPerSecond);
  EXPECT_LT(line().Sent()[0].at_us, 10 * kUsPerSecond + 2 * static_cast<std::int64_t>(kUsPerTick));
  EXPECT_GT(checks, 100) << "checked at every tick of the wait";
}

TEST_F(ComPortTest, TheHeldOutputCheckMayEndTheProgram) {
  Open(1);
  machine->com.HeldOutputCheck = [&] {
    if (host.ElapsedUs() >= kUsPerSecond) pc->runtime.Halt(0);
    return false;
  };
  ArriveAndWait(std::string(1, kXoff));
  EXPECT_EQ(pc::RunToEnd(*pc, [&] { machine::ComSendByte(*machine, 'z'); }), 0);
  EXPECT_EQ(line().SentText(), "");
}

// ---------------------------------------------------------------- the receive ring

// The ring holds 1023 unread bytes. The next one waits in the UART and its line instead of
// emptying the ring, and comes in once a byte has been read.
TEST_F(ComPortTest, AFullRingLeavesTheNextByteInTheLine) {
  Open(1);
  const std::string first = Paste(1023);
  ArriveAndWait(first);
  EXPECT_EQ(RingCount(), 1023u);
  EXPECT_TRUE(machine::ComCharReady(*machine));
  EXPECT_FALSE(machine->com.RxPaused);
  ArriveAndWait("!");
  EXPECT_TRUE(machine::ComCharReady(*machine));
  EXPECT_EQ(RingCount(), 1023u);
  EXPECT_TRUE(machine->com.RxPaused);
  EXPECT_EQ(Uart(1).ReceivedBytesHeld() + line().BytesNotReceived(), 1u);
  EXPECT_EQ(ReadRing(), first + "!");
  EXPECT_FALSE(machine->com.RxPaused);
}

TEST_F(ComPortTest, ReadingAnEmptyRingGivesMinusOneAndChangesNothing) {
  Open(1);
  const std::uint64_t accesses = pc->ports.trace.Count();
  EXPECT_EQ(machine::ComReadByte(*machine), -1);
  EXPECT_EQ(machine->com.RxTail, 0);
  EXPECT_EQ(pc->ports.trace.Count(), accesses);
}

struct CardCase {
  const char* name;
  pc::UartKind uart;
  bool fifos;             // the driver's FIFO control write switches them on
  std::size_t uart_holds;  // received bytes the UART takes in beyond a full ring
};
void PrintTo(const CardCase& c, std::ostream* out) { *out << c.name; }

class ComPortCard : public ComPortTest, public ::testing::WithParamInterface<CardCase> {};

// Five rings' worth at once, on every UART a card may carry: the line keeps what the ring and
// the UART's FIFO or receive buffer cannot take, and every byte arrives in order as the
// program reads.
TEST_P(ComPortCard, APasteLargerThanTheRingLosesNothing) {
  settings.serial_cards[0].uart = GetParam().uart;
  Open(1);
  EXPECT_EQ(Uart(1).FifosOn(), GetParam().fifos);
  const std::string paste = Paste(5000);
  ArriveAndWait(paste);
  EXPECT_EQ(line().BytesNotReceived(), paste.size() - 1023 - GetParam().uart_holds);
  std::string got;
  while (got.size() < paste.size()) {
    if (machine::ComCharReady(*machine)) {
      got.push_back(static_cast<char>(machine::ComReadByte(*machine)));
    } else {
      pc->IdleUntilNextTick();
    }
  }
  EXPECT_EQ(got, paste);
}

INSTANTIATE_TEST_SUITE_P(Uarts, ComPortCard,
                         ::testing::Values(CardCase{"Uart8250", pc::UartKind::k8250, false, 1},
                                           CardCase{"Uart16450", pc::UartKind::k16450, false, 1},
                                           CardCase{"Uart16550A", pc::UartKind::k16550A, true, reg::kFifoBytes}),
                         [](const ::testing::TestParamInfo<CardCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- the transmit budget

TEST_F(ComPortTest, AByteWaitsAtMost2160TicksForCts) {
  Open(1);
  line().ClearToSendAt(0, false);
  const std::int64_t start_us = host.ElapsedUs();
  machine::ComSendByte(*machine, 'a');
  EXPECT_GT(TicksSince(start_us), 2159.0);
  EXPECT_LE(TicksSince(start_us), 2160.5);
  EXPECT_EQ(line().SentText(), "");
  // the next byte has a budget of its own, and CTS back lets it go at once
  line().ClearToSendAt(host.ElapsedUs(), true);
  const std::int64_t second_start_us = host.ElapsedUs();
  machine::ComSendByte(*machine, 'b');
  EXPECT_EQ(line().SentText(), "b");
  EXPECT_LT(TicksSince(second_start_us), 1.0);
}

// CTS and the transmitter share one budget: 1000 ticks for CTS leave 1160 for a transmitter
// that the line never frees.
TEST_F(ComPortTest, CtsAndTheTransmitterShareOneBudget) {
  Open(1);
  line().LimitOutput(1, 0, false);  // one byte fills the line for good; CTS stays on
  machine::ComSendByte(*machine, 'a');
  machine::ComSendByte(*machine, 'b');  // taken by the UART, which the line will not empty
  ASSERT_EQ(line().SentText(), "a");
  const std::int64_t start_us = host.ElapsedUs();
  line().ClearToSendAt(start_us, false);
  line().ClearToSendAt(start_us + static_cast<std::int64_t>(1000 * kUsPerTick), true);
  machine::ComSendByte(*machine, 'c');
  EXPECT_GT(TicksSince(start_us), 2159.0);
  EXPECT_LE(TicksSince(start_us), 2160.5);
  EXPECT_EQ(line().SentText(), "a");
}

struct GoneCase {
  const char* name;
  bool transmitter_stuck;  // else CTS is off
};
void PrintTo(const GoneCase& c, std::ostream* out) { *out << c.name; }

class ComPortGoneCaller : public ComPortTest, public ::testing::WithParamInterface<GoneCase> {};

// Without carrier nobody takes the byte: it is dropped at once instead of after its budget.
TEST_P(ComPortGoneCaller, DropsTheByteAtOnce) {
  Open(1);
  if (GetParam().transmitter_stuck) {
    line().LimitOutput(1, 0, false);
    machine::ComSendByte(*machine, 'a');
    machine::ComSendByte(*machine, 'b');
  } else {
    line().ClearToSendAt(0, false);
  }
  line().CarrierAt(host.ElapsedUs(), false);
  const std::string sent_before = line().SentText();
  const std::int64_t start_us = host.ElapsedUs();
  for (int n = 0; n < 100; ++n) machine::ComSendByte(*machine, 'x');
  EXPECT_LT(TicksSince(start_us), 1.0);
  EXPECT_EQ(line().SentText(), sent_before);
}

INSTANTIATE_TEST_SUITE_P(Waits, ComPortGoneCaller,
                         ::testing::Values(GoneCase{"WhileWaitingForCts", false},
                                           GoneCase{"WhileWaitingForTheTransmitter", true}),
                         [](const ::testing::TestParamInfo<GoneCase>& param) { return std::string(param.param.name); });

// A slow line: every byte gets through in order, each waiting only for the line to drain.
TEST_F(ComPortTest, ASlowLineGetsEveryByteInOrder) {
  Open(1);
  line().LimitOutput(64, 3840);  // 38400 bits a second
  const std::string text = Paste(2000);
  const std::int64_t start_us = host.ElapsedUs();
  for (const char c : text) machine::ComSendByte(*machine, static_cast<std::uint8_t>(c));
  EXPECT_EQ(line().SentText(), text);
  // no faster than the line, and slowed by waiting a tick at most for each 64 bytes
  const double seconds = static_cast<double>(host.ElapsedUs() - start_us) / 1e6;
  EXPECT_GE(seconds, (2000.0 - 64) / 3840);
  EXPECT_LE(seconds, (2000.0 / 64 + 1) * kUsPerTick / 1e6);
}

}  // namespace

namespace {

// A long run of output on a fast line never waits, yet the caller's XOFF that comes in the
// middle of it holds the rest until the XON: the stand-in looks at the host as the bytes go.
TEST_F(ComPortTest, AnXoffInTheMiddleOfALongOutputHoldsTheRest) {
  Open(1);
  const std::int64_t xoff_us = host.ElapsedUs() + 100;
  const std::int64_t xon_us = xoff_us + kUsPerSecond;
  line().ArriveAt(xoff_us, std::string(1, kXoff));
  line().ArriveAt(xon_us, std::string(1, kXon));
  const std::string text = Paste(20000);
  for (const char c : text) machine::ComSendByte(*machine, static_cast<std::uint8_t>(c));
  ASSERT_EQ(line().SentText(), text);
  std::size_t before_xon = 0;
  for (const host::ScriptedLine::SentByte& sent : line().Sent())
    if (sent.at_us < xon_us) ++before_xon;
  EXPECT_GT(before_xon, 0u);
  EXPECT_LT(before_xon, 2000u) << "the XOFF was seen only late in the output";
}

}  // namespace
