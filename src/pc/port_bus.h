// The PC's I/O port address space as far as the door reaches it: the serial cards of COM1-COM4
// with their UARTs, and the two interrupt controllers. In a build with the tests every access
// is kept in a bounded trace. A UART tells the bus when its interrupt request changes, and
// only then are the requests driven onto the controllers' lines again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "pc/interrupt_controller.h"
#include "pc/recent_log.h"
#include "pc/uart.h"

namespace pc {

// The base addresses of COM1-COM4 and the interrupt lines their cards are set to as standard.
inline constexpr std::array<std::uint16_t, host::kComPorts> kSerialBaseAddresses = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::array<int, host::kComPorts> kStandardSerialIrqs = {4, 3, 4, 3};

// One serial card: the UART it carries and the interrupt line its jumper selects (IRQ 1-15).
struct SerialCard {
  UartKind uart = UartKind::k16550A;
  int irq = 4;
};
using SerialCards = std::array<SerialCard, host::kComPorts>;
inline constexpr SerialCards kStandardSerialCards = {
    SerialCard{UartKind::k16550A, kStandardSerialIrqs[0]}, SerialCard{UartKind::k16550A, kStandardSerialIrqs[1]},
    SerialCard{UartKind::k16550A, kStandardSerialIrqs[2]}, SerialCard{UartKind::k16550A, kStandardSerialIrqs[3]}};

// The UART a value of WALLNOTE_UART<n> names (host/uart_kinds.h); none for any other value.
std::optional<UartKind> UartKindNamed(std::string_view value);
// Puts on each card the UART its WALLNOTE_UART<n> names; a card whose setting is unset or
// names none keeps its UART (the settings check has refused such a value before the start).
void ApplyUartSettings(const std::map<std::string, std::string>& environment, SerialCards& cards);

struct PortAccess {
  std::uint16_t port = 0;
  std::uint8_t value = 0;
  bool write = false;
  friend bool operator==(const PortAccess&, const PortAccess&) = default;
};
using PortTrace = RecentLog<PortAccess, 2048>;
// Whether the accesses are traced: in a build with the tests, which read the trace. The
// sysop's build and the benchmarks leave it empty and spend nothing on it.
inline constexpr bool kPortTraceKept = WALLNOTE_PORT_TRACE != 0;

// The registers of one serial card as found at its base address once: an access through it
// reaches the card's register at `offset` (0-7) without the address being decoded again, as
// the access at base + offset does.
struct SerialRegisters {
  Uart* uart = nullptr;    // the card's UART; nullptr where no card decodes the address
  std::uint16_t base = 0;  // the address the registers were found at
};

class PortBus {
 public:
  // Opens the host line behind COM1-COM4 (1-4); called at a UART's first access. It may end
  // the program; a nullptr leaves the port with nothing connected.
  using LineOpener = std::function<host::CallerLine*(int com_number)>;

  PortBus(const SerialCards& cards, const LineOpener& open_line);
  // The UARTs tell this bus of their requests: it stays where it was made.
  PortBus(const PortBus&) = delete;
  PortBus& operator=(const PortBus&) = delete;

  // IN and OUT. A port where nothing answers reads 0xFF.
  std::uint8_t In(std::uint16_t port) {
    const int serial = SerialPortAt(port);
    if (serial >= 0) return In(RegistersOf(serial, port), port & kRegisterBits);
    const std::uint8_t value = controllers.HasPort(port) ? controllers.Read(port) : kNothingAnswers;
    Trace(port, value, false);
    return value;
  }
  void Out(std::uint16_t port, std::uint8_t value) {
    const int serial = SerialPortAt(port);
    if (serial >= 0) {
      Out(RegistersOf(serial, port), port & kRegisterBits, value);
      return;
    }
    Trace(port, value, true);
    if (controllers.HasPort(port)) controllers.Write(port, value);
  }

  // The registers of the card that decodes `base` (the first of its eight addresses).
  SerialRegisters SerialRegistersAt(std::uint16_t base) {
    const int serial = SerialPortAt(base);
    return serial < 0 ? SerialRegisters{nullptr, base} : RegistersOf(serial, base);
  }
  // IN and OUT of a card's register found before: the same access as at base + offset.
  [[gnu::always_inline]] std::uint8_t In(SerialRegisters registers, int offset) {
    const auto port = static_cast<std::uint16_t>(registers.base + offset);
    if (registers.uart == nullptr) return In(port);
    const std::uint8_t value = registers.uart->Read(static_cast<std::uint16_t>(offset));
    Trace(port, value, false);
    return value;
  }
  [[gnu::always_inline]] void Out(SerialRegisters registers, int offset, std::uint8_t value) {
    const auto port = static_cast<std::uint16_t>(registers.base + offset);
    if (registers.uart == nullptr) {
      Out(port, value);
      return;
    }
    Trace(port, value, true);
    registers.uart->Write(static_cast<std::uint16_t>(offset), value);
  }

  // Keeps every UART that has been used current with its line.
  void Service();
  // Asks every opened line to push out what it has buffered.
  void FlushLines();
  // The stand-in has been to the host: the UARTs look at their lines again (Uart::NoteHostTouched).
  void NoteHostTouched();

  // The UART of COM1-COM4 (1-4), for tests and diagnostics.
  const Uart& SerialPort(int com_number) const { return uarts_[static_cast<std::size_t>(com_number - 1)]; }

  // The serial port (0-3) whose registers include `port`, or -1: the cards decode the
  // address without its register bits. The four bases differ only in address bits 4 and 8,
  // so one mask and compare finds a card and those two bits say which.
  static constexpr int SerialPortAt(std::uint16_t port) {
    if ((port & ~(kRegisterBits | kBaseChoiceBits)) != kCommonBase) return -1;
    const unsigned absent = ~static_cast<unsigned>(port);
    return static_cast<int>(((absent >> 8) & 1u) | (((absent >> 4) & 1u) << 1));
  }

  InterruptControllers controllers;
  PortTrace trace;

 private:
  static constexpr int kIrqLines = 16;
  // What the bus last drove onto each interrupt line (kUnknown: not yet).
  enum class LineLevel : std::uint8_t { kUnknown, kReleased, kAsserted };

  static constexpr std::uint8_t kNothingAnswers = 0xFF;
  // A card's registers are the low three bits of the address.
  static constexpr std::uint16_t kRegisterBits = uart::kRegisterCount - 1;
  static_assert(uart::kRegisterCount == 8);
  static constexpr std::uint16_t kBaseChoiceBits = 0x110;
  static constexpr std::uint16_t kCommonBase = kSerialBaseAddresses[3];
  static_assert(kSerialBaseAddresses[0] == (kCommonBase | kBaseChoiceBits) &&
                kSerialBaseAddresses[1] == (kCommonBase | 0x010) && kSerialBaseAddresses[2] == (kCommonBase | 0x100));

  // The registers of serial port `serial` (0-3), at the block of addresses of `port`.
  SerialRegisters RegistersOf(int serial, std::uint16_t port) {
    return SerialRegisters{&uarts_[static_cast<std::size_t>(serial)], static_cast<std::uint16_t>(port & ~kRegisterBits)};
  }
  [[gnu::always_inline]] void Trace(std::uint16_t port, std::uint8_t value, bool write) {
    if constexpr (kPortTraceKept) trace.Record(PortAccess{port, value, write});
  }
  // Drives the UARTs' requests onto the lines; called when one of them has changed.
  void DriveInterruptLines();

  SerialCards cards_;
  std::array<Uart, host::kComPorts> uarts_;
  std::array<LineLevel, kIrqLines> driven_{};
};

}  // namespace pc
