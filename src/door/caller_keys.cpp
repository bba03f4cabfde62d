#include "door/caller_keys.h"

#include "door/ansi_probe.h"
#include "door/door.h"
#include "machine/com_port.h"

namespace door {

namespace {

constexpr std::uint8_t kSingleShift3 = 'O';
// SS3 and a key of the keypad in its application mode: Enter, then "j" to "y" for
// * + , - . / 0-9, and "X" for =.
constexpr std::uint8_t kKeypadEnter = 'M';
constexpr std::uint8_t kKeypadEquals = 'X';
constexpr std::uint8_t kFirstKeypadCharacter = 'j';
constexpr std::uint8_t kLastKeypadCharacter = 'y';
constexpr std::uint8_t kCarriageReturn = 0x0D;
// Bytes one call takes at most: a sequence or string that goes on longer is taken further by
// the next call, so the wait for a key keeps its watchdogs against an endless one.
constexpr int kMostBytesPerCall = 256;

// The byte of a keypad key sent with SS3; nothing for any other SS3 key (F1-F4, cursor keys).
std::optional<std::uint8_t> KeypadByte(std::uint8_t shift, std::uint8_t key) {
  if (shift != kSingleShift3) return std::nullopt;
  if (key == kKeypadEnter) return kCarriageReturn;
  if (key == kKeypadEquals) return static_cast<std::uint8_t>('=');
  if (key >= kFirstKeypadCharacter && key <= kLastKeypadCharacter) {
    return static_cast<std::uint8_t>('*' + (key - kFirstKeypadCharacter));
  }
  return std::nullopt;
}

// Collects one key press from the tokens.
class KeyPress final : public host::Ecma48Listener {
 public:
  explicit KeyPress(std::deque<std::uint8_t>& next_keys) : next_keys_(next_keys) {}
  bool done = false;
  std::optional<std::uint8_t> key;

  void Text(std::uint8_t byte) override { Take(byte); }
  void Control(std::uint8_t byte) override { Take(byte); }
  void SingleShift(std::uint8_t shift, std::uint8_t byte) override {
    done = true;
    key = KeypadByte(shift, byte);
  }
  void Escape(const host::Ecma48Sequence&) override { done = true; }
  void Csi(const host::Ecma48Sequence&) override { done = true; }
  void StringEnd() override { done = true; }
  // The bytes so far are dropped; the byte that broke the sequence off, if it is a key of its
  // own, follows as Text or Control in the same call.
  void Broken() override { done = true; }

 private:
  // A second key in the same byte is kept for the next press.
  void Take(std::uint8_t byte) {
    if (done && key.has_value()) {
      next_keys_.push_back(byte);
      return;
    }
    done = true;
    key = byte;
  }
  std::deque<std::uint8_t>& next_keys_;
};

// Feeds one byte from the line, through the door's UTF-8 decoding when it carries the line.
void FeedLineByte(CallerKeyState& keys, std::uint8_t byte, KeyPress& press) {
  if (!keys.utf8) {
    keys.tokenizer.Feed(byte, press);
    return;
  }
  std::uint8_t decoded[host::Utf8Decoder::kMostOutPerByte];
  const std::size_t count = keys.utf8_decoder.Take(byte, decoded);
  for (std::size_t i = 0; i < count; ++i) keys.tokenizer.Feed(decoded[i], press);
}

}  // namespace

std::int32_t EscapeRestWait_ticks(const DoorSession& session) { return AnswerWait_s(session); }

bool CallerKeyWaiting(Door& door) {
  const CallerKeyState& keys = door.caller_keys;
  return !keys.next_keys.empty() || keys.tokenizer.InSequence() || machine::ComCharReady(door.machine);
}

std::optional<std::uint8_t> ReadCallerKey(Door& door) {
  CallerKeyState& keys = door.caller_keys;
  if (!keys.next_keys.empty()) {
    const std::uint8_t key = keys.next_keys.front();
    keys.next_keys.pop_front();
    return key;
  }
  KeyPress press(keys.next_keys);
  for (int taken = 0; !press.done; ++taken) {
    if (taken == kMostBytesPerCall) return std::nullopt;
    if (!machine::ComCharReady(door.machine)) {
      const bool under_way = keys.tokenizer.InSequence() || keys.utf8_decoder.InSequence();
      if (!under_way) return std::nullopt;
      if (!WaitForCallerByte(door, EscapeRestWait_ticks(door.session))) {
        keys.utf8_decoder = host::Utf8Decoder{};
        keys.tokenizer.Abandon(press);
        return press.key;
      }
    }
    FeedLineByte(keys, static_cast<std::uint8_t>(machine::ComReadByte(door.machine)), press);
  }
  return press.key;
}

}  // namespace door
