#include "machine/com_port.h"

#include "machine/machine.h"

namespace machine {

void ComOpen(Machine& machine, std::int16_t port, std::int16_t irq_override) {
  (void)irq_override;
  if (machine.com.PortOpen || port < 1 || port > 4) return;
  // Without a UART on this machine the port cannot be opened and stays closed.
}

void ComSetLine(Machine& machine, std::int32_t speed_bps) {
  (void)speed_bps;
  if (!machine.com.PortOpen) return;
}

void ComSendByte(Machine& machine, std::uint8_t byte) {
  (void)byte;
  if (!machine.com.PortOpen) return;
}

bool ComCharReady(Machine& machine) {
  (void)machine;
  return false;  // nothing can arrive on a port that never opens
}

std::int16_t ComReadByte(Machine& machine) {
  (void)machine;
  return -1;
}

bool ComCarrier(Machine& machine) {
  (void)machine;
  return false;  // a closed port reports no carrier
}

void ComClose(Machine& machine) {
  if (!machine.com.PortOpen) return;
  machine.com.PortOpen = false;
}

}  // namespace machine
