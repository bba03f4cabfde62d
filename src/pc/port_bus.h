// The PC's I/O port address space as far as the door reaches it: the serial cards of COM1-COM4
// with their UARTs, and the two interrupt controllers. Every access is kept in a bounded
// trace; after every access the UARTs' interrupt requests are driven onto the controllers'
// lines (worked out again only when a UART's request has changed: nothing else moves them).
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

inline constexpr int kSerialPortCount = 4;
// The base addresses of COM1-COM4 and the interrupt lines their cards are set to as standard.
inline constexpr std::array<std::uint16_t, kSerialPortCount> kSerialBaseAddresses = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::array<int, kSerialPortCount> kStandardSerialIrqs = {4, 3, 4, 3};

// One serial card: the UART it carries and the interrupt line its jumper selects (IRQ 1-15).
struct SerialCard {
  UartKind uart = UartKind::k16550A;
  int irq = 4;
};
using SerialCards = std::array<SerialCard, kSerialPortCount>;
inline constexpr SerialCards kStandardSerialCards = {
    SerialCard{UartKind::k16550A, kStandardSerialIrqs[0]}, SerialCard{UartKind::k16550A, kStandardSerialIrqs[1]},
    SerialCard{UartKind::k16550A, kStandardSerialIrqs[2]}, SerialCard{UartKind::k16550A, kStandardSerialIrqs[3]}};

// WALLNOTE_UART<n>, n 1-4: the UART on COM<n>'s card, 8250, 16450 or 16550a in any letter case.
inline constexpr std::string_view kUartSettingPrefix = "WALLNOTE_UART";
// The UART a value of WALLNOTE_UART<n> names; none for any other value.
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

class PortBus {
 public:
  // Opens the host line behind COM1-COM4 (1-4); called at a UART's first access. It may end
  // the program; a nullptr leaves the port with nothing connected.
  using LineOpener = std::function<host::CallerLine*(int com_number)>;

  PortBus(const SerialCards& cards, const LineOpener& open_line);

  // IN and OUT. A port where nothing answers reads 0xFF.
  [[gnu::always_inline]] std::uint8_t In(std::uint16_t port) {
    std::uint8_t value = kNothingAnswers;
    const int serial = SerialPortAtCached(port);
    if (serial >= 0) {
      value = uarts_[static_cast<std::size_t>(serial)].Read(static_cast<std::uint16_t>(port & kRegisterBits));
    } else if (controllers.HasPort(port)) {
      value = controllers.Read(port);
    }
    trace.Record(PortAccess{port, value, false});
    if (serial >= 0 && !ReportsOnly(serial, port)) DriveIfChanged(serial);
    return value;
  }
  [[gnu::always_inline]] void Out(std::uint16_t port, std::uint8_t value) {
    trace.Record(PortAccess{port, value, true});
    const int serial = SerialPortAtCached(port);
    if (serial >= 0) {
      uarts_[static_cast<std::size_t>(serial)].Write(static_cast<std::uint16_t>(port & kRegisterBits), value);
      DriveIfChanged(serial);
    } else if (controllers.HasPort(port)) {
      controllers.Write(port, value);
    }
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
  // A UART's request as the bus last worked the lines out from it.
  enum class Request : std::uint8_t { kUnused, kQuiet, kAsking };

  static constexpr std::uint8_t kNothingAnswers = 0xFF;
  // A card's registers are the low three bits of the address.
  static constexpr std::uint16_t kRegisterBits = uart::kRegisterCount - 1;
  static_assert(uart::kRegisterCount == 8);
  static constexpr std::uint16_t kBaseChoiceBits = 0x110;
  static constexpr std::uint16_t kCommonBase = kSerialBaseAddresses[3];
  static_assert(kSerialBaseAddresses[0] == (kCommonBase | kBaseChoiceBits) &&
                kSerialBaseAddresses[1] == (kCommonBase | 0x010) && kSerialBaseAddresses[2] == (kCommonBase | 0x100));

  // SerialPortAt, remembered for the last block of eight addresses: the driver works one
  // port's registers byte after byte.
  int SerialPortAtCached(std::uint16_t port) {
    const auto block = static_cast<std::uint16_t>(port & ~kRegisterBits);
    if (block != last_block_) {
      last_block_ = block;
      last_serial_ = SerialPortAt(port);
    }
    return last_serial_;
  }
  // A read of the line status or modem control register of an opened port changes nothing in
  // the UART, so its request stands as the lines were last worked out from it.
  bool ReportsOnly(int serial, std::uint16_t port) const {
    const auto reg = static_cast<std::uint16_t>(port & kRegisterBits);
    return (reg == uart::kLineStatus || reg == uart::kModemControl) &&
           seen_[static_cast<std::size_t>(serial)] != Request::kUnused;
  }
  Request RequestOf(int serial) const {
    const Uart& uart = uarts_[static_cast<std::size_t>(serial)];
    if (!uart.LineOpened()) return Request::kUnused;
    return uart.InterruptLine() ? Request::kAsking : Request::kQuiet;
  }
  // After an access to serial port `serial` (0-3): the lines again if its request changed.
  // The lines follow the UARTs' requests alone, and only an access or a service changes a
  // UART: with this one's request as the lines were last worked out from, they stand.
  void DriveIfChanged(int serial) {
    if (RequestOf(serial) != seen_[static_cast<std::size_t>(serial)]) DriveInterruptLines();
  }
  void DriveInterruptLines();

  SerialCards cards_;
  std::array<Uart, kSerialPortCount> uarts_;
  std::array<LineLevel, kIrqLines> driven_{};
  std::array<Request, kSerialPortCount> seen_{};
  std::uint16_t last_block_ = 0;
  int last_serial_ = SerialPortAt(0);
};

}  // namespace pc
