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
// ESC[2J with graphics, a form feed without; then the status line is redrawn.
void DoorClearScreen(Door& door);
// ESC[row;colH with graphics; nothing without.
void DoorGotoXY(Door& door, int x, int y);
// The cursor-position sequence ESC[y;xH, numbers in decimal without leading zeros.
ShortString CursorPositionSequence(int x, int y);
// Every byte to the serial driver.
void RemoteWrite(Door& door, std::string_view text);
// Every byte to the local ANSI interpreter.
void LocalWrite(Door& door, std::string_view text);
// Changes the local colour through the interpreter, as the caller's terminal changes.
void LocalSetColor(Door& door, int foreground, int background);
// The select-graphic-rendition sequence for a PC text attribute, e.g. ESC[0;1;31;40m.
ShortString AnsiColorSequence(int attribute);

}  // namespace door
