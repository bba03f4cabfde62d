#include "machine/com_port.h"

#include "machine/machine.h"
#include "pc/interrupt_controller.h"
#include "pc/interrupts.h"
#include "pc/port_bus.h"
#include "pc/uart.h"

namespace machine {

namespace {

namespace reg = pc::uart;

constexpr std::int16_t kFirstPort = 1;
constexpr std::int16_t kLastPort = host::kComPorts;

constexpr std::int16_t kLastFirstControllerIrq = pc::kIrqLinesPerController - 1;
constexpr std::uint16_t kMaskPortOffset = 1;  // from the controller's command port

constexpr std::uint8_t kModemControlOn = reg::kMcrDtr | reg::kMcrRts | reg::kMcrOut2;
constexpr std::uint8_t kFifosOnAt14Bytes = reg::kFcrEnable | reg::kFcrTrigger14;
constexpr std::uint8_t kFifosOff = 0;
constexpr std::uint8_t kEightDataBitsNoParityOneStop = reg::kLcrEightBits;
constexpr std::uint8_t kNoInterrupts = 0;
// The identification's pending bit and its two low source bits: received data (0x04), and
// with the FIFOs on also the character time-out (0x0C), read as 0x04.
constexpr std::uint8_t kIirLowBits = 0x07;

// The port's registers, found at its base address when it was opened: each access reaches the
// card's register as IN and OUT at base + offset do.
[[gnu::always_inline]] inline std::uint8_t ReadRegister(Machine& machine, std::uint16_t offset) {
  return machine.pc.In(machine.com.Registers, offset);
}

[[gnu::always_inline]] inline void WriteRegister(Machine& machine, std::uint16_t offset, std::uint8_t value) {
  machine.pc.Out(machine.com.Registers, offset, value);
}

std::uint16_t MaskPort(const ComPortState& com) { return static_cast<std::uint16_t>(com.Controller + kMaskPortOffset); }

// DOS get and set interrupt vector (INT 21h, AH 35h and 25h).
pc::FarPointer GetVector(pc::Pc& pc, std::uint8_t vector) {
  pc::Registers r;
  r.set_ah(pc::dos_function::kGetVector);
  r.set_al(vector);
  pc.Intr(pc::interrupt::kDos, r);
  return pc::FarPointer{r.es, r.bx};
}

void SetVector(pc::Pc& pc, std::uint8_t vector, pc::FarPointer handler) {
  pc::Registers r;
  r.set_ah(pc::dos_function::kSetVector);
  r.set_al(vector);
  r.ds = handler.segment;
  r.dx = handler.offset;
  pc.Intr(pc::interrupt::kDos, r);
}

std::uint16_t NextRingIndex(std::uint16_t index) { return static_cast<std::uint16_t>((index + 1) % kRxRingBytes); }

bool RingFull(const ComPortState& com) { return NextRingIndex(com.RxHead) == com.RxTail; }

bool CarrierPresent(Machine& machine) { return (ReadRegister(machine, reg::kModemStatus) & reg::kMsrDcd) != 0; }

// The tick budget of one byte: tick changes seen while it waits for CTS and the transmitter.
// The tick word is read as the PC's memory holds it, which every wait keeps current.
class SendBudget {
 public:
  explicit SendBudget(const pc::Pc& pc) : pc_(pc), last_tick_(pc.TickWord()) {}
  // Counts a change of the tick count since the last look; true once the budget is spent.
  bool Spent() {
    const std::uint16_t tick = pc_.TickWord();
    if (tick != last_tick_) {
      last_tick_ = tick;
      --budget_ticks_;
    }
    return budget_ticks_ <= 0;
  }

 private:
  const pc::Pc& pc_;
  std::uint16_t last_tick_;
  int budget_ticks_ = kSendBudgetTicks;
};

}  // namespace

void ComOpen(Machine& machine, std::int16_t port, std::int16_t irq_override) {
  ComPortState& com = machine.com;
  pc::Pc& pc = machine.pc;
  if (com.PortOpen || port < kFirstPort || port > kLastPort) return;

  com.SecondController = irq_override > kLastFirstControllerIrq;
  com.Controller = com.SecondController ? pc::pic::kSecondCommandPort : pc::pic::kFirstCommandPort;
  const auto index = static_cast<std::size_t>(port - kFirstPort);
  com.BaseAddress = pc::kSerialBaseAddresses[index];
  com.Registers = pc.ports.SerialRegistersAt(com.BaseAddress);
  const int irq = irq_override == 0 ? pc::kStandardSerialIrqs[index] : irq_override;
  com.Vector = pc::VectorOfIrq(irq);
  com.MaskBit = static_cast<std::uint8_t>(1u << (static_cast<unsigned>(irq) % pc::kIrqLinesPerController));

  // whatever the UART holds from before is read and thrown away
  (void)ReadRegister(machine, reg::kReceiveBuffer);
  (void)ReadRegister(machine, reg::kInterruptId);

  pc.Cli();
  com.SavedVector = GetVector(pc, com.Vector);
  SetVector(pc, com.Vector, com.HandlerAddress);
  com.RxHead = 0;
  com.RxTail = 0;
  com.RxPaused = false;
  WriteRegister(machine, reg::kModemControl,
                static_cast<std::uint8_t>(ReadRegister(machine, reg::kModemControl) | kModemControlOn));
  WriteRegister(machine, reg::kInterruptEnable, reg::kIerReceivedData);
  pc.Out(MaskPort(com), static_cast<std::uint8_t>(pc.In(MaskPort(com)) & ~com.MaskBit));
  pc.Sti();

  // a UART without FIFOs ignores this
  WriteRegister(machine, reg::kFifoControl, kFifosOnAt14Bytes);
  com.PortOpen = true;
}

void ComSetLine(Machine& machine, std::int32_t speed_bps) {
  pc::Pc& pc = machine.pc;
  if (!machine.com.PortOpen) return;
  if (speed_bps != 0) {
    const auto divisor = static_cast<std::uint16_t>(reg::kClockBps / speed_bps);  // the low 16 bits
    pc.Cli();
    const std::uint8_t line_control = ReadRegister(machine, reg::kLineControl);
    WriteRegister(machine, reg::kLineControl, static_cast<std::uint8_t>(line_control | reg::kLcrDivisorLatch));
    WriteRegister(machine, reg::kDivisorLow, static_cast<std::uint8_t>(divisor & 0xFF));
    WriteRegister(machine, reg::kDivisorHigh, static_cast<std::uint8_t>(divisor >> 8));
    WriteRegister(machine, reg::kLineControl, line_control);
    pc.Sti();
  }
  pc.Cli();
  WriteRegister(machine, reg::kLineControl, kEightDataBitsNoParityOneStop);
  pc.Sti();
}

namespace {

// The waits of ComSendByte, each entered only when its first look found it must wait, so
// that the byte that need not wait runs through a path of its own accesses alone. The waits
// sleep until the next interrupt or tick between looks, so a waiting door costs no processor
// time; the budget counts tick changes as ever. A caller gone while the byte waits for CTS
// or the transmitter ends the wait at once: nobody takes the byte. So does an end by a
// termination signal: the shutdown's bytes do not wait on a caller who stopped reading.

// CTS was clear in `modem_status`: false when the byte is to be dropped.
[[gnu::noinline, gnu::cold]] bool WaitForClearToSend(Machine& machine, SendBudget& budget, std::uint8_t modem_status) {
  pc::Pc& pc = machine.pc;
  while (true) {
    if ((modem_status & reg::kMsrDcd) == 0 || budget.Spent() || pc.runtime.EndedBySignal()) return false;
    pc.WaitForInterrupt();
    modem_status = ReadRegister(machine, reg::kModemStatus);
    if ((modem_status & reg::kMsrCts) != 0) return true;
  }
}

// The caller has sent XOFF: waits while it holds the output and carrier stays.
[[gnu::noinline, gnu::cold]] void WaitWhileHeld(Machine& machine) {
  ComPortState& com = machine.com;
  while (com.XoffReceived && CarrierPresent(machine)) {
    if (com.HeldOutputCheck && com.HeldOutputCheck()) break;
    machine.pc.WaitForInterrupt();
  }
}

// The transmitter was full: false when the byte is to be dropped.
[[gnu::noinline, gnu::cold]] bool WaitForTransmitter(Machine& machine, SendBudget& budget) {
  pc::Pc& pc = machine.pc;
  while (true) {
    if (!CarrierPresent(machine) || budget.Spent() || pc.runtime.EndedBySignal()) return false;
    pc.WaitForInterrupt();
    if ((ReadRegister(machine, reg::kLineStatus) & reg::kLsrTransmitterEmpty) != 0) return true;
  }
}

// ComSendByte's steps for one byte, where a run of bytes can take them in one loop.
[[gnu::always_inline]] inline void SendOneByte(Machine& machine, std::uint8_t byte) {
  ComPortState& com = machine.com;
  pc::Pc& pc = machine.pc;
  if (!com.PortOpen) return;
  SendBudget budget(pc);
  WriteRegister(machine, reg::kModemControl,
                static_cast<std::uint8_t>(ReadRegister(machine, reg::kModemControl) | kModemControlOn));
  const std::uint8_t modem_status = ReadRegister(machine, reg::kModemStatus);
  if ((modem_status & reg::kMsrCts) == 0 && !WaitForClearToSend(machine, budget, modem_status)) return;
  if (com.XoffReceived) WaitWhileHeld(machine);
  if ((ReadRegister(machine, reg::kLineStatus) & reg::kLsrTransmitterEmpty) == 0 &&
      !WaitForTransmitter(machine, budget)) {
    return;
  }
  pc.Cli();
  WriteRegister(machine, reg::kTransmitHolding, byte);
  pc.Sti();
}

}  // namespace

void ComSendByte(Machine& machine, std::uint8_t byte) { SendOneByte(machine, byte); }

void ComSendBytes(Machine& machine, std::string_view bytes) {
  for (const char c : bytes) SendOneByte(machine, static_cast<std::uint8_t>(c));
}

bool ComCharReady(Machine& machine) { return machine.com.RxHead != machine.com.RxTail; }

std::int16_t ComReadByte(Machine& machine) {
  ComPortState& com = machine.com;
  if (com.RxTail == com.RxHead) return -1;
  const std::uint8_t byte = com.RxRing[com.RxTail];
  com.RxTail = NextRingIndex(com.RxTail);
  if (com.RxPaused && com.PortOpen) {
    // there is room again: the bytes that waited in the UART raise the interrupt anew
    machine.pc.Cli();
    com.RxPaused = false;
    WriteRegister(machine, reg::kInterruptEnable, reg::kIerReceivedData);
    machine.pc.Sti();
  }
  return byte;
}

bool ComCarrier(Machine& machine) { return machine.com.PortOpen && CarrierPresent(machine); }

void ComClose(Machine& machine) {
  ComPortState& com = machine.com;
  pc::Pc& pc = machine.pc;
  if (!com.PortOpen) return;
  com.PortOpen = false;
  WriteRegister(machine, reg::kFifoControl, kFifosOff);
  pc.Cli();
  pc.Out(MaskPort(com), static_cast<std::uint8_t>(pc.In(MaskPort(com)) | com.MaskBit));
  WriteRegister(machine, reg::kInterruptEnable, kNoInterrupts);
  WriteRegister(machine, reg::kModemControl,
                static_cast<std::uint8_t>(ReadRegister(machine, reg::kModemControl) & ~reg::kMcrOut2));
  SetVector(pc, com.Vector, com.SavedVector);
  com.RxPaused = false;
  pc.Sti();
  WriteRegister(machine, reg::kModemControl,
                static_cast<std::uint8_t>(ReadRegister(machine, reg::kModemControl) & ~reg::kMcrRts));
}

void ComReceiveInterrupt(Machine& machine) {
  ComPortState& com = machine.com;
  if ((ReadRegister(machine, reg::kInterruptId) & kIirLowBits) == reg::kIirReceivedData) {
    do {
      if (RingFull(com)) {
        // The ring keeps its 1023 bytes; the rest waits in the UART and the line behind it.
        WriteRegister(machine, reg::kInterruptEnable, kNoInterrupts);
        com.RxPaused = true;
        break;
      }
      const std::uint8_t byte = ReadRegister(machine, reg::kReceiveBuffer);
      if (byte == kXoff) {
        com.XoffReceived = true;
        break;
      }
      if (byte == kXon) {
        com.XoffReceived = false;
        break;
      }
      com.XoffReceived = false;
      com.RxRing[com.RxHead] = byte;
      com.RxHead = NextRingIndex(com.RxHead);
    } while ((ReadRegister(machine, reg::kLineStatus) & reg::kLsrDataReady) != 0);
  }
  if (com.SecondController) machine.pc.Out(pc::pic::kSecondCommandPort, pc::pic::kNonSpecificEoi);
  machine.pc.Out(pc::pic::kFirstCommandPort, pc::pic::kNonSpecificEoi);
}

}  // namespace machine
