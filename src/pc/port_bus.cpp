/*
 * Connects four UARTs to the interrupt controllers and spreads upkeep calls over them. Each UART
 * reports a changed request through its listener, and DriveInterruptLines then works out the level
 * of the cards' lines from all four, passing on only what differs from driven_. UART kinds are
 * read from the environment into the card settings, which the constructor takes over by copy, so
 * they must be applied before the bus is built.
 */
#include "pc/port_bus.h"

#include <utility>

#include "host/uart_kinds.h"
#include "host/words.h"

namespace pc {

namespace {
// The opener of COM`com_number`'s line, for its UART.
Uart::LineOpener OpenerOf(const PortBus::LineOpener& open_line, int com_number) {
  // The opener is captured by value because the UART calls it long after the constructor's
  // argument may be gone. An empty one yields no line.
  return [open_line, com_number]() -> host::CallerLine* { return open_line ? open_line(com_number) : nullptr; };
}
}  // namespace

PortBus::PortBus(const SerialCards& cards, const LineOpener& open_line)
    : cards_(cards),
      uarts_{Uart(cards[0].uart, OpenerOf(open_line, 1)), Uart(cards[1].uart, OpenerOf(open_line, 2)),
             Uart(cards[2].uart, OpenerOf(open_line, 3)), Uart(cards[3].uart, OpenerOf(open_line, 4))} {
  // Set only once all four UARTs exist, since the listener reads each of them.
  for (Uart& uart : uarts_) uart.SetRequestListener([this] { DriveInterruptLines(); });
}

std::optional<UartKind> UartKindNamed(std::string_view value) {
  // The kinds in the order of their words.
  constexpr std::array<UartKind, host::kUartKindWords.size()> kinds = {UartKind::k8250, UartKind::k16450,
                                                                        UartKind::k16550A};
  // Matching is by position, so `kinds` must keep the order of host::kUartKindWords.
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (host::SameWord(value, host::kUartKindWords[i])) return kinds[i];
  }
  return std::nullopt;
}

void ApplyUartSettings(const std::map<std::string, std::string>& environment, SerialCards& cards) {
  for (int com_number = 1; com_number <= host::kComPorts; ++com_number) {
    const auto setting = environment.find(std::string(host::kUartSettingPrefix) + std::to_string(com_number));
    if (setting == environment.end()) continue;
    const std::optional<UartKind> kind = UartKindNamed(setting->second);
    if (kind) cards[static_cast<std::size_t>(com_number - 1)].uart = *kind;
  }
}

void PortBus::Service() {
  for (Uart& uart : uarts_) uart.Service();
}

void PortBus::FlushLines() {
  for (Uart& uart : uarts_) uart.FlushLine();
}

void PortBus::NoteHostTouched() {
  for (Uart& uart : uarts_) uart.NoteHostTouched();
}

void PortBus::DriveInterruptLines() {
  // Cards set to the same line share it: the line asks while any of them asks.
  std::array<bool, kIrqLines> asserted{};
  bool any_card_used = false;
  for (int n = 0; n < host::kComPorts; ++n) {
    const UartRequest request = uarts_[static_cast<std::size_t>(n)].Request();
    if (request == UartRequest::kUnused) continue;
    any_card_used = true;
    const int irq = cards_[static_cast<std::size_t>(n)].irq;
    if (irq >= 1 && irq < kIrqLines && request == UartRequest::kAsking) asserted[static_cast<std::size_t>(irq)] = true;
  }
  // Until a UART is used, the controllers are not touched and the levels stay kUnknown.
  if (!any_card_used) return;
  for (const SerialCard& card : cards_) {
    if (card.irq < 1 || card.irq >= kIrqLines) continue;
    const auto irq = static_cast<std::size_t>(card.irq);
    // a level the controllers have already changes nothing there
    const LineLevel level = asserted[irq] ? LineLevel::kAsserted : LineLevel::kReleased;
    // This also skips the second card of a shared line, which the first has just brought up to
    // date.
    if (driven_[irq] == level) continue;
    driven_[irq] = level;
    controllers.SetRequest(card.irq, asserted[irq]);
  }
}

}  // namespace pc
