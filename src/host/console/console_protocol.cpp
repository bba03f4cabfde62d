/*
 * Builds and checks the frames that pass between the door and the sysop's console. The Encode
 * functions put the payload behind the header's place in the caller's buffer, write the header
 * last and return the size of the whole frame. On the receiving end ConsoleFrameReader gathers a
 * byte stream into one frame at a time and checks its header against kTypeRules; the Decode
 * functions and ApplyScreen then check and unpack the payload. Screens travel as differences:
 * EncodeScreen sends runs of changed cells, and ApplyScreen copies them into the receiver's
 * ConsoleScreen.
 */
#include "host/console/console_protocol.h"

#include <algorithm>
#include <cstring>

#include "host/pc_text_attribute.h"

namespace host {

namespace {

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;
constexpr unsigned kByteBits = 8;
constexpr unsigned kByteMask = 0xFF;
// Unchanged cells between two changes that are cheaper sent than a second run's header.
constexpr std::size_t kLongestGapInRun = kRunHeaderBytes / 2;

// What a header may say for one frame type. read_by names the end that receives the type, so a
// frame sent in the wrong direction is refused just like an unknown one.
struct TypeRule {
  ConsoleFrameType type;
  ConsoleEnd read_by;
  std::size_t min_length;
  std::size_t max_length;
  std::size_t length_step;  // the length is a whole number of these
};

// CheckHeader relies on this table alone, so a new frame type needs a row here before a reader
// accepts it. A kKeys frame must carry at least one key and no part of one.
constexpr TypeRule kTypeRules[] = {
    {ConsoleFrameType::kAttach, ConsoleEnd::kDoor, 0, 0, 1},
    {ConsoleFrameType::kKeys, ConsoleEnd::kDoor, kKeyBytes, kKeyBytes * kMaxKeysPerFrame, kKeyBytes},
    {ConsoleFrameType::kWelcome, ConsoleEnd::kConsole, kWelcomeBytes, kWelcomeBytes, 1},
    {ConsoleFrameType::kScreen, ConsoleEnd::kConsole, kScreenCursorBytes, kMaxScreenPayloadBytes, 1},
    {ConsoleFrameType::kBell, ConsoleEnd::kConsole, 0, 0, 1},
    {ConsoleFrameType::kGoodbye, ConsoleEnd::kConsole, 1, 1 + kMaxGoodbyeTextBytes, 1},
};

const TypeRule* RuleOf(std::uint8_t type) {
  for (const TypeRule& rule : kTypeRules) {
    if (static_cast<std::uint8_t>(rule.type) == type) return &rule;
  }
  return nullptr;
}

// Two-byte numbers go high byte first: 1999 is 0x07CF, sent as 0x07 and 0xCF, and TwoBytes gives 7
// * 256 + 207 = 1999 again. Larger values than 65535 would lose their upper bits.
std::uint8_t HighByte(std::size_t value) { return static_cast<std::uint8_t>((value >> kByteBits) & kByteMask); }
std::uint8_t LowByte(std::size_t value) { return static_cast<std::uint8_t>(value & kByteMask); }
std::size_t TwoBytes(const std::uint8_t* at) { return (static_cast<std::size_t>(at[0]) << kByteBits) | at[1]; }

// Applied both when a goodbye is encoded and when it is decoded, so the receiver's text holds no
// control bytes whatever the sender did. ESC, for example, becomes a question mark.
std::uint8_t PrintableOrQuestionMark(std::uint8_t byte) {
  return byte >= kFirstPrintable && byte <= kLastPrintable ? byte : static_cast<std::uint8_t>('?');
}

// Writes only the header; the payload is the caller's work and may already stand behind it. The
// result counts header and payload together, ready to be the number of bytes to send.
std::size_t WriteHeader(ConsoleFrameType type, std::size_t payload_length, std::uint8_t* out) {
  out[0] = kConsoleVersion;
  out[1] = static_cast<std::uint8_t>(type);
  out[2] = HighByte(payload_length);
  out[3] = LowByte(payload_length);
  return kFrameHeaderBytes + payload_length;
}

// A cell is two bytes, character and attribute, and a change in either counts. With shown null no
// cell is the same, which makes EncodeScreen send the whole screen as one run.
bool SameCell(const std::uint8_t* shown, const std::uint8_t* cells, std::size_t cell) {
  return shown != nullptr && shown[cell * 2] == cells[cell * 2] && shown[cell * 2 + 1] == cells[cell * 2 + 1];
}

}  // namespace

std::string FrameFaultText(FrameFault fault, std::uint8_t version, std::uint8_t type, std::size_t length) {
  switch (fault) {
    case FrameFault::kNone:
      return "";
    case FrameFault::kVersion:
      return "console protocol version " + std::to_string(version) + " (this end speaks version " +
             std::to_string(kConsoleVersion) + ")";
    case FrameFault::kType:
      return "a frame of unknown type " + std::to_string(type);
    case FrameFault::kLength:
      return "a frame of type " + std::to_string(type) + " with a payload of " + std::to_string(length) +
             " bytes, which that type cannot have";
  }
  // Reached only when fault is none of the cases above.
  return "a bad frame";
}

// Returns how many bytes were used, which can be fewer than length: it stops after one whole frame
// or at a fault. The caller handles the frame, calls Next and offers the remaining bytes again. A
// frame may arrive in pieces of any size, since the progress is kept in the members.
std::size_t ConsoleFrameReader::Take(const std::uint8_t* data, std::size_t length) {
  std::size_t taken = 0;
  while (taken < length && !whole_ && fault_ == FrameFault::kNone) {
    if (header_taken_ < kFrameHeaderBytes) {
      header_[header_taken_++] = data[taken++];
      if (header_taken_ == kFrameHeaderBytes) CheckHeader();
      continue;
    }
    // Limited to this frame's payload, so bytes of a following frame stay with the caller.
    // CheckHeader has already held payload_length_ to the type's maximum before anything is
    // copied.
    const std::size_t part = std::min(length - taken, payload_length_ - payload_taken_);
    std::memcpy(payload_.data() + payload_taken_, data + taken, part);
    payload_taken_ += part;
    taken += part;
    if (payload_taken_ == payload_length_) whole_ = true;
  }
  return taken;
}

// The version is checked first, because the type and length have their known meaning only within
// the same version.
void ConsoleFrameReader::CheckHeader() {
  payload_length_ = TwoBytes(&header_[2]);
  payload_taken_ = 0;
  if (header_[0] != kConsoleVersion) {
    fault_ = FrameFault::kVersion;
    return;
  }
  const TypeRule* rule = RuleOf(header_[1]);
  if (rule == nullptr || rule->read_by != reading_end_) {
    fault_ = FrameFault::kType;
    return;
  }
  if (payload_length_ < rule->min_length || payload_length_ > rule->max_length ||
      payload_length_ % rule->length_step != 0) {
    fault_ = FrameFault::kLength;
    return;
  }
  // A frame without payload is complete with its header. Take may have no further byte to work on,
  // so it would not mark the frame whole itself.
  if (payload_length_ == 0) whole_ = true;
}

// Makes room for the next frame, whose payload overwrites the present one, so the payload must be
// used up first. A fault is not cleared: after one, Take uses no more bytes.
void ConsoleFrameReader::Next() {
  if (!whole_) return;
  whole_ = false;
  header_taken_ = 0;
  payload_length_ = 0;
  payload_taken_ = 0;
}

std::string ConsoleFrameReader::FaultText() const {
  return FrameFaultText(fault_, header_[0], header_[1], TwoBytes(&header_[2]));
}

ConsoleScreen::ConsoleScreen() {
  for (std::size_t cell = 0; cell < kScreenCells; ++cell) {
    cells[cell * 2] = ' ';
    cells[cell * 2 + 1] = kLightGreyOnBlack;
  }
}

std::size_t EncodeAttach(std::uint8_t* out) { return WriteHeader(ConsoleFrameType::kAttach, 0, out); }

// Keys beyond kMaxKeysPerFrame are left out, so a longer batch needs several calls. At least one
// key is required for a frame that the reading end accepts.
std::size_t EncodeKeys(std::span<const KeyCode> keys, std::uint8_t* out) {
  const std::size_t count = std::min(keys.size(), kMaxKeysPerFrame);
  for (std::size_t i = 0; i < count; ++i) {
    out[kFrameHeaderBytes + i * kKeyBytes] = keys[i].ascii;
    out[kFrameHeaderBytes + i * kKeyBytes + 1] = keys[i].scan;
  }
  return WriteHeader(ConsoleFrameType::kKeys, count * kKeyBytes, out);
}

std::size_t EncodeWelcome(std::uint8_t* out) {
  out[kFrameHeaderBytes] = static_cast<std::uint8_t>(kScreenColumns);
  out[kFrameHeaderBytes + 1] = static_cast<std::uint8_t>(kScreenRows);
  return WriteHeader(ConsoleFrameType::kWelcome, kWelcomeBytes, out);
}

std::size_t EncodeBell(std::uint8_t* out) { return WriteHeader(ConsoleFrameType::kBell, 0, out); }

std::size_t EncodeGoodbye(ConsoleGoodbye why, const std::string& text, std::uint8_t* out) {
  const std::size_t length = std::min(text.size(), kMaxGoodbyeTextBytes);
  out[kFrameHeaderBytes] = static_cast<std::uint8_t>(why);
  for (std::size_t i = 0; i < length; ++i) {
    out[kFrameHeaderBytes + 1 + i] = PrintableOrQuestionMark(static_cast<std::uint8_t>(text[i]));
  }
  return WriteHeader(ConsoleFrameType::kGoodbye, 1 + length, out);
}

// Encodes the cursor and the cells that differ from shown, the picture the receiver already has;
// shown itself is not updated here. With screen.cells null only the cursor is sent.
std::size_t EncodeScreen(const std::uint8_t* shown, const ScreenImage& screen, std::uint8_t* out) {
  std::uint8_t* payload = out + kFrameHeaderBytes;
  payload[0] = static_cast<std::uint8_t>(std::clamp(screen.cursor_column, 0, kScreenColumns - 1));
  payload[1] = static_cast<std::uint8_t>(std::clamp(screen.cursor_row, 0, kScreenRows - 1));
  payload[2] = screen.cursor_visible ? kCursorShownFlag : 0;
  std::size_t length = kScreenCursorBytes;
  if (screen.cells == nullptr) return WriteHeader(ConsoleFrameType::kScreen, length, out);

  std::size_t cell = 0;
  while (cell < kScreenCells) {
    if (SameCell(shown, screen.cells, cell)) {
      ++cell;
      continue;
    }
    // a run from here to its last change, through gaps of at most kLongestGapInRun
    const std::size_t start = cell;
    std::size_t end = cell + 1;  // one past the last changed cell in the run
    std::size_t look = end;
    // end moves only on a changed cell, so unchanged cells after the last change are not sent.
    // With a four-byte run header the gap limit is 2: changes at cells 10 and 13 make one run of 4
    // cells, while changes at 10 and 14 make two runs. Separate runs therefore skip more bytes
    // than a further header costs, and the payload does not outgrow a full screen sent as one run.
    while (look < kScreenCells && look - end <= kLongestGapInRun) {
      if (!SameCell(shown, screen.cells, look)) end = look + 1;
      ++look;
    }
    const std::size_t count = end - start;
    payload[length] = HighByte(start);
    payload[length + 1] = LowByte(start);
    payload[length + 2] = HighByte(count);
    payload[length + 3] = LowByte(count);
    std::memcpy(payload + length + kRunHeaderBytes, screen.cells + start * 2, count * 2);
    length += kRunHeaderBytes + count * 2;
    cell = end;
  }
  return WriteHeader(ConsoleFrameType::kScreen, length, out);
}

// On false, keys and count are left as they were. On true, only the first count entries are set.
bool DecodeKeys(std::span<const std::uint8_t> payload, std::array<KeyCode, kMaxKeysPerFrame>& keys,
                std::size_t& count) {
  if (payload.empty() || payload.size() % kKeyBytes != 0 || payload.size() / kKeyBytes > kMaxKeysPerFrame) {
    return false;
  }
  count = payload.size() / kKeyBytes;
  for (std::size_t i = 0; i < count; ++i) keys[i] = KeyCode{payload[i * kKeyBytes], payload[i * kKeyBytes + 1]};
  return true;
}

// Reports the size that the sender stated, without comparing it with this end's kScreenColumns and
// kScreenRows.
bool DecodeWelcome(std::span<const std::uint8_t> payload, int& columns, int& rows) {
  if (payload.size() != kWelcomeBytes) return false;
  columns = payload[0];
  rows = payload[1];
  return true;
}

// Either the whole payload is applied or, on false, screen stays untouched.
bool ApplyScreen(std::span<const std::uint8_t> payload, ConsoleScreen& screen) {
  if (payload.size() < kScreenCursorBytes) return false;
  const std::uint8_t column = payload[0];
  const std::uint8_t row = payload[1];
  const std::uint8_t flags = payload[2];
  if (column >= kScreenColumns || row >= kScreenRows || (flags & ~kCursorShownFlag) != 0) return false;
  // every run checked before any is applied
  std::size_t at = kScreenCursorBytes;
  // Runs must come in ascending order without overlap; one may start exactly where the previous
  // one ended.
  std::size_t next_free_cell = 0;
  while (at < payload.size()) {
    if (payload.size() - at < kRunHeaderBytes) return false;
    const std::size_t start = TwoBytes(&payload[at]);
    const std::size_t count = TwoBytes(&payload[at + 2]);
    // start is tested before the subtraction, so kScreenCells - start cannot wrap below zero. A
    // run starting on the last cell may thus have a count of 1 at most.
    if (count == 0 || start < next_free_cell || start >= kScreenCells || count > kScreenCells - start) return false;
    // The test for a full run header above keeps this subtraction from wrapping as well.
    if (payload.size() - at - kRunHeaderBytes < count * 2) return false;
    at += kRunHeaderBytes + count * 2;
    next_free_cell = start + count;
  }
  at = kScreenCursorBytes;
  while (at < payload.size()) {
    const std::size_t start = TwoBytes(&payload[at]);
    const std::size_t count = TwoBytes(&payload[at + 2]);
    std::memcpy(screen.cells.data() + start * 2, &payload[at + kRunHeaderBytes], count * 2);
    at += kRunHeaderBytes + count * 2;
  }
  screen.cursor_column = column;
  screen.cursor_row = row;
  screen.cursor_visible = (flags & kCursorShownFlag) != 0;
  return true;
}

// why is handed back as the raw byte, so a value outside ConsoleGoodbye reaches the caller
// unchanged. The text may be empty, but the reason byte must be there.
bool DecodeGoodbye(std::span<const std::uint8_t> payload, std::uint8_t& why, std::string& text) {
  if (payload.empty() || payload.size() > 1 + kMaxGoodbyeTextBytes) return false;
  why = payload[0];
  text.clear();
  for (std::size_t i = 1; i < payload.size(); ++i) {
    text.push_back(static_cast<char>(PrintableOrQuestionMark(payload[i])));
  }
  return true;
}

}  // namespace host
