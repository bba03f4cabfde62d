// The processor beyond its registers, as far as the program reaches it: the interrupt flag
// and the interrupt vector table at 0000:0000. An interrupt handler of the program is one of
// its routines placed at a code address, so that a vector can point at it and the address
// that was there before can be put back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

// A real-mode code address, segment:offset.
struct FarPointer {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const FarPointer&, const FarPointer&) = default;
};

// Where the BIOS's own interrupt code lies, and where the program's routines are placed.
inline constexpr std::uint16_t kBiosCodeSegment = 0xF000;
inline constexpr std::uint16_t kProgramCodeSegment = 0x1000;

// The vectors of the hardware interrupt lines: IRQ 0-7 from 0x08, IRQ 8-15 from 0x70.
inline constexpr std::uint8_t kFirstIrqVector = 0x08;
inline constexpr std::uint8_t kFirstSecondIrqVector = 0x70;
inline constexpr int kIrqLinesPerController = 8;

// The vector of hardware interrupt line 0-15.
constexpr std::uint8_t VectorOfIrq(int irq) {
  return static_cast<std::uint8_t>(irq < kIrqLinesPerController ? kFirstIrqVector + irq
                                                                : kFirstSecondIrqVector + (irq - kIrqLinesPerController));
}
// The hardware interrupt line served by a vector, or -1 for a vector of no line.
int IrqOfVector(std::uint8_t vector);

// The handler address the BIOS leaves in a vector at start.
FarPointer BiosHandlerOf(std::uint8_t vector);

using InterruptRoutine = std::function<void()>;

class InterruptVectors {
 public:
  static constexpr std::size_t kVectorCount = 256;

  // Every vector points at the BIOS's own code.
  InterruptVectors();

  FarPointer Get(std::uint8_t vector) const { return table_[vector]; }
  void Set(std::uint8_t vector, FarPointer handler) { table_[vector] = handler; }

  // Places a routine of the program in its code segment and returns the routine's address.
  FarPointer PlaceRoutine(InterruptRoutine routine);
  // The program's routine at an address; nullptr for the BIOS's code or an address where the
  // program placed nothing.
  const InterruptRoutine* RoutineAt(FarPointer address) const;

 private:
  std::array<FarPointer, kVectorCount> table_{};
  std::vector<InterruptRoutine> routines_;
};

struct Cpu {
  // IF: hardware interrupts are taken between instructions while it is set. DOS starts a
  // program with it set.
  bool interrupt_flag = true;
  InterruptVectors vectors;
};

}  // namespace pc
