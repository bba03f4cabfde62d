// The 8250-family UART of a PC serial port: the 8250, the 16450 and the 16550A with its
// 16-byte FIFOs. Its far end is a host line: received bytes are pulled from the line only
// while the receive FIFO (or the single receive buffer) has room, so bytes the program is not
// ready for stay in the line; transmitted bytes are pushed into the line, and the transmitter
// reports itself busy only while the line takes no more. Carrier and CTS come from the line;
// DTR, RTS and the speed go to it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "host/host.h"

namespace pc {

namespace uart {
// Register offsets from the base address.
inline constexpr std::uint16_t kReceiveBuffer = 0;    // read, divisor latch closed
inline constexpr std::uint16_t kTransmitHolding = 0;  // write, divisor latch closed
inline constexpr std::uint16_t kDivisorLow = 0;       // divisor latch open
inline constexpr std::uint16_t kInterruptEnable = 1;  // divisor latch closed
inline constexpr std::uint16_t kDivisorHigh = 1;      // divisor latch open
inline constexpr std::uint16_t kInterruptId = 2;      // read
inline constexpr std::uint16_t kFifoControl = 2;      // write; the 16550A only
inline constexpr std::uint16_t kLineControl = 3;
inline constexpr std::uint16_t kModemControl = 4;
inline constexpr std::uint16_t kLineStatus = 5;
inline constexpr std::uint16_t kModemStatus = 6;
// Offset 7, the scratch register of the 16450 and 16550A, is not modelled: it reads 0xFF.
inline constexpr std::uint16_t kRegisterCount = 8;

// Interrupt enable register.
inline constexpr std::uint8_t kIerReceivedData = 0x01;
inline constexpr std::uint8_t kIerTransmitterEmpty = 0x02;
inline constexpr std::uint8_t kIerLineStatus = 0x04;
inline constexpr std::uint8_t kIerModemStatus = 0x08;
inline constexpr std::uint8_t kIerBits = 0x0F;

// Interrupt identification register: bit 0 clear while an interrupt is pending, the source
// in bits 1-3, bits 6-7 set while the FIFOs are on.
inline constexpr std::uint8_t kIirNoInterrupt = 0x01;
inline constexpr std::uint8_t kIirModemStatus = 0x00;
inline constexpr std::uint8_t kIirTransmitterEmpty = 0x02;
inline constexpr std::uint8_t kIirReceivedData = 0x04;
inline constexpr std::uint8_t kIirLineStatus = 0x06;
inline constexpr std::uint8_t kIirCharacterTimeout = 0x0C;
inline constexpr std::uint8_t kIirFifosOn = 0xC0;

// FIFO control register.
inline constexpr std::uint8_t kFcrEnable = 0x01;
inline constexpr std::uint8_t kFcrClearReceive = 0x02;
inline constexpr std::uint8_t kFcrClearTransmit = 0x04;
inline constexpr std::uint8_t kFcrDmaMode = 0x08;  // no DMA on this machine: ignored
inline constexpr std::uint8_t kFcrTriggerBits = 0xC0;
inline constexpr std::uint8_t kFcrTrigger14 = 0xC0;  // the level the driver sets; 4 and 8 are not modelled

// Line control register. The word length, stop bits and parity have no meaning on a host
// line and are only kept.
inline constexpr std::uint8_t kLcrWordLengthBits = 0x03;
inline constexpr std::uint8_t kLcrEightBits = 0x03;
inline constexpr std::uint8_t kLcrTwoStopBits = 0x04;
inline constexpr std::uint8_t kLcrParityEnable = 0x08;
inline constexpr std::uint8_t kLcrEvenParity = 0x10;
inline constexpr std::uint8_t kLcrStickParity = 0x20;
inline constexpr std::uint8_t kLcrBreak = 0x40;
inline constexpr std::uint8_t kLcrDivisorLatch = 0x80;

// Modem control register. OUT2 gates the UART's interrupt onto the bus. Loopback is kept but
// not modelled: the host line stays connected.
inline constexpr std::uint8_t kMcrDtr = 0x01;
inline constexpr std::uint8_t kMcrRts = 0x02;
inline constexpr std::uint8_t kMcrOut1 = 0x04;
inline constexpr std::uint8_t kMcrOut2 = 0x08;
inline constexpr std::uint8_t kMcrLoopback = 0x10;
inline constexpr std::uint8_t kMcrBits = 0x1F;

// Line status register. Bytes are never lost (the line keeps what does not fit) and a host
// line has no parity, framing or break: the error bits stay clear.
inline constexpr std::uint8_t kLsrDataReady = 0x01;
inline constexpr std::uint8_t kLsrOverrun = 0x02;
inline constexpr std::uint8_t kLsrParityError = 0x04;
inline constexpr std::uint8_t kLsrFramingError = 0x08;
inline constexpr std::uint8_t kLsrBreak = 0x10;
inline constexpr std::uint8_t kLsrTransmitterEmpty = 0x20;  // THRE: the holding register (FIFO) takes a byte
inline constexpr std::uint8_t kLsrTransmitterIdle = 0x40;   // TEMT: nothing left to send
inline constexpr std::uint8_t kLsrFifoError = 0x80;

// Modem status register: the delta bits are set by a change since the last read of it and
// cleared by the read. A host line has no DSR and no ring indicator.
inline constexpr std::uint8_t kMsrDeltaCts = 0x01;
inline constexpr std::uint8_t kMsrDeltaDsr = 0x02;
inline constexpr std::uint8_t kMsrTrailingRing = 0x04;
inline constexpr std::uint8_t kMsrDeltaDcd = 0x08;
inline constexpr std::uint8_t kMsrDeltaBits = 0x0F;
inline constexpr std::uint8_t kMsrCts = 0x10;
inline constexpr std::uint8_t kMsrDsr = 0x20;
inline constexpr std::uint8_t kMsrRing = 0x40;
inline constexpr std::uint8_t kMsrDcd = 0x80;

// The speed at divisor 1: the 1.8432 MHz crystal divided by 16.
inline constexpr std::int32_t kClockBps = 115200;
inline constexpr std::size_t kFifoBytes = 16;
}  // namespace uart

// The kinds a serial card may carry. To the door they differ in the FIFOs alone: the 8250 and
// the 16450 have one receive buffer and one holding register and ignore the FIFO control
// write. What else tells them apart (the 16450's scratch register, the chips' timing) the
// driver never looks at.
enum class UartKind {
  k8250,
  k16450,
  k16550A,  // 16-byte FIFOs when switched on
};

// What a UART drives onto its interrupt line: nothing before its first access (the card is
// not in use), then no request or a request.
enum class UartRequest : std::uint8_t { kUnused, kQuiet, kAsking };

class Uart {
 public:
  // Opens the host line at the first access; may end the program when the line cannot be
  // opened. A nullptr leaves the UART with nothing connected: no carrier, no CTS, and what
  // is sent goes nowhere.
  using LineOpener = std::function<host::CallerLine*()>;

  // Told whenever Request() changes.
  using RequestListener = std::function<void()>;

  Uart(UartKind kind, LineOpener open_line) : kind_(kind), open_line_(std::move(open_line)) {}

  void SetRequestListener(RequestListener listener) { request_listener_ = std::move(listener); }

  // A register access at an offset 0-7 from the base address.
  [[gnu::always_inline]] std::uint8_t Read(std::uint16_t offset);
  [[gnu::always_inline]] void Write(std::uint16_t offset, std::uint8_t value);

  // Keeps the UART current with its line: pulls received bytes while there is room and
  // pushes out held transmit bytes. Nothing happens before the first access.
  void Service();
  // The stand-in has been to the host (a wait, a clock read, a program run): time has passed
  // and input may have come. An access that services the line (any but a read of the status
  // or modem control registers, or a write of modem control) looks at it for received bytes
  // only while it may hold some: once the line has given fewer than there was room for, the
  // accesses after it leave the line alone until this or Service, which always looks.
  void NoteHostTouched() { line_drained_ = false; }
  // Asks the line to push out what it has buffered.
  void FlushLine();

  // The request as last driven onto the bus. It is worked out again at one point,
  // UpdateInterrupt, which every change of what it depends on ends with.
  UartRequest Request() const { return request_; }
  // The interrupt request the UART drives onto the bus: an enabled interrupt is pending and
  // OUT2 lets it through.
  bool InterruptLine() const {
    return (mcr_ & uart::kMcrOut2) != 0 && PendingInterrupt() != uart::kIirNoInterrupt;
  }
  // The source the interrupt identification register reports now (kIirNoInterrupt for
  // none): the one place that decides the UART's interrupt.
  std::uint8_t PendingInterrupt() const {
    // Highest priority first. The line-status interrupt never comes: no byte is overrun and a
    // host line has no parity, framing or break errors.
    if ((ier_ & uart::kIerReceivedData) != 0 && rx_count_ > 0) {
      if (!fifos_on_ || rx_count_ >= trigger_level_) return uart::kIirReceivedData;
      // Fewer bytes than the trigger level, and the line had no more when it was last looked
      // at: the character time-out, which a 16550A gives after four idle character times.
      return uart::kIirCharacterTimeout;
    }
    if ((ier_ & uart::kIerTransmitterEmpty) != 0 && transmitter_empty_interrupt_) return uart::kIirTransmitterEmpty;
    if ((ier_ & uart::kIerModemStatus) != 0 && (msr_ & uart::kMsrDeltaBits) != 0) return uart::kIirModemStatus;
    return uart::kIirNoInterrupt;
  }

  bool LineOpened() const { return opened_; }
  bool FifosOn() const { return fifos_on_; }
  std::size_t ReceivedBytesHeld() const { return rx_count_; }
  std::uint16_t Divisor() const { return static_cast<std::uint16_t>((dlm_ << 8) | dll_); }
  std::uint8_t ModemControl() const { return mcr_; }
  std::uint8_t InterruptEnable() const { return ier_; }

 private:
  void OpenLine();
  // The one update point of the interrupt request: worked out from the registers, and the
  // listener told when it differs from what was driven.
  void UpdateInterrupt() {
    const UartRequest request =
        !opened_ ? UartRequest::kUnused : InterruptLine() ? UartRequest::kAsking : UartRequest::kQuiet;
    if (request == request_) return;
    request_ = request;
    if (request_listener_) request_listener_();
  }
  // What every register access ends with: as Service, with the line left alone while drained.
  void ServiceAfterAccess() {
    if (!opened_) return;
    if (!line_drained_) PullReceived();
    if (tx_count_ != 0) PushTransmit();
    if ((ier_ & uart::kIerModemStatus) != 0) SampleModemStatus();
    UpdateInterrupt();
  }
  // ServiceAfterAccess after a byte written to the open port. Of what the request follows, a
  // byte written moves only the transmitter interrupt, and the service only the received
  // bytes and the modem status: the request is worked out again only when one of those can
  // have moved it.
  void ServiceAfterTransmit() {
    const bool received = !line_drained_ && PullReceived();
    if (tx_count_ != 0) PushTransmit();
    if ((ier_ & uart::kIerModemStatus) != 0) SampleModemStatus();
    if (received || (ier_ & (uart::kIerTransmitterEmpty | uart::kIerModemStatus)) != 0) UpdateInterrupt();
  }
  // The registers that are not read or written with every byte sent.
  std::uint8_t ReadOther(std::uint16_t offset);
  void WriteOther(std::uint16_t offset, std::uint8_t value);
  std::size_t ReceiveCapacity() const { return fifos_on_ ? uart::kFifoBytes : 1; }
  std::size_t TransmitCapacity() const { return fifos_on_ ? uart::kFifoBytes : 1; }
  // True when it took bytes.
  bool PullReceived();
  void PushTransmit();
  // The bytes the line did not take at once: a flush, then the rest offered again.
  void PushTransmitSlowly(std::size_t sent);
  std::uint8_t TakeReceived();
  void SampleModemStatus();
  std::uint8_t ReadLineStatus() const {
    std::uint8_t status = 0;
    if (rx_count_ > 0) status |= uart::kLsrDataReady;
    if (tx_count_ == 0) status |= uart::kLsrTransmitterEmpty | uart::kLsrTransmitterIdle;
    return status;
  }
  std::uint8_t ReadInterruptId();
  void WriteFifoControl(std::uint8_t value);
  void WriteLineControl(std::uint8_t value);
  void WriteModemControl(std::uint8_t value);
  void WriteTransmit(std::uint8_t value);
  void WriteInterruptEnable(std::uint8_t value);

  UartKind kind_;
  LineOpener open_line_;
  RequestListener request_listener_;
  UartRequest request_ = UartRequest::kUnused;
  host::CallerLine* line_ = nullptr;
  bool opened_ = false;

  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t msr_ = 0;  // the inputs as last sampled, with the deltas since the last read
  std::uint8_t dll_ = 0, dlm_ = 0;
  std::size_t trigger_level_ = 1;  // received bytes that raise the interrupt while the FIFOs are on
  bool fifos_on_ = false;
  bool modem_control_sent_ = false;
  std::int32_t speed_sent_bps_ = 0;

  std::array<std::uint8_t, uart::kFifoBytes> rx_{};
  std::size_t rx_first_ = 0, rx_count_ = 0;
  std::uint8_t last_received_ = 0;  // what the receive buffer reads when it is empty
  bool line_drained_ = false;  // the line gave fewer than asked, and the host was not touched since

  std::array<std::uint8_t, uart::kFifoBytes> tx_{};
  std::size_t tx_count_ = 0;
  bool transmitter_empty_interrupt_ = false;  // THRE interrupt pending until IIR read or THR write
};

// The registers of every byte sent (modem control and status, line status, the transmit
// holding register) are decided here, where the caller's code can inline them.
inline std::uint8_t Uart::Read(std::uint16_t offset) {
  OpenLine();
  // The status and modem control registers only report: the line is looked at again when the
  // program takes a byte or writes one, and when it waits (Service). Of them only the modem
  // status read changes anything (its deltas), which asks for an interrupt only while the
  // modem status interrupt is enabled.
  switch (offset % uart::kRegisterCount) {
    case uart::kModemControl: return mcr_;
    case uart::kLineStatus: return ReadLineStatus();
    case uart::kModemStatus: {
      SampleModemStatus();
      const std::uint8_t value = msr_;
      msr_ = static_cast<std::uint8_t>(msr_ & ~uart::kMsrDeltaBits);
      if ((ier_ & uart::kIerModemStatus) != 0) UpdateInterrupt();
      return value;
    }
    default: break;
  }
  const std::uint8_t value = ReadOther(offset);
  // The line is looked at after the access: a byte that arrives shows at the next one, so the
  // first read of a freshly opened port finds the receive buffer empty and the caller's
  // type-ahead waits in the line.
  ServiceAfterAccess();
  return value;
}

inline void Uart::Write(std::uint16_t offset, std::uint8_t value) {
  OpenLine();
  const auto reg = static_cast<std::uint16_t>(offset % uart::kRegisterCount);
  if (reg == uart::kTransmitHolding && (lcr_ & uart::kLcrDivisorLatch) == 0) {
    WriteTransmit(value);
    ServiceAfterTransmit();
    return;
  }
  if (reg == uart::kModemControl) {
    // the same value again, as the driver writes before every byte: nothing changes
    if (value == mcr_ && modem_control_sent_) return;
    // changes nothing the line is serviced for; OUT2 gates the request
    const bool out2_changed = ((mcr_ ^ value) & uart::kMcrOut2) != 0;
    WriteModemControl(value);
    if (out2_changed) UpdateInterrupt();
    return;
  }
  WriteOther(offset, value);
  ServiceAfterAccess();
}

inline void Uart::OpenLine() {
  if (opened_) return;
  opened_ = true;
  line_ = open_line_ ? open_line_() : nullptr;
  UpdateInterrupt();
}

inline void Uart::WriteTransmit(std::uint8_t value) {
  transmitter_empty_interrupt_ = false;
  // a byte written while the holding register (FIFO) is full is lost, as on the chip
  if (tx_count_ < TransmitCapacity()) tx_[tx_count_++] = value;
  PushTransmit();
}

inline void Uart::PushTransmit() {
  if (tx_count_ == 0) return;
  // with nothing connected the bits go nowhere
  const std::size_t sent = line_ == nullptr ? tx_count_ : std::min(line_->Send(tx_.data(), tx_count_), tx_count_);
  if (sent < tx_count_) {
    PushTransmitSlowly(sent);
    return;
  }
  tx_count_ = 0;
  transmitter_empty_interrupt_ = true;
}

inline void Uart::WriteModemControl(std::uint8_t value) {
  const std::uint8_t outputs = uart::kMcrDtr | uart::kMcrRts;
  const bool changed = ((mcr_ ^ value) & outputs) != 0;
  mcr_ = value & uart::kMcrBits;
  if (line_ == nullptr || (modem_control_sent_ && !changed)) return;
  modem_control_sent_ = true;
  line_->SetModemControl((mcr_ & uart::kMcrDtr) != 0, (mcr_ & uart::kMcrRts) != 0);
}

inline void Uart::SampleModemStatus() {
  std::uint8_t inputs = 0;
  if (line_ != nullptr) {
    const host::CallerLine::ModemInputs sampled = line_->SampleModemInputs();
    if (sampled.clear_to_send) inputs |= uart::kMsrCts;
    if (sampled.carrier) inputs |= uart::kMsrDcd;
  }
  // each input's delta bit lies four places below it
  static_assert(uart::kMsrCts >> 4 == uart::kMsrDeltaCts && uart::kMsrDcd >> 4 == uart::kMsrDeltaDcd);
  const auto changed = static_cast<unsigned>((msr_ ^ inputs) & (uart::kMsrCts | uart::kMsrDcd));
  msr_ = static_cast<std::uint8_t>(inputs | (msr_ & uart::kMsrDeltaBits) | (changed >> 4));
}

}  // namespace pc
