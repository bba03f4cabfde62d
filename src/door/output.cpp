/*
 * Sends the door's text to the local console and, in a remote session, to the serial port. Text,
 * colour and cursor calls funnel into WriteBoth, which hands the text to the late-wrap rewrite or
 * writes it locally and then remotely. Colours and moves travel that path as escape sequences, so
 * the local interpreter's state follows what the caller is sent. Erasing a character can need
 * different bytes on each side and then bypasses WriteBoth.
 */
#include "door/output.h"

#include <string>

#include "door/late_wrap.h"
#include "door/status_line.h"
#include "host/pc_text_attribute.h"
#include "machine/com_port.h"

namespace door {

namespace {
constexpr char kFormFeed = '\x0C';
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEraseLeft = "\b \b";

// The text to the local screen, then to the caller; for a late-wrapping caller both at once,
// byte by byte, as the rewrite needs the local cursor after each byte.
void WriteBoth(Door& door, std::string_view text) {
  if (door.late_wrap.active) {
    LateWrapWrite(door, text);
    return;
  }
  LocalWrite(door, text);
  if (door.session.Remote()) RemoteWrite(door, text);
}

// The ANSI colour number (0-7) of a PC base colour, as the digit after "3" or "4".
char AnsiColourDigit(std::uint8_t pc_colour) {
  return static_cast<char>('0' + host::kAnsiColourOfPc[pc_colour & host::kForegroundBits]);
}
}  // namespace

ShortString AnsiColorSequence(int attribute) {
  const auto a = static_cast<std::uint8_t>(attribute & 0xFF);
  // The leading 0 resets blink and bright, so only the bits that are set need a code. Attribute
  // 0x1E gives ESC[0;1;33;44m: bright, PC colour 6 as ANSI 3, on PC colour 1 as ANSI 4.
  ShortString s = "\x1b[0";
  if (a & host::kBlinkBit) s += ";5";
  if (a & host::kBrightBit) s += ";1";
  s += ";3";
  s.Append(AnsiColourDigit(a));
  s += ";4";
  s.Append(AnsiColourDigit(host::BackgroundOf(a)));
  s += "m";
  return s;
}

void LocalWrite(Door& door, std::string_view text) {
  AnsiWrite(door.ansi, door.pc.console, text);
}

// Does not test Remote() itself; that is left to the calling code.
void RemoteWrite(Door& door, std::string_view text) {
  if (!door.caller_keys.utf8) {
    machine::ComSendBytes(door.machine, text);
    return;
  }
  std::string utf8;
  // A code page 437 glyph takes at most three bytes in UTF-8.
  utf8.reserve(text.size() * 3);
  for (char c : text) host::AppendCp437AsUtf8(static_cast<std::uint8_t>(c), utf8);
  machine::ComSendBytes(door.machine, utf8);
}

void DoorEraseLeft(Door& door) {
  if (door.late_wrap.active || !door.session.Remote()) {
    WriteBoth(door, "\b");  // the rewrite sends BS, blank, BS itself
    return;
  }
  // Read before the local erase moves the cursor. From column 2 the erase ends in column 1, and a
  // later test would send the bare BS and leave the character on the caller's screen.
  const bool first_column = door.pc.console.WhereX() == 1;
  LocalWrite(door, "\b");
  RemoteWrite(door, first_column ? "\b" : kEraseLeft);
}

void DoorWrite(Door& door, std::string_view text) { WriteBoth(door, text); }

void DoorWriteLine(Door& door, std::string_view text) {
  DoorWrite(door, text);
  // Taken before the switch to 7 on 0, which would otherwise be the colour restored after the line
  // end.
  const std::uint8_t remembered = door.pc.console.TextAttr();
  DoorSetColor(door, 7, 0);
  WriteBoth(door, kCrLf);
  DoorSetColor(door, host::ForegroundOf(remembered), host::BackgroundAndBlinkOf(remembered));
}

void LocalSetColor(Door& door, int foreground, int background) {
  // A background of 8 to 15 carries the blink bit: 9 * 16 + 14 is 0x9E, blinking bright yellow on
  // blue.
  LocalWrite(door, AnsiColorSequence(background * 16 + foreground).view());
}

void DoorSetColor(Door& door, int foreground, int background) {
  if (!door.session.Graphics) return;
  door.colour_sent = true;
  WriteBoth(door, AnsiColorSequence(background * 16 + foreground).view());
}

void DoorClearScreen(Door& door) {
  if (door.session.Graphics && !door.colour_sent) {
    const std::uint8_t attribute = door.pc.console.TextAttr();
    DoorSetColor(door, host::ForegroundOf(attribute), host::BackgroundAndBlinkOf(attribute));
  }
  if (door.session.Graphics) {
    DoorWrite(door, "\x1b[2J");
  } else {
    DoorWrite(door, std::string_view(&kFormFeed, 1));
  }
  DrawStatusLine(door, false);
}

ShortString CursorPositionSequence(int x, int y) {
  return ShortString("\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H");
}

void DoorGotoXY(Door& door, int x, int y) {
  if (!door.session.Graphics) return;
  DoorWrite(door, CursorPositionSequence(x, y).view());
}

}  // namespace door
