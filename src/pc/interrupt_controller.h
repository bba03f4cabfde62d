// The two 8259A programmable interrupt controllers of a PC/AT: the first at ports 0x20/0x21
// serving IRQ 0-7, the second at 0xA0/0xA1 serving IRQ 8-15 and cascaded into the first's
// line 2. Each has its request, in-service and mask registers, fixed priorities (line 0
// highest) and the end-of-interrupt commands. The BIOS has initialised both: vector bases
// 0x08 and 0x70.
#pragma once

#include <cstdint>

namespace pc {

namespace pic {
inline constexpr std::uint16_t kFirstCommandPort = 0x20;
inline constexpr std::uint16_t kFirstMaskPort = 0x21;
inline constexpr std::uint16_t kSecondCommandPort = 0xA0;
inline constexpr std::uint16_t kSecondMaskPort = 0xA1;

inline constexpr int kCascadeLine = 2;  // the second controller's output enters the first here

// Command port writes. Bit 4 set: ICW1, the start of an initialisation, which the BIOS has
// done and this model does not repeat. Bits 4 and 3 clear: OCW2, an end-of-interrupt command.
// Bit 3 set with bit 4 clear: OCW3 (the register the command port reads, the special mask),
// which nothing here sends: it changes nothing, and the command port reads the requests.
inline constexpr std::uint8_t kIcw1 = 0x10;
inline constexpr std::uint8_t kOcw3 = 0x08;
inline constexpr std::uint8_t kOcw2CommandBits = 0xE0;  // R, SL and EOI
// The one OCW2 the driver and the BIOS send; the specific end of interrupt and the rotations
// are not modelled.
inline constexpr std::uint8_t kNonSpecificEoi = 0x20;

// The masks the BIOS leaves: timer, keyboard and the cascade on; everything else off.
inline constexpr std::uint8_t kBiosFirstMask = 0xF8;
inline constexpr std::uint8_t kBiosSecondMask = 0xFF;
}  // namespace pic

// One 8259A. Request lines are taken as levels: a device that still asks after the end of
// interrupt interrupts again, as a 16550 whose FIFO still holds bytes does on a PC through
// its character time-out.
class InterruptController {
 public:
  InterruptController(std::uint8_t vector_base, std::uint8_t mask) : vector_base_(vector_base), mask_(mask) {}

  // Sets the level of request line 0-7.
  void SetRequest(int line, bool asserted);
  // The line this controller interrupts with now: the highest-priority line that asks, is
  // not masked and outranks every line in service; -1 for none.
  int PendingLine() const;
  // The processor takes the interrupt of `line`: it goes in service. Returns its vector.
  std::uint8_t Acknowledge(int line);

  std::uint8_t ReadCommandPort() const { return requests_; }
  void WriteCommandPort(std::uint8_t value);
  std::uint8_t ReadMaskPort() const { return mask_; }
  void WriteMaskPort(std::uint8_t value) { mask_ = value; }

  std::uint8_t Requests() const { return requests_; }
  std::uint8_t InService() const { return in_service_; }
  std::uint8_t Mask() const { return mask_; }

 private:
  std::uint8_t vector_base_;
  std::uint8_t mask_;
  std::uint8_t requests_ = 0;
  std::uint8_t in_service_ = 0;
};

// The cascaded pair as the I/O bus and the processor see it.
class InterruptControllers {
 public:
  InterruptControllers();

  // Sets the level of IRQ 0-15 as the bus drives it.
  void SetRequest(int irq, bool asserted);
  // True when an interrupt waits that the processor would take with interrupts enabled.
  bool Pending() const;
  // True when any line asks unmasked on either controller (lines in service not looked at):
  // false means no interrupt can be due, which is the common case and costs one test. Kept
  // from every change of the requests and masks, which all come through this pair.
  bool AnyUnmaskedRequest() const { return any_unmasked_request_; }
  // Takes the waiting interrupt as the processor does (both controllers of a cascaded line
  // put it in service) and returns its vector; -1 when none waits.
  int TakeInterrupt();

  bool HasPort(std::uint16_t port) const;
  std::uint8_t Read(std::uint16_t port) const;
  void Write(std::uint16_t port, std::uint8_t value);

  // The two controllers as they stand; they change only through the pair.
  const InterruptController& First() const { return first_; }
  const InterruptController& Second() const { return second_; }

 private:
  // Drives the cascade line from the second controller, and works out AnyUnmaskedRequest:
  // what every change ends with.
  void UpdateCascade();

  InterruptController first_;
  InterruptController second_;
  bool direct_line_2_ = false;  // a device on the first controller's line 2 itself
  bool any_unmasked_request_ = false;
};

}  // namespace pc
