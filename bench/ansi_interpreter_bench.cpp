// Throughput of the local ANSI interpreter on colour art: every byte the door shows passes
// through it, so it must keep far ahead of any serial line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "door/ansi_interpreter.h"
#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

constexpr int kWindowColumns = 80;
constexpr int kWindowRows = 23;
constexpr std::size_t kStreamBytes = 4 * 1024 * 1024;

// Code page 437 shade and block glyphs, the stuff of ANSI art.
constexpr char kBlocks[] = {'\xB0', '\xB1', '\xB2', '\xDB', '\xDC', '\xDD', '\xDE', '\xDF'};

// Colour art lines: SGR changes every few cells, block glyphs, a saved cursor and an
// overlay at an absolute position, relative moves, and CR LF ends that scroll the window.
std::string ArtStream(std::size_t min_bytes) {
  std::mt19937 random(1994);
  std::uniform_int_distribution<int> colour(0, 7);
  std::uniform_int_distribution<int> run(1, 6);
  std::uniform_int_distribution<int> block(0, sizeof kBlocks - 1);
  std::uniform_int_distribution<int> row(1, kWindowRows);
  std::uniform_int_distribution<int> column(1, kWindowColumns - 8);
  std::string s;
  while (s.size() < min_bytes) {
    int written = 0;
    while (written < kWindowColumns - 1) {
      s += "\x1b[0;";
      if (colour(random) > 5) s += "1;";
      s += "3" + std::to_string(colour(random)) + ";4" + std::to_string(colour(random)) + "m";
      const int n = std::min(run(random), kWindowColumns - 1 - written);
      for (int i = 0; i < n; ++i) s += kBlocks[block(random)];
      written += n;
    }
    s += "\x1b[s\x1b[" + std::to_string(row(random)) + ";" + std::to_string(column(random)) + "H";
    s += "\x1b[1;33;44m Wallnote \x1b[2C\x1b[A\xDB\x1b[B\x1b[3D\xDB\x1b[u";
    s += "\x1b[0m\r\n";
  }
  return s;
}

void BM_AnsiInterpreterColourArt(benchmark::State& state) {
  const std::string stream = ArtStream(kStreamBytes);
  host::FakeHost fake;
  pc::Pc machine(fake, pc::PcSettings{});
  machine.console.Window(1, 1, kWindowColumns, kWindowRows);
  door::AnsiState ansi;
  for (auto _ : state) {
    for (char c : stream) door::AnsiPutChar(ansi, machine.console, static_cast<std::uint8_t>(c));
    benchmark::DoNotOptimize(machine.video.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_AnsiInterpreterColourArt)->Unit(benchmark::kMillisecond);

// The same art as the door writes it, a string at a time: runs of text take the fast path.
void BM_AnsiWriteColourArt(benchmark::State& state) {
  const std::string stream = ArtStream(kStreamBytes);
  host::FakeHost fake;
  pc::Pc machine(fake, pc::PcSettings{});
  machine.console.Window(1, 1, kWindowColumns, kWindowRows);
  door::AnsiState ansi;
  for (auto _ : state) {
    door::AnsiWrite(ansi, machine.console, stream);
    benchmark::DoNotOptimize(machine.video.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_AnsiWriteColourArt)->Unit(benchmark::kMillisecond);

// A listener that only counts what it hears: the cost of telling, as the late-wrap rewrite
// is told.
class CountingListener final : public door::AnsiListener {
 public:
  std::int64_t events = 0;
  void Glyphs(std::string_view, int) override { ++events; }
  void LineControl(std::uint8_t) override { ++events; }
  void EraseLeft() override { ++events; }
  void ClearScreen(door::AnsiClear) override { ++events; }
  void ClearToEndOfRow() override { ++events; }
  void CursorMoved(int, int) override { ++events; }
  void PositionSaved(int, int) override { ++events; }
  void AttributeSet(std::uint8_t) override { ++events; }
  void StatusQuery(std::string_view) override { ++events; }
  void EscapeShown(int, int) override { ++events; }
};

void BM_AnsiWriteColourArtHeard(benchmark::State& state) {
  const std::string stream = ArtStream(kStreamBytes);
  host::FakeHost fake;
  pc::Pc machine(fake, pc::PcSettings{});
  machine.console.Window(1, 1, kWindowColumns, kWindowRows);
  door::AnsiState ansi;
  CountingListener listener;
  for (auto _ : state) {
    door::AnsiWrite(ansi, machine.console, stream, &listener);
    benchmark::DoNotOptimize(machine.video.bytes.data());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(listener.events);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_AnsiWriteColourArtHeard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
