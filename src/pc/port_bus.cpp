#include "pc/port_bus.h"

#include <utility>

namespace pc {

namespace {
constexpr std::uint8_t kNothingAnswers = 0xFF;
}  // namespace

PortBus::PortBus(const SerialCards& cards, LineOpener open_line) : cards_(cards) {
  for (int n = 0; n < kSerialPortCount; ++n) {
    const int com_number = n + 1;
    uarts_[static_cast<std::size_t>(n)] = std::make_unique<Uart>(
        cards_[static_cast<std::size_t>(n)].uart,
        [open_line, com_number]() -> host::CallerLine* { return open_line ? open_line(com_number) : nullptr; });
  }
}

std::uint8_t PortBus::In(std::uint16_t port) {
  std::uint8_t value = kNothingAnswers;
  const int serial = SerialPortAt(port);
  if (serial >= 0) {
    const std::uint16_t base = kSerialBaseAddresses[static_cast<std::size_t>(serial)];
    value = uarts_[static_cast<std::size_t>(serial)]->Read(static_cast<std::uint16_t>(port - base));
  } else if (controllers.HasPort(port)) {
    value = controllers.Read(port);
  }
  trace.Record(PortAccess{port, value, false});
  if (serial >= 0) DriveIfChanged(serial);
  return value;
}

void PortBus::Out(std::uint16_t port, std::uint8_t value) {
  trace.Record(PortAccess{port, value, true});
  const int serial = SerialPortAt(port);
  if (serial >= 0) {
    const std::uint16_t base = kSerialBaseAddresses[static_cast<std::size_t>(serial)];
    uarts_[static_cast<std::size_t>(serial)]->Write(static_cast<std::uint16_t>(port - base), value);
    DriveIfChanged(serial);
  } else if (controllers.HasPort(port)) {
    controllers.Write(port, value);
  }
}

void PortBus::Service() {
  bool changed = false;
  for (int n = 0; n < kSerialPortCount; ++n) {
    uarts_[static_cast<std::size_t>(n)]->Service();
    if (RequestOf(n) != seen_[static_cast<std::size_t>(n)]) changed = true;
  }
  if (changed) DriveInterruptLines();
}

void PortBus::FlushLines() {
  for (const std::unique_ptr<Uart>& uart : uarts_) uart->FlushLine();
}

void PortBus::NoteHostTouched() {
  for (const std::unique_ptr<Uart>& uart : uarts_) uart->NoteHostTouched();
}

PortBus::Request PortBus::RequestOf(int serial) const {
  const Uart& uart = *uarts_[static_cast<std::size_t>(serial)];
  if (!uart.LineOpened()) return Request::kUnused;
  return uart.InterruptLine() ? Request::kAsking : Request::kQuiet;
}

void PortBus::DriveIfChanged(int serial) {
  // The lines follow the UARTs' requests alone, and only an access or a service changes a
  // UART: with this one's request as the lines were last worked out from, they stand.
  if (RequestOf(serial) != seen_[static_cast<std::size_t>(serial)]) DriveInterruptLines();
}

void PortBus::DriveInterruptLines() {
  // Cards set to the same line share it: the line asks while any of them asks.
  std::array<bool, kIrqLines> asserted{};
  bool any_card_used = false;
  for (int n = 0; n < kSerialPortCount; ++n) {
    const Request request = RequestOf(n);
    seen_[static_cast<std::size_t>(n)] = request;
    if (request == Request::kUnused) continue;
    any_card_used = true;
    const int irq = cards_[static_cast<std::size_t>(n)].irq;
    if (irq >= 1 && irq < kIrqLines && request == Request::kAsking) asserted[static_cast<std::size_t>(irq)] = true;
  }
  if (!any_card_used) return;
  for (const SerialCard& card : cards_) {
    if (card.irq < 1 || card.irq >= kIrqLines) continue;
    const auto irq = static_cast<std::size_t>(card.irq);
    // a level the controllers have already changes nothing there
    const LineLevel level = asserted[irq] ? LineLevel::kAsserted : LineLevel::kReleased;
    if (driven_[irq] == level) continue;
    driven_[irq] = level;
    controllers.SetRequest(card.irq, asserted[irq]);
  }
}

}  // namespace pc
