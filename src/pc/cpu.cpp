/*
 * Ties interrupt vectors to hardware lines and to code addresses, and turns addresses back into
 * callable routines. A routine's address encodes its place in a growing list, so placing and
 * lookup must share one spacing.
 */
#include "pc/cpu.h"

#include <utility>

namespace pc {

namespace {
// The program's routines lie 16 bytes apart in its code segment.
constexpr std::uint16_t kRoutineSpacing = 16;
}  // namespace

int IrqOfVector(std::uint8_t vector) {
  if (vector >= kFirstIrqVector && vector < kFirstIrqVector + kIrqLinesPerController) return vector - kFirstIrqVector;
  if (vector >= kFirstSecondIrqVector && vector < kFirstSecondIrqVector + kIrqLinesPerController)
    return vector - kFirstSecondIrqVector + kIrqLinesPerController;
  return -1;
}

FarPointer BiosHandlerOf(std::uint8_t vector) {
  return FarPointer{kBiosCodeSegment, static_cast<std::uint16_t>(0xE000 + vector * 4)};
}

InterruptVectors::InterruptVectors() {
  for (std::size_t n = 0; n < kVectorCount; ++n) table_[n] = BiosHandlerOf(static_cast<std::uint8_t>(n));
}

FarPointer InterruptVectors::PlaceRoutine(InterruptRoutine routine) {
  routines_.push_back(std::move(routine));
  // The size is read after the push, so the first routine lies at offset 16 and offset 0 names
  // none.
  return FarPointer{kProgramCodeSegment, static_cast<std::uint16_t>(routines_.size() * kRoutineSpacing)};
}

const InterruptRoutine* InterruptVectors::RoutineAt(FarPointer address) const {
  if (address.segment != kProgramCodeSegment || address.offset % kRoutineSpacing != 0) return nullptr;
  const std::size_t index = address.offset / kRoutineSpacing;
  if (index == 0 || index > routines_.size()) return nullptr;
  // The pointer goes into the vector's storage, so a later PlaceRoutine may invalidate it.
  return &routines_[index - 1];
}

}  // namespace pc
