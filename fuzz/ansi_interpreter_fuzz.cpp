// Any byte stream through the local ANSI interpreter, as the door draws its output on the
// sysop's screen: the cursor never leaves the door's window, the sequence buffer stays within
// its 255 bytes and the status rows below the window are never drawn on.
#include <cstddef>
#include <cstdint>

#include "door/ansi_interpreter.h"
#include "scratch_folder.h"
#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

using fuzzing::Require;

constexpr int kColumns = 80;
constexpr int kWindowRows = 23;
constexpr int kScreenRows = 25;
// A stand-in status line that nothing the interpreter does may touch.
constexpr std::uint8_t kStatusGlyph = 'S';
constexpr std::uint8_t kStatusAttribute = 0x70;

bool CursorInWindow(const pc::Console& console) {
  return console.ScreenColumn() >= 1 && console.ScreenColumn() <= kColumns && console.ScreenRow() >= 1 &&
         console.ScreenRow() <= kWindowRows && console.WhereX() >= 1 && console.WhereX() <= kColumns &&
         console.WhereY() >= 1 && console.WhereY() <= kWindowRows;
}

bool StatusRowsIntact(const pc::Pc& machine) {
  for (int row = kWindowRows + 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (machine.video.Character(column, row) != kStatusGlyph) return false;
      if (machine.video.Attribute(column, row) != kStatusAttribute) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::FakeHost host;
  pc::Pc machine(host, pc::PcSettings{});
  for (int row = kWindowRows + 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) machine.video.Put(column, row, kStatusGlyph, kStatusAttribute);
  }
  machine.console.Window(1, 1, kColumns, kWindowRows);
  door::AnsiState ansi;

  for (std::size_t i = 0; i < size; ++i) {
    door::AnsiPutChar(ansi, machine.console, data[i]);
    Require(CursorInWindow(machine.console));
    Require(ansi.AnsiSequence.size() <= pc::ShortString::kCapacity);
  }
  Require(StatusRowsIntact(machine));
  Require(machine.console.WindowLeft() == 1 && machine.console.WindowTop() == 1 &&
          machine.console.WindowRight() == kColumns && machine.console.WindowBottom() == kWindowRows);
  return 0;
}
