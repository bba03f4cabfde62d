// Door output: every string goes to the local console through the ANSI interpreter and, for
// a remote caller, byte for byte to the serial port. Colour, clear and cursor codes are made
// only while the caller's terminal takes ANSI graphics.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/door.h"

namespace door {

// Local console first, then the caller (when BaudRate is not 0). No line end.
void DoorWrite(Door& door, std::string_view text);
// The text, then CR LF in light grey on black, then the colour that was current.
void DoorWriteLine(Door& door, std::string_view text);
// Sets the colour on both sides; does nothing at all without graphics.
void DoorSetColor(Door& door, int foreground, int background);
// ESC[2J with graphics, a form feed without; then the status line is redrawn. Before the
// first clear that no colour has preceded, the current colour is sent, so that a terminal
// whose own colours are not white on black (xterm's black on white) is cleared to the door's.
void DoorClearScreen(Door& door);
// ESC[row;colH with graphics; nothing without.
void DoorGotoXY(Door& door, int x, int y);
// The cursor-position sequence ESC[y;xH, numbers in decimal without leading zeros.
ShortString CursorPositionSequence(int x, int y);
// Takes back the character left of the cursor on both screens: the local interpreter erases
// it on BS; the caller gets BS, blank, BS, since the BS of most terminals (xterm, PuTTY,
// SyncTERM) only moves the cursor. In column 1 the caller gets the bare BS, which does nothing
// there either.
void DoorEraseLeft(Door& door);
// Every byte to the serial driver; when the door carries the caller's line as UTF-8, a byte
// from 0x80 up goes as the UTF-8 form of its code page 437 glyph.
void RemoteWrite(Door& door, std::string_view text);
// Every byte to the local ANSI interpreter.
void LocalWrite(Door& door, std::string_view text);
// Changes the local colour through the interpreter, as the caller's terminal changes.
void LocalSetColor(Door& door, int foreground, int background);
// The select-graphic-rendition sequence for a PC text attribute, e.g. ESC[0;1;31;40m.
ShortString AnsiColorSequence(int attribute);

}  // namespace door
