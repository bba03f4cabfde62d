// Any byte stream from a caller through the telnet codec. Fed whole and in pieces of the
// sizes the first byte picks, it decodes the same; no call gives more data or answers than
// its bounds; the data is exactly what a plain reading of the stream leaves outside
// commands, negotiations and subnegotiations (with CR NUL and CR LF as CR), so no byte of
// a telnet sequence reaches the door; the answers are whole negotiations; and the stream
// sent as door output comes out with every 0xFF doubled, within the room each call is given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/line/byte_queue.h"
#include "host/line/telnet_codec.h"
#include "scratch_folder.h"

namespace {

using fuzzing::Require;

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

// WILL, WONT, DO and DONT are the four codes from WILL to DONT.
bool IsNegotiation(std::uint8_t byte) { return byte >= kWill && byte <= kDont; }

// The caller's data in a stream, read the plain way: looking ahead over the whole of it.
std::string ExpectedData(const std::uint8_t* bytes, std::size_t size) {
  std::string data;
  bool in_subnegotiation = false;
  bool after_cr = false;
  const auto keep = [&](std::uint8_t byte) {
    if (after_cr && (byte == 0 || byte == '\n')) {
      after_cr = false;
      return;
    }
    after_cr = byte == '\r';
    data.push_back(static_cast<char>(byte));
  };
  std::size_t at = 0;
  while (at < size) {
    if (bytes[at] != kIac) {
      if (!in_subnegotiation) keep(bytes[at]);
      ++at;
      continue;
    }
    if (at + 1 >= size) break;
    const std::uint8_t command = bytes[at + 1];
    if (in_subnegotiation) {
      if (command == kSe || command == kIac) {
        in_subnegotiation = command == kIac;
        at += 2;
        continue;
      }
      in_subnegotiation = false;  // any other command ends it, and is a command
    }
    if (command == kIac) {
      keep(kIac);
      at += 2;
    } else if (command == kSb) {
      in_subnegotiation = true;
      at += 3;
    } else if (IsNegotiation(command)) {
      at += 3;
    } else {
      at += 2;
    }
  }
  return data;
}

std::string Drain(host::ByteQueue& queue) {
  std::string bytes(reinterpret_cast<const char*>(queue.Front()), queue.Size());
  queue.Clear();
  return bytes;
}

struct Decoded {
  std::string data;
  std::string answers;
};

// Decodes in pieces: sizes from `sizes` in turn (a size of 0 means the rest at once).
Decoded DecodeInPieces(const std::uint8_t* bytes, std::size_t size, std::uint8_t sizes) {
  host::TelnetCodec codec;
  Decoded decoded;
  host::ByteQueue data(size + 1);
  host::ByteQueue answers(size + host::TelnetCodec::kHeldBytes + 1);
  std::uint32_t state = sizes;
  std::size_t at = 0;
  while (at < size) {
    state = state * 1103515245u + 12345u;
    std::size_t piece = sizes == 0 ? size - at : 1 + (state >> 16) % (sizes % 64 + 1);
    if (piece > size - at) piece = size - at;
    codec.Decode(bytes + at, piece, data, answers);
    Require(data.Size() <= host::TelnetCodec::DataAtMost(piece));
    Require(answers.Size() <= host::TelnetCodec::AnswersAtMost(piece));
    decoded.data += Drain(data);
    decoded.answers += Drain(answers);
    at += piece;
  }
  return decoded;
}

bool WholeNegotiations(const std::string& answers) {
  if (answers.size() % 3 != 0) return false;
  for (std::size_t at = 0; at < answers.size(); at += 3) {
    if (static_cast<std::uint8_t>(answers[at]) != kIac || !IsNegotiation(static_cast<std::uint8_t>(answers[at + 1]))) {
      return false;
    }
  }
  return true;
}

std::string Escaped(const std::uint8_t* bytes, std::size_t size) {
  std::string escaped;
  for (std::size_t i = 0; i < size; ++i) {
    escaped.push_back(static_cast<char>(bytes[i]));
    if (bytes[i] == kIac) escaped.push_back(static_cast<char>(kIac));
  }
  return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t sizes = data[0];
  const std::size_t room = 1 + data[1] % 16;
  const std::uint8_t* stream = data + 2;
  const std::size_t length = size - 2;

  const Decoded whole = DecodeInPieces(stream, length, 0);
  const Decoded pieces = DecodeInPieces(stream, length, sizes);
  Require(whole.data == pieces.data);
  Require(whole.answers == pieces.answers);
  Require(whole.data == ExpectedData(stream, length));
  Require(WholeNegotiations(whole.answers));

  host::TelnetCodec codec;
  host::ByteQueue to_peer(2 * length + 1);
  std::size_t taken = 0;
  while (taken < length) {
    const std::size_t before = to_peer.Size();
    const std::size_t count = codec.Encode(stream + taken, length - taken, to_peer, room);
    Require(to_peer.Size() - before <= room);
    if (count == 0) {
      Require(room == 1 && stream[taken] == kIac);  // only an escaped 0xFF needs more room than that
      Require(codec.Encode(stream + taken, 1, to_peer, 2) == 1);
      ++taken;
      continue;
    }
    taken += count;
  }
  Require(Drain(to_peer) == Escaped(stream, length));
  return 0;
}
