// Terminals that wrap late (xterm, PuTTY, libvterm and xterm.js based ones) hold the cursor
// in column 80 after the 80th character and wrap only at the next one; they do not home on
// ESC[2J, and some take ESC[s for another command. The door's output assumes an ANSI-BBS
// terminal, which wraps at once. For a late-wrapping caller (WALLNOTE_WRAP=vt, or auto and
// the probe's answer) the caller's stream is rewritten so that it shows the same screen as
// the local one: the local interpreter mirrors the caller's screen and tells the rewrite
// what each byte did there and where the cursor stands after it.
//
// The rewrite: a character that lands in column 80 is followed by CR LF; cursor moves and
// ESC[s / ESC[u become the absolute position the local cursor took; ESC[2J and a form feed
// (with graphics) are followed by ESC[H; a colour change becomes the whole colour the local
// screen has; BS and DEL erase as they do locally; HT becomes the blanks it wrote; sequences
// the local screen does not act on are not sent, but the cursor report query ESC[6n is; a
// clear to the end of the row (ESC[K) becomes blanks to column 80 and the place again, so a
// wider terminal is not painted beyond column 80. The
// caller's rows 1-23 scroll as the local window does (ESC[1;23r while the door runs, taken
// back at the end). The ANSI-BBS stream stays byte for byte as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace door {

struct Door;

enum class WrapMode { kBbs, kVt, kAuto };

// WALLNOTE_WRAP: bbs, vt or auto in any case; empty is auto (the probe of terminal_probe.h,
// which falls back to bbs), unknown is bbs, the door's own bytes.
inline constexpr std::string_view kWrapSettingName = "WALLNOTE_WRAP";
WrapMode ParseWrapSetting(std::string_view value);

// The rewrite's state: on or off for this caller. An unfinished escape sequence is the local
// interpreter's to hold; the rewrite hears of it when it is done.
struct LateWrapState {
  bool active = false;       // the caller's terminal wraps late
  bool region_set = false;   // the caller's scroll region is rows 1-23
};

// Writes the text to the local screen and, for a remote caller, its rewritten form to the
// caller. Used by the door output while the rewrite is on.
void LateWrapWrite(Door& door, std::string_view text);

// At the end of the session: gives the caller's terminal its whole screen to scroll again,
// the cursor left where it was.
void EndLateWrap(Door& door);

}  // namespace door
