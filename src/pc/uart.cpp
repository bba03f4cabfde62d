#include "pc/uart.h"

#include <algorithm>

namespace pc {

using namespace uart;

namespace {
constexpr std::uint8_t kNothingConnected = 0xFF;  // what the data bus reads where no register answers
constexpr std::size_t kTriggerLevel14 = 14;
}  // namespace

std::uint8_t Uart::ReadOther(std::uint16_t offset) {
  // modem control, line status and modem status are read in Read itself
  const bool latch = (lcr_ & kLcrDivisorLatch) != 0;
  std::uint8_t value = kNothingConnected;
  switch (offset % kRegisterCount) {
    case kReceiveBuffer: value = latch ? dll_ : TakeReceived(); break;
    case kInterruptEnable: value = latch ? dlm_ : ier_; break;
    case kInterruptId: value = ReadInterruptId(); break;
    case kLineControl: value = lcr_; break;
    default: break;
  }
  return value;
}

void Uart::WriteOther(std::uint16_t offset, std::uint8_t value) {
  // modem control, and the transmit holding register with the latch closed, are written in Write itself
  const bool latch = (lcr_ & kLcrDivisorLatch) != 0;
  switch (offset % kRegisterCount) {
    case kTransmitHolding:
      if (latch) {
        dll_ = value;
      } else {
        WriteTransmit(value);
      }
      break;
    case kInterruptEnable:
      if (latch) {
        dlm_ = value;
      } else {
        WriteInterruptEnable(value);
      }
      break;
    case kFifoControl: WriteFifoControl(value); break;
    case kLineControl: WriteLineControl(value); break;
    default: break;  // the status registers are read-only
  }
}

void Uart::Service() {
  line_drained_ = false;
  ServiceAfterAccess();
}

void Uart::FlushLine() {
  if (line_ != nullptr) line_->Flush();
}

bool Uart::PullReceived() {
  if (line_ == nullptr || line_drained_) return false;
  const std::size_t room = ReceiveCapacity() - rx_count_;
  if (room == 0) return false;
  std::array<std::uint8_t, kFifoBytes> bytes{};
  const std::size_t taken = std::min(line_->Receive(bytes.data(), room), room);
  if (taken < room) line_drained_ = true;
  for (std::size_t n = 0; n < taken; ++n) {
    rx_[(rx_first_ + rx_count_) % kFifoBytes] = bytes[n];
    ++rx_count_;
  }
  return taken > 0;
}

std::uint8_t Uart::TakeReceived() {
  if (rx_count_ == 0) return last_received_;
  last_received_ = rx_[rx_first_];
  rx_first_ = (rx_first_ + 1) % kFifoBytes;
  --rx_count_;
  return last_received_;
}

void Uart::PushTransmitSlowly(std::size_t sent) {
  // a full line: push out what it holds and offer the rest again
  line_->Flush();
  sent += std::min(line_->Send(tx_.data() + sent, tx_count_ - sent), tx_count_ - sent);
  std::copy(tx_.begin() + static_cast<std::ptrdiff_t>(sent), tx_.begin() + static_cast<std::ptrdiff_t>(tx_count_),
            tx_.begin());
  tx_count_ -= sent;
  if (tx_count_ == 0) transmitter_empty_interrupt_ = true;
}

std::uint8_t Uart::ReadInterruptId() {
  const std::uint8_t source = PendingInterrupt();
  // reading the identification of the transmitter interrupt is what ends it
  if (source == kIirTransmitterEmpty) transmitter_empty_interrupt_ = false;
  return static_cast<std::uint8_t>(source | (fifos_on_ ? kIirFifosOn : 0));
}

void Uart::WriteFifoControl(std::uint8_t value) {
  if (kind_ != UartKind::k16550A) return;  // no such register: the write goes nowhere
  const bool enable = (value & kFcrEnable) != 0;
  if (enable != fifos_on_) {
    // switching the FIFOs on or off empties both
    rx_count_ = 0;
    tx_count_ = 0;
    fifos_on_ = enable;
  }
  // the other bits take effect only with the enable bit set
  if (!enable) return;
  if ((value & kFcrClearReceive) != 0) rx_count_ = 0;
  if ((value & kFcrClearTransmit) != 0) tx_count_ = 0;
  // The driver asks for 14 bytes; the levels of 4 and 8, which it never asks for, act as 1.
  trigger_level_ = (value & kFcrTriggerBits) == kFcrTrigger14 ? kTriggerLevel14 : 1;
}

void Uart::WriteLineControl(std::uint8_t value) {
  const bool latch_was_open = (lcr_ & kLcrDivisorLatch) != 0;
  lcr_ = value;
  if (!latch_was_open || (value & kLcrDivisorLatch) != 0 || line_ == nullptr) return;
  // The divisor is complete once the latch closes. Divisor 0 gives no usable speed: the
  // line keeps the one it has.
  const std::uint16_t divisor = Divisor();
  if (divisor == 0) return;
  const std::int32_t speed_bps = kClockBps / divisor;
  if (speed_bps == speed_sent_bps_) return;
  speed_sent_bps_ = speed_bps;
  line_->SetSpeed(speed_bps);
}

void Uart::WriteInterruptEnable(std::uint8_t value) {
  const bool transmitter_was_enabled = (ier_ & kIerTransmitterEmpty) != 0;
  ier_ = value & kIerBits;
  // enabling the transmitter interrupt while the holding register is empty raises it at once
  if (!transmitter_was_enabled && (ier_ & kIerTransmitterEmpty) != 0 && tx_count_ == 0)
    transmitter_empty_interrupt_ = true;
}

}  // namespace pc
