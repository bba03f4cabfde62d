// The text-mode console library: a window on the 80 x 25 screen, a cursor inside it, a text
// attribute, character output that wraps and scrolls inside the window, the keyboard and a
// delay. Coordinates are 1-based; GotoXY, WhereX and WhereY are relative to the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"
#include "host/pc_text_attribute.h"
#include "pc/short_string.h"

namespace pc {

class Pc;

class Console {
 public:
  explicit Console(Pc& pc) : pc_(pc) {}

  // Makes the screen rectangle columns x1-x2, rows y1-y2 the window; ignored when invalid.
  // The cursor moves to the window's top left corner.
  void Window(int x1, int y1, int x2, int y2);
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  int WindowRight() const { return right_; }
  int WindowBottom() const { return bottom_; }
  int WindowWidth() const { return right_ - left_ + 1; }
  int WindowHeight() const { return bottom_ - top_ + 1; }

  // Moves the cursor within the window; a position outside it is ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return column_ - left_ + 1; }
  int WhereY() const { return row_ - top_ + 1; }
  // The cursor in screen coordinates.
  int ScreenColumn() const { return column_; }
  int ScreenRow() const { return row_; }

  std::uint8_t TextAttr() const { return attribute_; }
  void SetTextAttr(std::uint8_t attribute) { attribute_ = attribute; }

  // Fills the window with blanks in the current attribute and homes the cursor.
  void ClrScr();
  // Blanks from the cursor to the window's right edge in the current attribute.
  void ClrEol();

  // Writes one byte: BEL sounds the bell, BS moves left (not past the window's edge), CR goes
  // to the window's first column, LF one row down; anything else is drawn as its glyph and
  // the cursor advances, wrapping after the last column and scrolling at the bottom.
  void WriteChar(std::uint8_t c);
  // Writes bytes that are all drawn as glyphs (none is BEL, BS, CR or LF) as WriteChar would,
  // each one, but a row's stretch of them at a time.
  void WriteGlyphs(std::string_view glyphs);
  void Write(std::string_view text);
  // Writes the text and a line end (CR LF).
  void WriteLine(std::string_view text);

  // True when a key is waiting. When none is, sleeps until input arrives or the next timer
  // tick is due, so a polling loop does not burn the processor.
  bool KeyPressed();
  // True when a key is waiting; never sleeps.
  bool KeyWaiting();
  // True when a sysop can watch this screen and type at its keyboard: the host has a
  // terminal, or a console that may attach (see host::Host::HasSysopKeyboard).
  bool Attended() const;
  // Waits for a key and returns it; an extended key comes as 0, then its scan code.
  std::uint8_t ReadKey();
  // Line input with its own editing keys (BS deletes, Esc clears the line, Enter ends it);
  // keeps at most `max_length` characters (255 at most) and writes a line end after it.
  ShortString ReadLine(std::size_t max_length = 255);

  // Waits the given milliseconds (the screen is brought up to date first).
  void Delay(int delay_ms);

  // The video mode at start-up: 3 for colour text, 7 for the monochrome adapter.
  int LastMode() const;
  void SetCheckSnow(bool check) { check_snow_ = check; }
  bool CheckSnow() const { return check_snow_; }

 private:
  void ScrollUp();
  void LineFeed();

  Pc& pc_;
  int left_ = 1, top_ = 1, right_ = host::kScreenColumns, bottom_ = host::kScreenRows;
  int column_ = 1, row_ = 1;  // screen coordinates
  std::uint8_t attribute_ = host::kLightGreyOnBlack;
  bool check_snow_ = true;
  int pending_scan_ = -1;  // scan code still to return after a 0
};

}  // namespace pc
