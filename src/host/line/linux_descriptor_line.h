// What every caller line over descriptors shares (a socket, stdio, a serial device): the
// buffers between the descriptors and the UART model, reading and writing without ever
// waiting, and the caller's going.
//
// Received bytes are read into a buffer of kReceiveBufferBytes, and only as far as it has
// room: what does not fit stays with the system (in a socket's or a tty's own buffer, and
// TCP then holds the sender back), so a flood of any size costs no memory and loses nothing.
// Output is gathered in a buffer of kSendBufferBytes and written when the line is flushed,
// and when Send finds it full; on a telnet line the door's bytes wait there as written and
// are escaped a run at a time, when the line is flushed or reads (the answers to the peer's
// negotiation go out behind what the door sent before them, as ever). ClearToSend is false
// while the buffer is full (a telnet byte counted escaped), which is how a caller
// that takes output slowly (a full socket) looks to the door. A read that finds the end of
// input, a read or write error (a hang-up, a reset, a broken pipe) is the caller's going:
// from then on Carrier is false, Send takes and drops every byte with ClearToSend true, and
// the unsent output is dropped. Reads and writes never raise SIGPIPE.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/line/byte_queue.h"
#include "host/host.h"
#include "host/system/linux_wait.h"
#include "host/line/telnet_codec.h"

namespace host {

// Microseconds on the monotonic clock.
using MonotonicClock = std::function<std::int64_t()>;

// How a descriptor is read or written without waiting.
enum class DescriptorIo {
  kSocket,       // recv and send with MSG_DONTWAIT (and MSG_NOSIGNAL): its flags stay as they are
  kNonBlocking,  // read and write on a descriptor that is non-blocking (or a regular file)
};

class DescriptorLine : public CallerLine {
 public:
  static constexpr std::size_t kReceiveBufferBytes = 4096;
  static constexpr std::size_t kSendBufferBytes = 8192;
  // Room beyond kSendBufferBytes for telnet's answers to the caller's negotiation.
  static constexpr std::size_t kAnswerReserveBytes = 512;
  // The door's bytes a telnet line holds before escaping them into the output buffer.
  static constexpr std::size_t kStagedBytes = 2048;
  // How often Receive looks at the descriptor when no wait has seen it readable.
  static constexpr std::int64_t kReadCheckIntervalUs = 1000;
  // How long the end of the run waits for the caller to take the last output.
  static constexpr std::int64_t kDrainAtEndUs = 2'000'000;

  ~DescriptorLine() override;
  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;

  // Takes received bytes; reads the descriptor first when the buffer has fewer than asked
  // for and a wait saw input or kReadCheckIntervalUs have passed since the last read.
  std::size_t Receive(std::uint8_t* buffer, std::size_t max_bytes) override;
  // Takes as much as fits in the output buffer, flushing once when it fills. Called for every
  // byte the door sends: the byte is only stored.
  std::size_t Send(const std::uint8_t* data, std::size_t length) override;
  // Writes buffered output, as much as the descriptor takes now.
  void Flush() override;
  bool Carrier() override { return !gone_; }
  // True when Send would take a byte of any value (or the caller has gone).
  bool ClearToSend() override { return RoomForAByte(); }
  ModemInputs SampleModemInputs() override { return ModemInputs{RoomForAByte(), !gone_}; }
  void SetSpeed(std::int32_t) override {}
  void SetModemControl(bool, bool) override {}

  // --- for the wait
  // The descriptors to watch: input while the receive buffer has room, output while
  // output is buffered; none once the caller has gone.
  LineWaitFds WaitFds() const;
  // What a wait saw: input to be read at the next Pump or Receive, room for output (flushed
  // now), a hang-up.
  void NoteReady(const LineReadiness& readiness);
  // Reads what has come, as far as the receive buffer has room.
  void Pump();
  // True once after bytes have arrived that Receive has not taken yet.
  bool TakeArrival();
  // True once after the caller has gone.
  bool TakeCarrierLoss();
  // True once after output that filled the line has all been written: the rise of clear to
  // send that a door held by a full line waits for.
  bool TakeRoom();

  // --- the end of the run
  // Waits up to drain_us for the caller to take the buffered output, then gives the
  // descriptors back as they were found. Nothing is read or written afterwards. Once only.
  void Finish(std::int64_t drain_us = kDrainAtEndUs);

  // Bytes held: received and not taken, buffered and not written.
  std::size_t ReceivedBytes() const { return received_.Size(); }
  std::size_t UnsentBytes() const { return HeldBytes(); }

 protected:
  DescriptorLine(int read_fd, DescriptorIo read_io, int write_fd, DescriptorIo write_io, MonotonicClock now_us);
  // Speaks telnet from now on, starting with the door's opening negotiation.
  void UseTelnet();
  // The descriptors this line opened itself, closed when it is destroyed.
  void Own(bool read_fd, bool write_fd);
  // The caller has gone.
  void Lose();
  bool Gone() const { return gone_; }
  // What the line puts back at the end (terminal modes, descriptor flags), before closing.
  virtual void GiveBack() {}
  // Gives the descriptors back without draining, once; a derived line's destructor calls it.
  void EndLine();
  std::int64_t NowUs() const { return now_us_(); }
  int ReadFd() const { return read_fd_; }
  int WriteFd() const { return write_fd_; }

 private:
  enum class IoResult { kDone, kWouldBlock, kGone };
  struct IoOutcome {
    IoResult result;
    std::size_t bytes;
  };
  IoOutcome ReadSome(std::uint8_t* buffer, std::size_t size);
  IoOutcome WriteSome(const std::uint8_t* data, std::size_t size);
  // Send of more than one byte, or with no room: apart, so that the one-byte path saves no
  // registers for it.
  [[gnu::noinline]] std::size_t SendSlowly(const std::uint8_t* data, std::size_t length);
  // Takes as much of the door's output as there is room for; returns how many bytes.
  std::size_t Queue(const std::uint8_t* data, std::size_t length);
  std::size_t QueueForTelnet(const std::uint8_t* data, std::size_t length);
  // Escapes the door's bytes waiting for telnet into unsent_, in one run.
  void EncodeStaged();
  // Output held as it will be written: escaped, answers included.
  std::size_t HeldBytes() const { return unsent_.Size() + staged_count_ + staged_escapes_; }
  // What ClearToSend answers, here where a call from inside the class needs no dispatch.
  bool RoomForAByte() const { return gone_ || HeldBytes() + one_byte_at_most_ <= kSendBufferBytes; }
  std::size_t SendRoom() const { return HeldBytes() >= kSendBufferBytes ? 0 : kSendBufferBytes - HeldBytes(); }

  int read_fd_;
  DescriptorIo read_io_;
  int write_fd_;
  DescriptorIo write_io_;
  MonotonicClock now_us_;
  bool owns_read_fd_ = false;
  bool owns_write_fd_ = false;
  bool finished_ = false;

  ByteQueue received_{kReceiveBufferBytes};
  ByteQueue unsent_{kSendBufferBytes + kAnswerReserveBytes};
  std::unique_ptr<TelnetCodec> telnet_;           // nullptr: the bytes go as they are
  std::size_t one_byte_at_most_ = 1;              // what a byte may take: an escaped 0xFF takes two
  // Telnet only: the door's bytes not escaped yet, and how many of them are 0xFF.
  std::vector<std::uint8_t> staged_;
  std::size_t staged_count_ = 0;
  std::size_t staged_escapes_ = 0;
  std::array<std::uint8_t, 2048> from_peer_{};   // telnet bytes as read, before decoding

  bool gone_ = false;
  bool loss_untold_ = false;      // for TakeCarrierLoss
  bool arrival_untold_ = false;   // for TakeArrival
  bool room_untold_ = false;      // for TakeRoom
  bool held_by_full_output_ = false;  // a flush found the output buffer full
  bool readable_ = false;         // a wait saw input
  std::int64_t last_read_us_ = 0;
};

}  // namespace host
