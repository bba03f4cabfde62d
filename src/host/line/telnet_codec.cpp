/*
 * Filters the peer's stream through a small state machine (Frame) that takes subnegotiations out
 * and stages the remaining bytes for libtelnet. libtelnet answers through OnEvent while
 * telnet_recv, telnet_send or telnet_negotiate runs: data goes through TakeData to the data queue,
 * bytes for the peer go to to_peer_. Start, Decode and Encode therefore set the queue pointers
 * before calling libtelnet and clear them afterwards. The framing state, the CR flag and a
 * half-received window size carry over from one call to the next.
 */
#include "host/line/telnet_codec.h"

#include <libtelnet.h>

#include <new>

namespace host {

namespace {

constexpr std::uint8_t kIac = TELNET_IAC;
constexpr std::uint8_t kCr = '\r';
constexpr std::uint8_t kLf = '\n';
constexpr std::uint8_t kNul = 0;

// What the door agrees to: its side of each option (us) and the peer's (him).
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

bool IsNegotiation(std::uint8_t byte) {
  return byte == TELNET_WILL || byte == TELNET_WONT || byte == TELNET_DO || byte == TELNET_DONT;
}

const std::uint8_t* Bytes(const char* text) { return reinterpret_cast<const std::uint8_t*>(text); }
const char* Chars(const std::uint8_t* bytes) { return reinterpret_cast<const char*>(bytes); }

}  // namespace

TelnetCodec::TelnetCodec() {
  // libtelnet keeps this pointer for its callbacks, so the object must stay at its address.
  telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
  if (telnet_ == nullptr) throw std::bad_alloc();
}

TelnetCodec::~TelnetCodec() { telnet_free(telnet_); }

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* event, void* user_data) {
  auto& codec = *static_cast<TelnetCodec*>(user_data);
  switch (event->type) {
    case TELNET_EV_DATA:
      codec.TakeData(Bytes(event->data.buffer), event->data.size);
      break;
    case TELNET_EV_SEND:
      if (codec.to_peer_ != nullptr) codec.to_peer_->Push(Bytes(event->data.buffer), event->data.size);
      break;
    default:  // commands, the outcome of negotiation, warnings: nothing for the door
      break;
  }
}

void TelnetCodec::TakeData(const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = bytes[i];
    // The flag outlives the call, so a CR that ends one read still swallows the LF that begins the
    // next. It is cleared here, so CR LF LF gives CR LF.
    if (after_cr_ && (byte == kNul || byte == kLf)) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = byte == kCr;
    if (data_ != nullptr) data_->Push(&byte, 1);
  }
}

void TelnetCodec::Start(ByteQueue& to_peer) {
  to_peer_ = &to_peer;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  to_peer_ = nullptr;
}

// A full array is passed on first, so input of any length goes through the 512 bytes in runs.
void TelnetCodec::Stage(std::uint8_t byte) {
  if (staged_count_ == staged_.size()) PassStaged();
  staged_[staged_count_++] = byte;
}

void TelnetCodec::PassStaged() {
  if (staged_count_ == 0) return;
  telnet_recv(telnet_, Chars(staged_.data()), staged_count_);
  staged_count_ = 0;
}

// The held IAC is staged together with the byte after it, so IAC IAC reaches libtelnet whole and
// comes back as one 0xFF of data. For SB neither byte is staged.
void TelnetCodec::AfterIac(std::uint8_t byte) {
  if (byte == TELNET_SB) {
    framing_ = Framing::kSubOption;
    return;
  }
  Stage(kIac);
  Stage(byte);
  // WILL, WONT, DO and DONT carry an option byte. It gets its own state so that an option of 255
  // is not taken for the start of a command.
  framing_ = IsNegotiation(byte) ? Framing::kOption : Framing::kData;
}

void TelnetCodec::Frame(std::uint8_t byte) {
  switch (framing_) {
    case Framing::kData:
      if (byte == kIac) {
        framing_ = Framing::kIac;  // held until the next byte tells whether a subnegotiation starts
      } else {
        Stage(byte);
      }
      return;
    case Framing::kIac:
      AfterIac(byte);
      return;
    case Framing::kOption:
      Stage(byte);
      framing_ = Framing::kData;
      return;
    case Framing::kSubOption:
      in_window_size_ = byte == TELNET_TELOPT_NAWS;
      window_byte_count_ = 0;
      framing_ = Framing::kSubData;
      return;
    case Framing::kSubData:
      if (byte == kIac) {
        framing_ = Framing::kSubIac;
      } else {
        TakeWindowByte(byte);
      }
      return;
    case Framing::kSubIac:
      if (byte == TELNET_SE) {
        EndSubnegotiation();
        framing_ = Framing::kData;
      } else if (byte == kIac) {
        TakeWindowByte(byte);
        framing_ = Framing::kSubData;
      } else {
        // Any other command drops the window bytes gathered so far and is then handled as if it
        // had come outside the subnegotiation.
        in_window_size_ = false;
        AfterIac(byte);
      }
      return;
  }
}

void TelnetCodec::TakeWindowByte(std::uint8_t byte) {
  if (!in_window_size_) return;
  if (window_byte_count_ < window_bytes_.size()) window_bytes_[window_byte_count_] = byte;
  // The count stops at 5, one past the array, which tells a subnegotiation that is too long from
  // one of exactly four bytes.
  if (window_byte_count_ <= window_bytes_.size()) ++window_byte_count_;
}

// IAC SE: a NAWS subnegotiation of exactly four bytes is the window's width and height, each
// high byte first.
void TelnetCodec::EndSubnegotiation() {
  if (!in_window_size_) return;
  in_window_size_ = false;
  if (window_byte_count_ != window_bytes_.size()) return;
  // The bytes 0, 80, 0, 24 give 80 columns and 24 rows; a width sent as 1, 44 is 1 * 256 + 44 =
  // 300.
  const auto word = [&](std::size_t at) {
    return static_cast<std::uint16_t>(window_bytes_[at] << 8 | window_bytes_[at + 1]);
  };
  const WindowSize size{word(0), word(2)};
  // Compared before window_known_ is set, so the first size does not count as a change.
  if (window_known_ && !(size == window_)) window_changed_ = true;
  window_ = size;
  window_known_ = true;
}

bool TelnetCodec::TakeWindowChange() {
  const bool changed = window_changed_;
  window_changed_ = false;
  return changed;
}

void TelnetCodec::Decode(const std::uint8_t* bytes, std::size_t size, ByteQueue& data, ByteQueue& to_peer) {
  data_ = &data;
  to_peer_ = &to_peer;
  for (std::size_t i = 0; i < size; ++i) Frame(bytes[i]);
  // Must come before the pointers are cleared, as the events it causes push into both queues. It
  // also leaves nothing staged between calls.
  PassStaged();
  data_ = nullptr;
  to_peer_ = nullptr;
}

std::size_t TelnetCodec::Encode(const std::uint8_t* bytes, std::size_t length, ByteQueue& to_peer,
                                std::size_t room) {
  // room for every byte escaped needs no count
  std::size_t taken = room / 2 >= length ? length : 0;
  // With room 5 and the bytes 41 FF FF 42, the costs add up to 1, 3 and 5; the fourth byte would
  // make 6, so three are taken.
  std::size_t cost = 0;
  while (taken < length) {
    const std::size_t escaped = bytes[taken] == kIac ? 2 : 1;
    if (cost + escaped > room) break;
    cost += escaped;
    ++taken;
  }
  if (taken == 0) return 0;
  to_peer_ = &to_peer;
  telnet_send(telnet_, Chars(bytes), taken);
  to_peer_ = nullptr;
  return taken;
}

}  // namespace host
