// The processor cost of the serial port on the PC stand-in, per byte: a byte sent through the
// driver and the UART model into a line that takes everything at once, and a byte received
// from a line that always has more, through the interrupt handler and the ring.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "host/fake_host.h"
#include "machine/com_port.h"
#include "machine/machine.h"
#include "pc/pc.h"

namespace {

// A caller who takes every byte and always has more to send.
class EndlessLine : public host::CallerLine {
 public:
  std::size_t Receive(std::uint8_t* buffer, std::size_t max_bytes) override {
    std::memset(buffer, 'a', max_bytes);
    return max_bytes;
  }
  std::size_t Send(const std::uint8_t*, std::size_t length) override { return length; }
  void Flush() override {}
  bool Carrier() override { return true; }
  bool ClearToSend() override { return true; }
  void SetSpeed(std::int32_t) override {}
  void SetModemControl(bool, bool) override {}
};

class BenchHost : public host::FakeHost {
 public:
  host::CallerLine* OpenLine(int, std::string&) override { return &line_; }

 private:
  EndlessLine line_;
};

void BM_SendByte(benchmark::State& state) {
  BenchHost host;
  pc::Pc pc(host, pc::PcSettings{});
  machine::Machine machine(pc);
  machine::ComOpen(machine, 1, 0);
  for (auto _ : state) machine::ComSendByte(machine, 'x');
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendByte);

void BM_ReceiveByte(benchmark::State& state) {
  BenchHost host;
  pc::Pc pc(host, pc::PcSettings{});
  machine::Machine machine(pc);
  machine::ComOpen(machine, 1, 0);
  for (auto _ : state) {
    while (!machine::ComCharReady(machine)) pc.Pump();
    benchmark::DoNotOptimize(machine::ComReadByte(machine));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveByte);

}  // namespace

BENCHMARK_MAIN();
