// The serial port driver's operations and state. No UART is modelled on this machine yet, so
// the port never opens: every operation acts as on a closed port (sends do nothing, nothing
// is received, there is no carrier).
#pragma once

#include <cstdint>

namespace machine {

struct Machine;

struct ComPortState {
  bool PortOpen = false;
  std::uint16_t base_address = 0;
  std::uint8_t vector = 0;
  std::uint8_t mask_bit = 0;
  std::uint16_t controller = 0;
  bool second_controller = false;
  bool XoffReceived = false;
};

// Opens ports 1-4 on the standard line or the override line; anything else stays closed.
void ComOpen(Machine& machine, std::int16_t port, std::int16_t irq_override);
// Programs the speed (0 leaves it) and 8 data bits, no parity, 1 stop bit.
void ComSetLine(Machine& machine, std::int32_t speed_bps);
void ComSendByte(Machine& machine, std::uint8_t byte);
bool ComCharReady(Machine& machine);
// The next received byte, or -1 when none is waiting.
std::int16_t ComReadByte(Machine& machine);
bool ComCarrier(Machine& machine);
void ComClose(Machine& machine);

}  // namespace machine
