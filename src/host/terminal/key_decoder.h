// Key decoding: what ncurses reports for the sysop's keys, turned into the keys of a PC
// keyboard (an ASCII code, or 0 and a scan code). Pure: it reads and draws nothing, so the
// keys of every terminal can be checked as a table. ncurses decodes the escape sequences
// that the terminal's description lists; this adds what it leaves as single characters:
// Alt as Esc and a letter, a lone Esc, and sequences it does not know, which are dropped
// whole rather than handed over as typed keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "host/terminal/ecma48_tokenizer.h"

namespace host {

// How a terminal's description numbers the function keys beyond F12.
enum class FunctionKeyLayout {
  // xterm, tmux and the terminals that follow xterm (and FreeBSD's console): sets of twelve, F13-F24 are
  // Shift+F1-F12, F25-F36 Ctrl, F37-F48 Ctrl+Shift, F49-F60 Alt, F61-F63 Alt+Shift.
  kXterm,
  // The Linux console and rxvt, after the VT220: F11-F20 are Shift+F1-F10, where Shift+F1
  // and Shift+F2 send what F11 and F12 send (they are taken as F11 and F12); rxvt goes on
  // with F21-F22 Shift+F11-F12, F23-F34 Ctrl+F1-F12 and F35-F44 Ctrl+Shift.
  kVt220,
};

// The layout of a terminal whose description sends `kf13` for F13 (nullptr when it has no
// F13): the VT220's when F13 is the VT220's own (ESC [ 2 5 ~), xterm's otherwise (F1 with a
// modifier, ESC [ 1 ; 2 P or ESC O 2 P, and the BSD consoles' sets of twelve).
FunctionKeyLayout LayoutOfTerminal(const char* kf13);

// One result of ncurses' wget_wch: a function key (KEY_CODE_YES, with a KEY_ code) or a
// character (OK, with its Unicode code point; Enter is CR, as under nonl()).
struct CursesKey {
  bool function_key = false;
  std::uint32_t code = 0;
};

// What one step of decoding gives: up to three PC keys (held keys and the key that ended
// them) and whether ncurses has resized its screen (KEY_RESIZE).
struct DecodedKeys {
  std::array<KeyCode, 3> keys{};
  std::size_t count = 0;
  bool resized = false;
};

// Decodes ncurses' results one at a time. An Esc may begin Alt+key or a sequence that the
// terminal description lacks, so the decoder holds it until the next result shows which,
// or until ncurses has nothing more (Idle): ncurses has already waited its escape delay by
// then, so whatever it hands over at once after an Esc came with it from the same key.
//
// Keys: printable and control characters as themselves; Backspace and DEL as Backspace (8);
// NUL as the extended Ctrl-@; characters beyond ASCII as their code page 437 byte (none if
// the code page lacks them); Esc and a letter as Alt+letter, Esc and a digit as Alt+digit,
// Esc and F1-F12 as Alt+F1-F12; Esc with nothing after it as Esc. ASCII is read as ECMA-48
// tokens: a CSI sequence, an SS3 key and an escape sequence with intermediates, when ncurses
// did not know them, as nothing; Esc and one byte that begins a sequence (Esc [, Esc O), cut
// off there, as that byte with Alt; Esc and the opening of a control string as that key with
// Alt too, since no key sends a string. A function key or a character beyond ASCII ends what
// was held: the held keys come out as on Idle, then the key.
class KeyDecoder {
 public:
  explicit KeyDecoder(FunctionKeyLayout layout) : layout_(layout) {}

  // The next result, as ncurses reported it.
  DecodedKeys Take(CursesKey key);
  // ncurses has nothing more now (wget_wch gave ERR): what was held back comes out.
  DecodedKeys Idle();

 private:
  class Tokens;
  // One ASCII character, through the tokenizer.
  void Feed(std::uint8_t byte, DecodedKeys& out);
  void Flush(DecodedKeys& out);
  void Character(std::uint32_t code, DecodedKeys& out);
  // The key typed with Alt, as a terminal sends it: Esc, then the key.
  void AltKey(std::uint8_t byte, DecodedKeys& out);
  void FunctionKey(std::uint32_t code, DecodedKeys& out);

  FunctionKeyLayout layout_;
  Ecma48Tokenizer tokenizer_;
  // The byte after Esc while the sequence under way is those two bytes alone; 0 otherwise.
  std::uint8_t byte_after_escape_ = 0;
};

}  // namespace host
