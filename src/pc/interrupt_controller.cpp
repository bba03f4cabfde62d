#include "pc/interrupt_controller.h"

#include <bit>

#include "pc/cpu.h"

namespace pc {

namespace {
std::uint8_t BitOf(int line) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(line)); }
}  // namespace

void InterruptController::SetRequest(int line, bool asserted) {
  if (line < 0 || line >= kIrqLinesPerController) return;
  if (asserted) {
    requests_ = static_cast<std::uint8_t>(requests_ | BitOf(line));
  } else {
    requests_ = static_cast<std::uint8_t>(requests_ & ~BitOf(line));
  }
}

int InterruptController::PendingLine() const {
  // Line 0 is the lowest bit and the highest priority: the lowest line that asks unmasked
  // is taken unless a line of the same or higher priority is in service.
  const auto asking = static_cast<std::uint8_t>(requests_ & ~mask_);
  if (asking == 0) return -1;
  const int line = std::countr_zero(asking);
  if (in_service_ != 0 && std::countr_zero(in_service_) <= line) return -1;
  return line;
}

std::uint8_t InterruptController::Acknowledge(int line) {
  in_service_ = static_cast<std::uint8_t>(in_service_ | BitOf(line));
  return static_cast<std::uint8_t>(vector_base_ + line);
}

void InterruptController::WriteCommandPort(std::uint8_t value) {
  if ((value & (pic::kIcw1 | pic::kOcw3)) != 0) return;
  if ((value & pic::kOcw2CommandBits) == pic::kNonSpecificEoi) {
    // ends the highest-priority interrupt in service: the lowest bit set
    in_service_ = static_cast<std::uint8_t>(in_service_ & (in_service_ - 1));
  }
}

InterruptControllers::InterruptControllers()
    : first_(kFirstIrqVector, pic::kBiosFirstMask), second_(kFirstSecondIrqVector, pic::kBiosSecondMask) {}

void InterruptControllers::UpdateCascade() {
  first_.SetRequest(pic::kCascadeLine, direct_line_2_ || second_.PendingLine() >= 0);
  any_unmasked_request_ =
      ((first_.Requests() & ~first_.Mask()) | (second_.Requests() & ~second_.Mask())) != 0;
}

void InterruptControllers::SetRequest(int irq, bool asserted) {
  if (irq == pic::kCascadeLine) {
    direct_line_2_ = asserted;
  } else if (irq < kIrqLinesPerController) {
    first_.SetRequest(irq, asserted);
  } else {
    second_.SetRequest(irq - kIrqLinesPerController, asserted);
  }
  UpdateCascade();
}

bool InterruptControllers::Pending() const {
  // the cascade line's request is kept current by every change of the second controller
  return first_.PendingLine() >= 0;
}

int InterruptControllers::TakeInterrupt() {
  UpdateCascade();
  const int line = first_.PendingLine();
  if (line < 0) return -1;
  if (line == pic::kCascadeLine) {
    const int second_line = second_.PendingLine();
    first_.Acknowledge(line);
    // a device on line 2 itself, with nothing from the second controller, has the first's vector
    const int vector = second_line >= 0 ? second_.Acknowledge(second_line) : kFirstIrqVector + line;
    UpdateCascade();
    return vector;
  }
  return first_.Acknowledge(line);
}

bool InterruptControllers::HasPort(std::uint16_t port) const {
  return port == pic::kFirstCommandPort || port == pic::kFirstMaskPort || port == pic::kSecondCommandPort ||
         port == pic::kSecondMaskPort;
}

std::uint8_t InterruptControllers::Read(std::uint16_t port) const {
  switch (port) {
    case pic::kFirstCommandPort: return first_.ReadCommandPort();
    case pic::kFirstMaskPort: return first_.ReadMaskPort();
    case pic::kSecondCommandPort: return second_.ReadCommandPort();
    case pic::kSecondMaskPort: return second_.ReadMaskPort();
    default: return 0xFF;
  }
}

void InterruptControllers::Write(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case pic::kFirstCommandPort: first_.WriteCommandPort(value); break;
    case pic::kFirstMaskPort: first_.WriteMaskPort(value); break;
    case pic::kSecondCommandPort: second_.WriteCommandPort(value); break;
    case pic::kSecondMaskPort: second_.WriteMaskPort(value); break;
    default: break;
  }
  UpdateCascade();
}

}  // namespace pc
