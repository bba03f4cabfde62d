// The serial port driver: one PC serial port driven at the hardware. Reception is interrupt
// driven into a ring of 1024 bytes (1023 unread at most); transmission is polled one byte at
// a time with CTS handshaking, XON/XOFF and a budget of 2160 timer ticks a byte. The driver
// reaches the port only through I/O ports, the interrupt vector (DOS get/set vector) and the
// interrupt flag; while the port is closed it touches no port at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "pc/cpu.h"
#include "pc/port_bus.h"

namespace machine {

struct Machine;

inline constexpr std::size_t kRxRingBytes = 1024;
inline constexpr std::uint8_t kXoff = 0x13;  // Ctrl-S: the caller asks the door to stop sending
inline constexpr std::uint8_t kXon = 0x11;   // Ctrl-Q: the caller lets it go on
// A byte waits at most this many tick changes for CTS and the transmitter (about 119 s).
inline constexpr int kSendBudgetTicks = 2160;

struct ComPortState {
  bool PortOpen = false;
  std::uint16_t BaseAddress = 0;
  pc::SerialRegisters Registers;  // the card's registers at BaseAddress
  std::uint8_t Vector = 0;
  std::uint8_t MaskBit = 0;
  std::uint16_t Controller = 0;   // command port of the controller serving the line
  bool SecondController = false;  // the line is 8-15
  pc::FarPointer SavedVector;    // the handler that owned the vector before ComOpen
  std::array<std::uint8_t, kRxRingBytes> RxRing{};
  std::uint16_t RxHead = 0;  // written only by the receive handler
  std::uint16_t RxTail = 0;  // written only by ComReadByte
  bool XoffReceived = false;
  // The handler found the ring full and switched the receive interrupt off; further bytes
  // wait in the UART and its line until ComReadByte has made room and switches it on again.
  bool RxPaused = false;
  // Where ComReceiveInterrupt is placed in the program's code.
  pc::FarPointer HandlerAddress;
  // Run on every pass of a send held by the caller's XOFF, so that the session's own checks
  // (the caller's time, an ending program) go on while the output waits. It may end the
  // program; it returns true when the send must wait no longer, and the byte is then sent.
  // Set by the layer above; empty, the wait ends only by XON, another byte or lost carrier.
  std::function<bool()> HeldOutputCheck;
};

// Opens ports 1-4 on the standard interrupt line, or on line `irq_override` (1-15) when it is
// not 0: installs the receive handler, unmasks the line, raises DTR, RTS and OUT2, enables the
// received-data interrupt and switches the FIFOs on. Any other port, or an open one: nothing.
void ComOpen(Machine& machine, std::int16_t port, std::int16_t irq_override);
// Programs the divisor for the speed (115200 div speed; 0 leaves the divisor as it is) and
// 8 data bits, no parity, 1 stop bit.
void ComSetLine(Machine& machine, std::int32_t speed_bps);
// Sends one byte: waits for CTS, for XON while the caller has sent XOFF, and for the
// transmitter. A byte that waits more than kSendBudgetTicks tick changes for CTS and the
// transmitter together is dropped; so is one whose carrier goes while it waits for them.
void ComSendByte(Machine& machine, std::uint8_t byte);
// ComSendByte of each byte in turn, every byte through all its steps.
void ComSendBytes(Machine& machine, std::string_view bytes);
// True when the ring holds a byte.
bool ComCharReady(Machine& machine);
// The next received byte (0-255), or -1 when the ring is empty.
std::int16_t ComReadByte(Machine& machine);
// Carrier detect; false while the port is closed.
bool ComCarrier(Machine& machine);
// Switches the FIFOs off, masks the line, disables the UART's interrupts and OUT2, puts the
// saved handler back on the vector and drops RTS (DTR stays on). Nothing on a closed port.
void ComClose(Machine& machine);
// The receive interrupt handler: takes the received bytes into the ring (XON and XOFF only
// set the flow-control flag) and ends the interrupt at the controllers.
void ComReceiveInterrupt(Machine& machine);

}  // namespace machine
