#include "door/status_line.h"

#include <algorithm>
#include <string>

#include "door/chat.h"
#include "door/input.h"
#include "door/shell.h"
#include "host/pc_keys.h"
#include "host/pc_text_attribute.h"
#include "machine/screen_layout.h"
#include "pc/interrupts.h"

namespace door {

namespace {

constexpr std::uint8_t kStatusAttribute = host::kBlackOnLightGrey;
// Nothing is written into column 80: the console wraps after it, and at the end of row 25
// the two-row window would scroll.
constexpr int kLastUsableColumn = machine::kScreenColumns - 1;

constexpr std::int16_t kMinutesPerSysopKey = 5;

// The three columns that each minute count has; values that need more are shown at the
// nearest value that fits.
constexpr int kCountMaximum = 999;
constexpr int kCountMinimum = -99;

// Writes `text` from the column on the window row, cut so that it stays clear of column 80.
void PutField(pc::Console& console, int column, int row, std::string_view text) {
  column = std::max(column, 1);
  const auto room = static_cast<std::size_t>(std::max(kLastUsableColumn - column + 1, 0));
  console.GotoXY(column, row);
  console.Write(text.substr(0, std::min(text.size(), room)));
}

// A minute count right-aligned in three columns.
std::string CountText(std::int16_t value) {
  const int shown = std::clamp(static_cast<int>(value), kCountMinimum, kCountMaximum);
  std::string text = std::to_string(shown);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return text;
}

// Column at which a text of this length starts when centred on `centre`.
int CentredColumn(int centre, std::size_t length) { return centre - static_cast<int>(length / 2); }

void DrawInformationPage(Door& door, pc::Console& console) {
  const DoorSession& s = door.session;
  PutField(console, 2, 1, s.UserName.str() + " ");
  PutField(console, CentredColumn(40, s.DoorName.size()), 1, s.DoorName.view());
  PutField(console, 66, 1, "Time On  : " + CountText(MinutesUsed(door)));
  PutField(console, 2, 2, "Security Level: " + std::to_string(s.SecurityLevel));
  PutField(console, 33, 2, "[HOME] For Help");
  const std::string speed = s.Remote() ? "(" + std::to_string(s.BaudRate) + ")" : std::string("(LOCAL)");
  PutField(console, CentredColumn(55, speed.size()), 2, speed);
  PutField(console, 66, 2, "Time Left :" + CountText(TimeLeft(door)));
}

void DrawKeyPage(pc::Console& console) {
  PutField(console, 2, 1, "[F6] Take 5 Minutes");
  PutField(console, 30, 1, "[ALT]+[D] Drop To DOS");
  PutField(console, 65, 1, "[F9] Quit Door");
  PutField(console, 2, 2, "[F7] Give 5 Minutes");
  PutField(console, 30, 2, "[F10] Chat Mode");
}

// Reads the cursor shape the first time the door touches the cursor.
void RememberCursorShape(Door& door) {
  if (door.session.SavedCursorShape != kCursorShapeNotRead) return;
  pc::Registers r;
  r.set_ah(pc::video_function::kReadCursor);
  r.bx = 0;  // page 0
  door.pc.Intr(pc::interrupt::kVideo, r);
  door.session.SavedCursorShape = r.cx;
}

void SetCursorShape(Door& door, std::uint16_t shape) {
  pc::Registers r;
  r.set_ah(pc::video_function::kSetCursorShape);
  r.cx = shape;
  door.pc.Intr(pc::interrupt::kVideo, r);
}

}  // namespace

void HideCursor(Door& door) {
  RememberCursorShape(door);
  SetCursorShape(door, pc::kCursorHiddenBit);
}

void ShowCursor(Door& door) {
  RememberCursorShape(door);
  SetCursorShape(door, door.session.SavedCursorShape);
}

void DrawStatusLine(Door& door, bool clear) {
  pc::Console& console = door.pc.console;
  HideCursor(door);
  const int column = console.WhereX();
  const int row = console.WhereY();
  const std::uint8_t attribute = console.TextAttr();

  console.Window(1, machine::kStatusTopRow, machine::kScreenColumns, machine::kStatusBottomRow);
  console.SetTextAttr(kStatusAttribute);
  if (clear) console.ClrScr();
  if (door.session.HelpPageShown) {
    DrawKeyPage(console);
  } else {
    DrawInformationPage(door, console);
  }

  console.Window(1, machine::kOutputTopRow, machine::kScreenColumns, machine::kOutputBottomRow);
  console.GotoXY(column, row);
  console.SetTextAttr(attribute);
  ShowCursor(door);
}

std::uint8_t ReadLocalKey(Door& door) {
  pc::Console& console = door.pc.console;
  const std::uint8_t key = console.ReadKey();
  if (key != 0) return key;
  DoorSession& s = door.session;
  switch (console.ReadKey()) {
    case host::scan::kF6:
      s.TimeAllowed = static_cast<std::int16_t>(s.TimeAllowed - kMinutesPerSysopKey);
      DrawStatusLine(door, false);
      break;
    case host::scan::kF7:
      s.TimeAllowed = static_cast<std::int16_t>(s.TimeAllowed + kMinutesPerSysopKey);
      DrawStatusLine(door, false);
      break;
    case host::scan::kF9:
      door.end_reason = "the sysop's F9";
      door.pc.runtime.Halt(0);
    case host::scan::kHome:
      s.HelpPageShown = !s.HelpPageShown;
      DrawStatusLine(door, true);
      break;
    case host::scan::kF10:
      if (!s.InChat) ChatMode(door);  // a chat runs once at a time
      break;
    case host::scan::kAltD:
      DropToDos(door);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace door
