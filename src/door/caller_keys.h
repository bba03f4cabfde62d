// A caller's key press as one key. Terminals send cursor and function keys as escape
// sequences (CSI and SS3 with their parameters, ECMA-48): ESC [ B for Down, ESC [ 1 ~ or
// ESC [ H for Home, ESC O P for F1. Read byte by byte, one such key would answer several
// prompts. The reader takes the bytes of one key press from the receive ring: the keys the
// door knows (the keypad's Enter and characters in its application mode) become their byte;
// every other sequence is dropped whole. A lone ESC is told apart from the start of a
// sequence by a short wait for the rest.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "host/ascii.h"
#include "host/line/utf8_line.h"
#include "host/terminal/ecma48_tokenizer.h"

namespace door {

struct Door;
struct DoorSession;

// What the reader keeps between keys: the start of the next key, when one press's bytes
// ended with an ESC that begins another; and the caller's UTF-8, when the door itself carries
// the caller's line as UTF-8.
struct CallerKeyState {
  host::Ecma48Tokenizer tokenizer;
  // Keys that came with the end of the one before (the byte after a lone ESC, or the byte
  // that broke off a sequence), or one read ahead and given back: two at most.
  std::deque<std::uint8_t> next_keys;
  bool utf8 = false;
  host::Utf8Decoder utf8_decoder;
};

// Ctrl-R, the caller's request to have the screen drawn again.
inline constexpr std::uint8_t kRepaintKey = host::ascii::kRedrawRequest;

// How long an ESC waits for the rest of a sequence, in timer ticks: the answer wait's figure
// (AnswerWait_s) taken as ticks, so a slow line waits twice as long (about 1/3 s against 1/6 s).
std::int32_t EscapeRestWait_ticks(const DoorSession& session);

// True when the caller has a key under way: a byte in the receive ring, or a key or the
// start of one held from the last press.
bool CallerKeyWaiting(Door& door);

// Takes one key press (call it when CallerKeyWaiting): its byte, or nothing for a key the
// door has no use for, dropped whole, or for the first 256 bytes of a sequence that goes on
// longer (the next call takes it further). A lost carrier or a quiet line ends the wait for the
// rest of a sequence; the next wait for a key finds out which.
std::optional<std::uint8_t> ReadCallerKey(Door& door);

}  // namespace door
