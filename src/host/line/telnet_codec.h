// Telnet (RFC 854) between the door and a caller's socket, through libtelnet: bytes from the
// peer go in, and the caller's data and the answers for the peer come out. It never touches
// a descriptor, keeps its whole state between calls (a stream fed whole and fed byte by
// byte decodes the same) and holds no buffer that input can grow.
//
// The door asks for binary both ways, echoes itself (WILL ECHO) and suppresses go-ahead both
// ways, and takes the caller's offer of its window size (WILL NAWS, RFC 1073, answered DO);
// every other option the peer offers or asks for is refused (RFC 1143 negotiation, by
// libtelnet). Subnegotiations (IAC SB ... IAC SE) are dropped before libtelnet sees them,
// which would act on some of them even when refused (COMPRESS2 would switch on decompression
// of the input); the four bytes of a window size are kept from them here, and a size that
// differs from the one before is told once by TakeWindowChange. Inside one, IAC IAC
// is an escaped byte and IAC SE ends it; IAC and any other command also ends it and is taken
// as that command, as libtelnet does. CR NUL and CR LF from the caller arrive as one CR.
// On output every 0xFF is doubled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/line/byte_queue.h"

// libtelnet's types, kept out of this header.
struct telnet_t;
union telnet_event_t;

namespace host {

class TelnetCodec {
 public:
  // Bytes of input a decode may still hold from earlier calls: the data and answers it
  // gives for `size` bytes are at most DataAtMost(size) and AnswersAtMost(size).
  static constexpr std::size_t kHeldBytes = 2;
  static constexpr std::size_t DataAtMost(std::size_t size) { return size; }
  static constexpr std::size_t AnswersAtMost(std::size_t size) { return size + kHeldBytes; }

  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // Queues the door's opening requests for the peer: WILL ECHO, WILL SUPPRESS-GO-AHEAD,
  // DO SUPPRESS-GO-AHEAD, WILL BINARY, DO BINARY (15 bytes).
  void Start(ByteQueue& to_peer);
  // Takes bytes that came from the peer: the caller's data goes to `data`, answers to the
  // peer's negotiation go to `to_peer` (see DataAtMost, AnswersAtMost for room needed).
  void Decode(const std::uint8_t* bytes, std::size_t size, ByteQueue& data, ByteQueue& to_peer);
  // Escapes door output into to_peer, using at most `room` bytes of it; returns how many
  // of the `length` bytes were taken.
  std::size_t Encode(const std::uint8_t* bytes, std::size_t length, ByteQueue& to_peer, std::size_t room);

  // The caller's window as it last sent it: columns and rows, any value 0-65535 as sent.
  struct WindowSize {
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    bool operator==(const WindowSize&) const = default;
  };
  bool HasWindowSize() const { return window_known_; }
  WindowSize LastWindowSize() const { return window_; }
  // True once after the window's size changed from a size the caller sent before (however
  // many changes came since the last call); the first size is no change.
  bool TakeWindowChange();

 private:
  // Where the stream from the peer stands, as far as subnegotiations are concerned.
  enum class Framing { kData, kIac, kOption, kSubOption, kSubData, kSubIac };

  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* user_data);
  void Frame(std::uint8_t byte);
  void AfterIac(std::uint8_t byte);
  void Stage(std::uint8_t byte);
  void PassStaged();
  void TakeData(const std::uint8_t* bytes, std::size_t size);
  void TakeWindowByte(std::uint8_t byte);
  void EndSubnegotiation();

  telnet_t* telnet_ = nullptr;
  Framing framing_ = Framing::kData;
  bool after_cr_ = false;  // the last data byte was CR: a NUL or LF right after it goes
  bool in_window_size_ = false;                   // the subnegotiation is NAWS
  std::array<std::uint8_t, 4> window_bytes_{};    // its bytes so far, IAC IAC as one
  std::size_t window_byte_count_ = 0;             // more than 4: not a window size
  bool window_known_ = false;
  WindowSize window_;
  bool window_changed_ = false;
  std::array<std::uint8_t, 512> staged_{};  // bytes for libtelnet, passed in runs
  std::size_t staged_count_ = 0;
  ByteQueue* data_ = nullptr;     // where the current call puts data
  ByteQueue* to_peer_ = nullptr;  // where the current call puts bytes for the peer
};

}  // namespace host
