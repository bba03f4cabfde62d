// The UART model against a scripted host line: what it takes from the line and when, the
// interrupt identification, the divisor latch, the modem lines, and the transmitter's
// back-pressure.
#include "pc/uart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/fake_host.h"

namespace {

namespace reg = pc::uart;

constexpr std::int64_t kUsPerMs = 1000;

class UartTest : public ::testing::Test {
 protected:
  void Make(pc::UartKind kind) {
    uart = std::make_unique<pc::Uart>(kind, [this] {
      ++line_opens;
      return &line;
    });
  }
  // Every byte the receive buffer gives while data is ready.
  std::string ReadAll() {
    std::string bytes;
    while ((uart->Read(reg::kLineStatus) & reg::kLsrDataReady) != 0)
      bytes.push_back(static_cast<char>(uart->Read(reg::kReceiveBuffer)));
    return bytes;
  }
  void OpenLatchAndSetDivisor(std::uint16_t divisor) {
    uart->Write(reg::kLineControl, reg::kLcrDivisorLatch | reg::kLcrEightBits);
    uart->Write(reg::kDivisorLow, static_cast<std::uint8_t>(divisor & 0xFF));
    uart->Write(reg::kDivisorHigh, static_cast<std::uint8_t>(divisor >> 8));
  }

  std::int64_t now_us = 0;
  host::ScriptedLine line{[this] { return now_us; }};
  std::unique_ptr<pc::Uart> uart;
  int line_opens = 0;
};

TEST_F(UartTest, OpensItsLineAtTheFirstAccessAndOnlyThen) {
  Make(pc::UartKind::k16550A);
  line.ArriveAt(0, "x");
  uart->Service();
  EXPECT_EQ(line_opens, 0);
  EXPECT_EQ(line.BytesNotReceived(), 1u) << "nothing is taken from a line before the first access";
  uart->Read(reg::kLineStatus);
  uart->Read(reg::kLineStatus);
  uart->Write(reg::kLineControl, reg::kLcrEightBits);
  EXPECT_EQ(line_opens, 1);
  EXPECT_EQ(line.BytesNotReceived(), 0u);
}

struct ReceiveCase {
  const char* name;
  pc::UartKind kind;
  std::uint8_t fifo_control;  // written before the bytes arrive; 0 writes nothing
  std::size_t arriving;
  std::size_t held;           // what the UART takes from the line
  std::uint8_t identification;
};
void PrintTo(const ReceiveCase& c, std::ostream* out) { *out << c.name; }

class UartReceive : public UartTest, public ::testing::WithParamInterface<ReceiveCase> {};

// The UART takes only what its receive buffer or FIFO has room for; the rest stays in the
// line and comes in as the program reads, in order.
TEST_P(UartReceive, TakesWhatFitsAndIdentifiesIt) {
  const ReceiveCase& c = GetParam();
  Make(c.kind);
  uart->Write(reg::kInterruptEnable, reg::kIerReceivedData);
  if (c.fifo_control != 0) uart->Write(reg::kFifoControl, c.fifo_control);
  std::string sent;
  for (std::size_t n = 0; n < c.arriving; ++n) sent.push_back(static_cast<char>('a' + n % 26));
  line.ArriveAt(0, sent);
  uart->Service();
  EXPECT_EQ(uart->ReceivedBytesHeld(), c.held);
  EXPECT_EQ(line.BytesNotReceived(), c.arriving - c.held);
  EXPECT_EQ(uart->Read(reg::kInterruptId), c.identification);
  EXPECT_EQ(ReadAll(), sent);
  EXPECT_EQ(uart->Read(reg::kInterruptId) & reg::kIirNoInterrupt, reg::kIirNoInterrupt);
}

constexpr std::uint8_t kFifosAt14 = reg::kFcrEnable | reg::kFcrTrigger14;
INSTANTIATE_TEST_SUITE_P(
    Kinds, UartReceive,
    ::testing::Values(ReceiveCase{"The8250HoldsOneByte", pc::UartKind::k8250, 0, 5, 1, reg::kIirReceivedData},
                      ReceiveCase{"The16450HoldsOneByte", pc::UartKind::k16450, 0, 5, 1, reg::kIirReceivedData},
                      ReceiveCase{"The16450HasNoFifoControl", pc::UartKind::k16450, kFifosAt14, 5, 1,
                                  reg::kIirReceivedData},
                      ReceiveCase{"The16550AWithFifosOffHoldsOneByte", pc::UartKind::k16550A, 0, 5, 1,
                                  reg::kIirReceivedData},
                      ReceiveCase{"AFullFifoIsReceivedData", pc::UartKind::k16550A, kFifosAt14, 20, 16,
                                  reg::kIirFifosOn | reg::kIirReceivedData},
                      ReceiveCase{"FourteenBytesReachTheTrigger", pc::UartKind::k16550A, kFifosAt14, 14, 14,
                                  reg::kIirFifosOn | reg::kIirReceivedData},
                      ReceiveCase{"FewerThanTheTriggerTimeOut", pc::UartKind::k16550A, kFifosAt14, 5, 5,
                                  reg::kIirFifosOn | reg::kIirCharacterTimeout}),
    [](const ::testing::TestParamInfo<ReceiveCase>& param) { return std::string(param.param.name); });

TEST_F(UartTest, SwitchingTheFifosOffEmptiesThem) {
  Make(pc::UartKind::k16550A);
  uart->Write(reg::kFifoControl, kFifosAt14);
  line.ArriveAt(0, "abcdef");
  uart->Service();
  ASSERT_EQ(uart->ReceivedBytesHeld(), 6u);
  uart->Write(reg::kFifoControl, 0);
  EXPECT_FALSE(uart->FifosOn());
  EXPECT_EQ(uart->Read(reg::kInterruptId), reg::kIirNoInterrupt);
}

// OUT2 alone decides whether a pending interrupt reaches the bus.
TEST_F(UartTest, Out2GatesTheInterruptLine) {
  Make(pc::UartKind::k16550A);
  uart->Write(reg::kInterruptEnable, reg::kIerReceivedData);
  line.ArriveAt(0, "x");
  uart->Service();
  ASSERT_EQ(uart->PendingInterrupt(), reg::kIirReceivedData);
  EXPECT_FALSE(uart->InterruptLine());
  uart->Write(reg::kModemControl, reg::kMcrOut2);
  EXPECT_TRUE(uart->InterruptLine());
  uart->Write(reg::kInterruptEnable, 0);
  EXPECT_FALSE(uart->InterruptLine());
}

struct DivisorCase {
  const char* name;
  std::uint16_t divisor;
  std::int32_t speed_bps;  // what the line is given; 0: nothing
};
void PrintTo(const DivisorCase& c, std::ostream* out) { *out << c.name; }

class UartDivisor : public UartTest, public ::testing::WithParamInterface<DivisorCase> {};

// The line gets the speed once the divisor latch closes, not while the bytes go in.
TEST_P(UartDivisor, GivesTheLineItsSpeedWhenTheLatchCloses) {
  Make(pc::UartKind::k16550A);
  OpenLatchAndSetDivisor(GetParam().divisor);
  EXPECT_EQ(line.SpeedBps(), 0);
  EXPECT_EQ(uart->Read(reg::kDivisorLow), GetParam().divisor & 0xFF);
  EXPECT_EQ(uart->Read(reg::kDivisorHigh), GetParam().divisor >> 8);
  uart->Write(reg::kLineControl, reg::kLcrEightBits);
  EXPECT_EQ(line.SpeedBps(), GetParam().speed_bps);
  EXPECT_EQ(uart->Divisor(), GetParam().divisor);
}

INSTANTIATE_TEST_SUITE_P(Divisors, UartDivisor,
                         ::testing::Values(DivisorCase{"One", 1, 115200}, DivisorCase{"Three", 3, 38400},
                                           DivisorCase{"FortyEight", 48, 2400}, DivisorCase{"HighByte", 384, 300},
                                           DivisorCase{"ZeroGivesNoSpeed", 0, 0}),
                         [](const ::testing::TestParamInfo<DivisorCase>& param) { return std::string(param.param.name); });

// With the latch open, offsets 0 and 1 are the divisor: nothing is sent, the interrupt
// enable register keeps its value.
TEST_F(UartTest, TheOpenLatchHidesTheDataAndInterruptRegisters) {
  Make(pc::UartKind::k16550A);
  uart->Write(reg::kInterruptEnable, reg::kIerReceivedData);
  OpenLatchAndSetDivisor(0x0102);
  EXPECT_TRUE(line.Sent().empty());
  uart->Write(reg::kLineControl, reg::kLcrEightBits);
  EXPECT_EQ(uart->Read(reg::kInterruptEnable), reg::kIerReceivedData);
  uart->Write(reg::kTransmitHolding, 'z');
  EXPECT_EQ(line.SentText(), "z");
}

TEST_F(UartTest, ModemControlOutputsGoToTheLine) {
  Make(pc::UartKind::k16550A);
  uart->Write(reg::kModemControl, reg::kMcrDtr | reg::kMcrRts | reg::kMcrOut2);
  EXPECT_TRUE(line.Dtr());
  EXPECT_TRUE(line.Rts());
  uart->Write(reg::kModemControl, reg::kMcrDtr);
  EXPECT_TRUE(line.Dtr());
  EXPECT_FALSE(line.Rts());
  EXPECT_EQ(uart->Read(reg::kModemControl), reg::kMcrDtr);
}

// CTS and carrier come from the line; each change shows once in the delta bits.
TEST_F(UartTest, ModemStatusFollowsTheLineWithItsChanges) {
  Make(pc::UartKind::k16550A);
  line.CarrierAt(10 * kUsPerMs, false);
  line.ClearToSendAt(20 * kUsPerMs, false);
  const std::uint8_t both = reg::kMsrCts | reg::kMsrDcd;
  EXPECT_EQ(uart->Read(reg::kModemStatus), both | reg::kMsrDeltaCts | reg::kMsrDeltaDcd);
  EXPECT_EQ(uart->Read(reg::kModemStatus), both);
  now_us = 10 * kUsPerMs;
  EXPECT_EQ(uart->Read(reg::kModemStatus), reg::kMsrCts | reg::kMsrDeltaDcd);
  now_us = 20 * kUsPerMs;
  EXPECT_EQ(uart->Read(reg::kModemStatus), reg::kMsrDeltaCts);
  EXPECT_EQ(uart->Read(reg::kModemStatus), 0);
}

TEST_F(UartTest, AChangeOfTheModemLinesInterruptsWhenEnabled) {
  Make(pc::UartKind::k16550A);
  uart->Read(reg::kModemStatus);  // the first look sees both lines come on
  uart->Write(reg::kInterruptEnable, reg::kIerModemStatus);
  uart->Write(reg::kModemControl, reg::kMcrOut2);
  EXPECT_FALSE(uart->InterruptLine());
  line.CarrierAt(5 * kUsPerMs, false);
  now_us = 5 * kUsPerMs;
  uart->Service();
  EXPECT_TRUE(uart->InterruptLine());
  EXPECT_EQ(uart->Read(reg::kInterruptId), reg::kIirModemStatus);
  EXPECT_EQ(uart->Read(reg::kModemStatus), reg::kMsrCts | reg::kMsrDeltaDcd);
  EXPECT_FALSE(uart->InterruptLine());
}

// The transmitter is busy only while the line takes no more: the held byte goes out as the
// line drains, and a full line is asked to push out its buffer.
TEST_F(UartTest, TheTransmitterIsBusyOnlyWhileTheLineTakesNoMore) {
  Make(pc::UartKind::k16450);
  line.LimitOutput(2, 1000);  // two bytes in the line's buffer, one going out every millisecond
  const std::uint8_t empty = reg::kLsrTransmitterEmpty | reg::kLsrTransmitterIdle;
  uart->Write(reg::kTransmitHolding, 'a');
  uart->Write(reg::kTransmitHolding, 'b');
  EXPECT_EQ(uart->Read(reg::kLineStatus), empty);
  const int flushes = line.FlushCount();
  uart->Write(reg::kTransmitHolding, 'c');
  EXPECT_EQ(uart->Read(reg::kLineStatus) & empty, 0);
  EXPECT_GT(line.FlushCount(), flushes);
  EXPECT_EQ(line.SentText(), "ab");
  now_us = 1 * kUsPerMs;
  uart->Service();
  EXPECT_EQ(uart->Read(reg::kLineStatus), empty);
  EXPECT_EQ(line.SentText(), "abc");
  ASSERT_EQ(line.Sent().size(), 3u);
  EXPECT_EQ(line.Sent()[2].at_us, 1 * kUsPerMs);
}

struct FullTransmitterCase {
  const char* name;
  pc::UartKind kind;
  std::uint8_t fifo_control;  // 0 writes nothing
  std::size_t held;           // what the holding register (FIFO) takes
};
void PrintTo(const FullTransmitterCase& c, std::ostream* out) { *out << c.name; }

class UartFullTransmitter : public UartTest, public ::testing::WithParamInterface<FullTransmitterCase> {};

// A byte written while the holding register (FIFO) is full is lost, as on the chip; what was
// held goes out once the line drains.
TEST_P(UartFullTransmitter, LosesTheByteWrittenPastItsRoom) {
  const FullTransmitterCase& c = GetParam();
  Make(c.kind);
  if (c.fifo_control != 0) uart->Write(reg::kFifoControl, c.fifo_control);
  line.LimitOutput(1, 1000);  // one byte in the line's buffer, one going out every millisecond
  std::string written;
  for (std::size_t n = 0; n < 1 + c.held + 1; ++n) written.push_back(static_cast<char>('a' + n));
  for (const char byte : written) uart->Write(reg::kTransmitHolding, static_cast<std::uint8_t>(byte));
  for (std::size_t ms = 1; ms <= 2 * reg::kFifoBytes; ++ms) {
    now_us = static_cast<std::int64_t>(ms) * kUsPerMs;
    uart->Service();
  }
  EXPECT_EQ(line.SentText(), written.substr(0, 1 + c.held)) << "the line's byte, then the held ones";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UartFullTransmitter,
    ::testing::Values(FullTransmitterCase{"HoldingRegister16450", pc::UartKind::k16450, 0, 1},
                      FullTransmitterCase{"Fifo16550A", pc::UartKind::k16550A, reg::kFcrEnable, reg::kFifoBytes}),
    [](const ::testing::TestParamInfo<FullTransmitterCase>& param) { return std::string(param.param.name); });

TEST_F(UartTest, AnEmptyTransmitterInterruptsUntilTheIdentificationIsRead) {
  Make(pc::UartKind::k16550A);
  uart->Write(reg::kInterruptEnable, reg::kIerTransmitterEmpty);
  EXPECT_EQ(uart->Read(reg::kInterruptId), reg::kIirTransmitterEmpty);
  EXPECT_EQ(uart->Read(reg::kInterruptId), reg::kIirNoInterrupt);
  uart->Write(reg::kTransmitHolding, 'x');  // taken by the line at once: empty again
  EXPECT_EQ(uart->Read(reg::kInterruptId), reg::kIirTransmitterEmpty);
}

// A port with nothing behind it: no carrier, no CTS, and what is written goes nowhere.
TEST(UartWithoutLine, HasNoModemLinesAndSendsIntoNothing) {
  pc::Uart uart(pc::UartKind::k16550A, [] { return nullptr; });
  EXPECT_EQ(uart.Read(reg::kModemStatus) & (reg::kMsrCts | reg::kMsrDcd), 0);
  uart.Write(reg::kTransmitHolding, 'x');
  EXPECT_NE(uart.Read(reg::kLineStatus) & reg::kLsrTransmitterEmpty, 0);
  EXPECT_EQ(uart.Read(reg::kLineStatus) & reg::kLsrDataReady, 0);
}

}  // namespace
