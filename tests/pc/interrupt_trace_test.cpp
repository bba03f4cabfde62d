#include "pc/interrupts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

constexpr std::uint8_t kVideoInt = 0x10;

// A call told apart from the others by its AX.
pc::InterruptCall Numbered(std::uint16_t n) { return pc::InterruptCall{kVideoInt, n, 0}; }

std::vector<std::uint16_t> AxOf(const std::vector<pc::InterruptCall>& calls) {
  std::vector<std::uint16_t> numbers;
  for (const pc::InterruptCall& call : calls) numbers.push_back(call.ax);
  return numbers;
}

// Every interrupt the program makes is counted; the trace keeps only the latest, so a long
// idle run does not grow it.
TEST(InterruptTrace, KeepsTheLatestCallsInOrderAndCountsThemAll) {
  pc::InterruptTrace trace;
  const auto total = static_cast<std::uint16_t>(pc::InterruptTrace::kCapacity + 10);
  for (std::uint16_t n = 0; n < total; ++n) trace.Record(Numbered(n));
  EXPECT_EQ(trace.Count(), total);
  const std::vector<std::uint16_t> kept = AxOf(trace.Recent());
  ASSERT_EQ(kept.size(), pc::InterruptTrace::kCapacity);
  EXPECT_EQ(kept.front(), 10);
  EXPECT_EQ(kept.back(), total - 1);
  EXPECT_EQ(AxOf(trace.Since(total - 2)), (std::vector<std::uint16_t>{static_cast<std::uint16_t>(total - 2),
                                                                      static_cast<std::uint16_t>(total - 1)}));
  EXPECT_TRUE(trace.Since(trace.Count()).empty());
}

TEST(InterruptTrace, BeforeItFillsEveryCallIsThere) {
  pc::InterruptTrace trace;
  for (std::uint16_t n = 0; n < 3; ++n) trace.Record(Numbered(n));
  EXPECT_EQ(AxOf(trace.Recent()), (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_EQ(AxOf(trace.Since(1)), (std::vector<std::uint16_t>{1, 2}));
}

// The PC records each software interrupt as it is made, the registers as they went in.
TEST(InterruptTrace, ThePcRecordsEachSoftwareInterrupt) {
  host::FakeHost host;
  pc::Pc machine(host, pc::PcSettings{});
  pc::Registers r;
  r.ax = 0x0300;
  r.dx = 0x1234;
  machine.Intr(kVideoInt, r);
  machine.HaltIdle();
  const std::vector<pc::InterruptCall> calls = machine.interrupt_trace.Recent();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].vector, kVideoInt);
  EXPECT_EQ(calls[0].ax, 0x0300);
  EXPECT_EQ(calls[0].dx, 0x1234);
  EXPECT_EQ(calls[1].vector, 0xF4);
}

}  // namespace
