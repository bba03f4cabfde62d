// The console protocol: how a running door (at the Unix socket that WALLNOTE_CONSOLE names)
// and `wallnote --console` (the sysop's console, from any terminal) talk. Pure: framing,
// the checks of every frame and the screen's encoding, with no descriptors, so that both
// ends and the tests share one definition.
//
// A frame is a header of four bytes and a payload:
//   byte 0     the protocol version, kConsoleVersion
//   byte 1     the frame type
//   bytes 2-3  the payload's length in bytes, most significant byte first, within the
//              type's own limits
//
// From the console to the door:
//   kAttach   0x01  empty. The first frame, once: the console wants the screen and the keys.
//   kKeys     0x02  1-32 keys of two bytes each, PC keyboard style: the ASCII code, then the
//                   scan code (an extended key is ASCII 0 and its scan code; an ordinary key
//                   has scan code 0).
// From the door to the console:
//   kWelcome  0x81  2 bytes: the screen's columns (80) and rows (25). The answer to kAttach.
//   kScreen   0x82  the screen's cells that changed and the cursor: cursor column (0-79),
//                   cursor row (0-24), flags (bit 0: the cursor is shown; the other bits 0),
//                   then runs of cells, each a start cell (2 bytes, row x 80 + column), a
//                   count (2 bytes, at least 1) and count x (code page 437 character, PC text
//                   attribute). Runs come in the screen's order and do not overlap. The console starts
//                   from a blank screen (blanks in light grey on black); the first kScreen
//                   after kWelcome covers every cell.
//   kBell     0x83  empty: sound the bell.
//   kGoodbye  0x84  why the door closes the connection: a ConsoleGoodbye code, then up to
//                   kMaxGoodbyeTextBytes of text in printable ASCII.
//
// Nothing is sent while nothing changes, and there is no keep-alive: either end learns of
// the other's going from the socket. Every frame is checked before it is acted on; a bad
// one (another version, an unknown type, a type from the wrong end, a length outside the
// type's limits, cells beyond the screen) ends the connection with that peer only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/host.h"

namespace host {

inline constexpr std::uint8_t kConsoleVersion = 1;
inline constexpr std::size_t kFrameHeaderBytes = 4;

enum class ConsoleFrameType : std::uint8_t {
  kAttach = 0x01,
  kKeys = 0x02,
  kWelcome = 0x81,
  kScreen = 0x82,
  kBell = 0x83,
  kGoodbye = 0x84,
};

// Which end reads a stream: the door reads the console's frames, the console the door's.
enum class ConsoleEnd { kDoor, kConsole };

inline constexpr std::size_t kMaxKeysPerFrame = 32;
inline constexpr std::size_t kKeyBytes = 2;
inline constexpr std::size_t kWelcomeBytes = 2;
inline constexpr std::size_t kScreenCells = static_cast<std::size_t>(kScreenColumns) * kScreenRows;
inline constexpr std::size_t kScreenCursorBytes = 3;  // column, row, flags
inline constexpr std::size_t kRunHeaderBytes = 4;     // start, count
inline constexpr std::uint8_t kCursorShownFlag = 0x01;
// The encoder's runs never take more room than one run over every cell.
inline constexpr std::size_t kMaxScreenPayloadBytes = kScreenCursorBytes + kRunHeaderBytes + kScreenBytes;
inline constexpr std::size_t kMaxGoodbyeTextBytes = 200;
inline constexpr std::size_t kMaxPayloadBytes = kMaxScreenPayloadBytes;
inline constexpr std::size_t kMaxFrameBytes = kFrameHeaderBytes + kMaxPayloadBytes;

// Why the door closes a connection, the first byte of kGoodbye.
enum class ConsoleGoodbye : std::uint8_t {
  kDoorEnded = 1,      // the door has ended
  kReplaced = 2,       // another console has attached
  kRefused = 3,        // the peer is not the door's user (nor root)
  kBadFrame = 4,       // the console sent a frame that breaks the protocol
};

// What is wrong with a stream of frames.
enum class FrameFault {
  kNone,
  kVersion,  // the version byte is not kConsoleVersion
  kType,     // a type this end does not take
  kLength,   // a length outside the type's limits
};

// A plain description of a fault, for the peer's and the sysop's messages.
std::string FrameFaultText(FrameFault fault, std::uint8_t version, std::uint8_t type, std::size_t length);

// Reads frames out of a byte stream, as it comes, in pieces of any size. Bounded: the
// payload buffer holds the largest frame, and a header is checked before its payload is
// taken, so a peer cannot make it hold more. A fault is final.
class ConsoleFrameReader {
 public:
  explicit ConsoleFrameReader(ConsoleEnd reading_end) : reading_end_(reading_end) {}

  // Takes bytes until one frame is whole or the stream is found bad; returns how many it
  // took. A whole frame stays in Frame() until Next(); meanwhile Take takes nothing.
  std::size_t Take(const std::uint8_t* data, std::size_t length);
  bool HasFrame() const { return whole_; }
  ConsoleFrameType Type() const { return static_cast<ConsoleFrameType>(header_[1]); }
  std::span<const std::uint8_t> Payload() const { return {payload_.data(), payload_length_}; }
  // Done with the frame: the next one may come.
  void Next();

  FrameFault Fault() const { return fault_; }
  // The fault in plain words; empty while there is none.
  std::string FaultText() const;
  // True while part of a frame has come and the rest has not.
  bool MidFrame() const { return !whole_ && (header_taken_ > 0 || payload_taken_ > 0); }

 private:
  void CheckHeader();

  ConsoleEnd reading_end_;
  std::array<std::uint8_t, kFrameHeaderBytes> header_{};
  std::size_t header_taken_ = 0;
  std::array<std::uint8_t, kMaxPayloadBytes> payload_{};
  std::size_t payload_length_ = 0;
  std::size_t payload_taken_ = 0;
  bool whole_ = false;
  FrameFault fault_ = FrameFault::kNone;
};

// The screen as the console keeps it: the cells, the cursor, and a ScreenImage of them.
struct ConsoleScreen {
  ConsoleScreen();
  std::array<std::uint8_t, kScreenBytes> cells{};
  int cursor_column = 0;
  int cursor_row = 0;
  bool cursor_visible = true;
  ScreenImage Image() const { return ScreenImage{cells.data(), cursor_column, cursor_row, cursor_visible}; }
};

// --- Encoding. Each writes one whole frame into `out`, which has room for kMaxFrameBytes,
// and returns its length.
std::size_t EncodeAttach(std::uint8_t* out);
std::size_t EncodeKeys(std::span<const KeyCode> keys, std::uint8_t* out);  // 1-kMaxKeysPerFrame keys
std::size_t EncodeWelcome(std::uint8_t* out);
std::size_t EncodeBell(std::uint8_t* out);
// The text is cut to kMaxGoodbyeTextBytes, and a byte that is not printable ASCII becomes '?'.
std::size_t EncodeGoodbye(ConsoleGoodbye why, const std::string& text, std::uint8_t* out);
// The cells of `screen` that differ from `shown` (every cell when shown is nullptr) and the
// cursor. Nearby changes share a run when that is shorter than two runs.
std::size_t EncodeScreen(const std::uint8_t* shown, const ScreenImage& screen, std::uint8_t* out);

// --- Decoding of a whole frame's payload (as Payload() gives it). Each checks everything
// first and changes nothing when the payload is bad.
// The keys of kKeys; false when the payload is not 1-kMaxKeysPerFrame whole keys.
bool DecodeKeys(std::span<const std::uint8_t> payload, std::array<KeyCode, kMaxKeysPerFrame>& keys,
                std::size_t& count);
// kWelcome: the door's screen size.
bool DecodeWelcome(std::span<const std::uint8_t> payload, int& columns, int& rows);
// kScreen, applied to the screen.
bool ApplyScreen(std::span<const std::uint8_t> payload, ConsoleScreen& screen);
// kGoodbye: the code (any byte, as the door may know more codes than this end) and the text,
// with every byte that is not printable ASCII shown as '?'.
bool DecodeGoodbye(std::span<const std::uint8_t> payload, std::uint8_t& why, std::string& text);

}  // namespace host
