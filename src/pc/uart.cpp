#include "pc/uart.h"

#include <algorithm>

namespace pc {

using namespace uart;

namespace {
constexpr std::uint8_t kNothingConnected = 0xFF;  // what the data bus reads where no register answers
}  // namespace

void Uart::OpenLine() {
  if (opened_) return;
  opened_ = true;
  line_ = open_line_ ? open_line_() : nullptr;
}

std::uint8_t Uart::Read(std::uint16_t offset) {
  OpenLine();
  const bool latch = (lcr_ & kLcrDivisorLatch) != 0;
  std::uint8_t value = kNothingConnected;
  switch (offset % kRegisterCount) {
    case kReceiveBuffer: value = latch ? dll_ : TakeReceived(); break;
    case kInterruptEnable: value = latch ? dlm_ : ier_; break;
    case kInterruptId: value = ReadInterruptId(); break;
    case kLineControl: value = lcr_; break;
    case kModemControl: value = mcr_; break;
    case kLineStatus: value = ReadLineStatus(); break;
    case kModemStatus:
      SampleModemStatus();
      value = msr_;
      msr_ = static_cast<std::uint8_t>(msr_ & ~kMsrDeltaBits);
      break;
    case kScratch: value = kind_ == UartKind::k8250 ? kNothingConnected : scratch_; break;
    default: break;
  }
  // The line is looked at after the access: a byte that arrives shows at the next one, so the
  // first read of a freshly opened port finds the receive buffer empty and the caller's
  // type-ahead waits in the line.
  ServiceAfterAccess();
  return value;
}

void Uart::Write(std::uint16_t offset, std::uint8_t value) {
  OpenLine();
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
    case kModemControl: WriteModemControl(value); break;
    case kScratch:
      if (kind_ != UartKind::k8250) scratch_ = value;
      break;
    default: break;  // the status registers are read-only
  }
  ServiceAfterAccess();
}

void Uart::Service() {
  line_drained_ = false;
  ServiceAfterAccess();
}

void Uart::ServiceAfterAccess() {
  if (!opened_) return;
  PullReceived();
  PushTransmit();
  if ((ier_ & kIerModemStatus) != 0) SampleModemStatus();
}

void Uart::FlushLine() {
  if (line_ != nullptr) line_->Flush();
}

bool Uart::InterruptLine() const { return (mcr_ & kMcrOut2) != 0 && PendingInterrupt() != kIirNoInterrupt; }

std::uint8_t Uart::PendingInterrupt() const {
  // Highest priority first. The line-status interrupt never comes: no byte is overrun and a
  // host line has no parity, framing or break errors.
  if ((ier_ & kIerReceivedData) != 0 && rx_count_ > 0) {
    if (!fifos_on_ || rx_count_ >= TriggerLevel()) return kIirReceivedData;
    // Fewer bytes than the trigger level, and the line had no more when it was last looked
    // at: the character time-out, which a 16550A gives after four idle character times.
    return kIirCharacterTimeout;
  }
  if ((ier_ & kIerTransmitterEmpty) != 0 && transmitter_empty_interrupt_) return kIirTransmitterEmpty;
  if ((ier_ & kIerModemStatus) != 0 && (msr_ & kMsrDeltaBits) != 0) return kIirModemStatus;
  return kIirNoInterrupt;
}

std::size_t Uart::TriggerLevel() const {
  switch (trigger_bits_) {
    case kFcrTrigger4: return 4;
    case kFcrTrigger8: return 8;
    case kFcrTrigger14: return 14;
    default: return 1;
  }
}

void Uart::PullReceived() {
  if (line_ == nullptr || line_drained_) return;
  const std::size_t room = ReceiveCapacity() - rx_count_;
  if (room == 0) return;
  std::array<std::uint8_t, kFifoBytes> bytes{};
  const std::size_t taken = std::min(line_->Receive(bytes.data(), room), room);
  if (taken < room) line_drained_ = true;
  for (std::size_t n = 0; n < taken; ++n) {
    rx_[(rx_first_ + rx_count_) % kFifoBytes] = bytes[n];
    ++rx_count_;
  }
}

std::uint8_t Uart::TakeReceived() {
  if (rx_count_ == 0) return last_received_;
  last_received_ = rx_[rx_first_];
  rx_first_ = (rx_first_ + 1) % kFifoBytes;
  --rx_count_;
  return last_received_;
}

void Uart::PushTransmit() {
  if (tx_count_ == 0) return;
  std::size_t sent = tx_count_;  // with nothing connected the bits go nowhere
  if (line_ != nullptr) {
    sent = std::min(line_->Send(tx_.data(), tx_count_), tx_count_);
    if (sent < tx_count_) {
      // a full line: push out what it holds and offer the rest again
      line_->Flush();
      sent += std::min(line_->Send(tx_.data() + sent, tx_count_ - sent), tx_count_ - sent);
    }
  }
  std::copy(tx_.begin() + static_cast<std::ptrdiff_t>(sent), tx_.begin() + static_cast<std::ptrdiff_t>(tx_count_),
            tx_.begin());
  tx_count_ -= sent;
  if (tx_count_ == 0) transmitter_empty_interrupt_ = true;
}

void Uart::SampleModemStatus() {
  std::uint8_t inputs = 0;
  if (line_ != nullptr) {
    if (line_->ClearToSend()) inputs |= kMsrCts;
    if (line_->Carrier()) inputs |= kMsrDcd;
  }
  std::uint8_t deltas = msr_ & kMsrDeltaBits;
  const std::uint8_t changed = static_cast<std::uint8_t>((msr_ ^ inputs) & (kMsrCts | kMsrDcd));
  if ((changed & kMsrCts) != 0) deltas |= kMsrDeltaCts;
  if ((changed & kMsrDcd) != 0) deltas |= kMsrDeltaDcd;
  msr_ = static_cast<std::uint8_t>(inputs | deltas);
}

std::uint8_t Uart::ReadLineStatus() {
  std::uint8_t status = 0;
  if (rx_count_ > 0) status |= kLsrDataReady;
  if (tx_count_ == 0) status |= kLsrTransmitterEmpty | kLsrTransmitterIdle;
  return status;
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
  trigger_bits_ = value & kFcrTriggerBits;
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

void Uart::WriteModemControl(std::uint8_t value) {
  const std::uint8_t outputs = kMcrDtr | kMcrRts;
  const bool changed = ((mcr_ ^ value) & outputs) != 0;
  mcr_ = value & kMcrBits;
  if (line_ == nullptr || (modem_control_sent_ && !changed)) return;
  modem_control_sent_ = true;
  line_->SetModemControl((mcr_ & kMcrDtr) != 0, (mcr_ & kMcrRts) != 0);
}

void Uart::WriteTransmit(std::uint8_t value) {
  transmitter_empty_interrupt_ = false;
  // a byte written while the holding register (FIFO) is full is lost, as on the chip
  if (tx_count_ < TransmitCapacity()) tx_[tx_count_++] = value;
  PushTransmit();
}

void Uart::WriteInterruptEnable(std::uint8_t value) {
  const bool transmitter_was_enabled = (ier_ & kIerTransmitterEmpty) != 0;
  ier_ = value & kIerBits;
  // enabling the transmitter interrupt while the holding register is empty raises it at once
  if (!transmitter_was_enabled && (ier_ & kIerTransmitterEmpty) != 0 && tx_count_ == 0)
    transmitter_empty_interrupt_ = true;
}

}  // namespace pc
