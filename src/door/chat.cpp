#include "door/chat.h"

#include <optional>
#include <string>

#include "door/ansi_probe.h"
#include "door/caller_keys.h"
#include "door/input.h"
#include "door/output.h"
#include "door/screen_save.h"
#include "door/status_line.h"
#include "host/ascii.h"
#include "host/pc_text_attribute.h"
#include "machine/com_port.h"
#include "machine/screen_layout.h"

namespace door {

namespace {

using namespace host::ascii;
constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kDoubleHorizontalLine = 0xCD;  // code page 437
// Steps back, overwrites the character with a blank and steps back again, since a backspace alone
// only moves the cursor.
constexpr std::string_view kRubOut = "\b \b";
constexpr std::string_view kClearToEndOfLine = "\x1b[K";

constexpr int kLastColumn = machine::kScreenColumns;  // a row is full when the cursor stands here
constexpr int kLastTextColumn = kLastColumn - 1;      // 79 characters a row

constexpr int kBarColour = 14;        // yellow
constexpr int kTitleColour = 10;      // light green
constexpr int kTitleColumn = 33;
constexpr int kLineChatColour = 13;   // light magenta
constexpr int kSysopColour = 15;      // white, in either layout
constexpr int kCallerColour = 11;     // light cyan, in either layout
constexpr int kEndingPause_ms = 1000;
constexpr std::int32_t kStatusRefresh_s = 60;

// The split layout, in rows of the output window: the sysop's pane at the top, the divider
// bar below it, the caller's pane below the bar; the rows under the caller's pane stay unused.
constexpr int kPaneRows = 10;
constexpr int kKeptRows = static_cast<int>(kScratchRowCount);  // carried up by a scroll
constexpr int kSysopFirstRow = machine::kOutputTopRow;
constexpr int kBarRow = kSysopFirstRow + kPaneRows;
constexpr int kCallerFirstRow = kBarRow + 1;

// One pane of the split layout.
struct Pane {
  int first_row;
  int limit_row;        // a new row here scrolls the pane
  int first_kept_row;   // the rows kept by the scroll start here
  int row_after_scroll;
  int colour;           // foreground, on black
};

// The pane of kPaneRows rows from `first_row`: its scroll carries the last kKeptRows rows to
// the top and goes on in the row after them.
constexpr Pane PaneAt(int first_row, int colour) {
  const int limit_row = first_row + kPaneRows;
  return Pane{first_row, limit_row, limit_row - kKeptRows, first_row + kKeptRows, colour};
}

constexpr Pane kSysopPane = PaneAt(kSysopFirstRow, kSysopColour);
constexpr Pane kCallerPane = PaneAt(kCallerFirstRow, kCallerColour);
static_assert(kCallerPane.limit_row - 1 <= machine::kOutputBottomRow, "both panes fit the output window");

const Pane& PaneOf(ChatSide side) { return side == ChatSide::kSysop ? kSysopPane : kCallerPane; }

// The view points at the argument itself, so it must be used while that byte still lives.
std::string_view OneByte(const std::uint8_t& byte) { return std::string_view(reinterpret_cast<const char*>(&byte), 1); }

// The keyboard test of a chat loop: it sleeps to the next timer tick while nothing waits,
// but never while the caller's byte is already in the ring, so that a paste is taken at once.
bool SysopKeyWaiting(Door& door) {
  const bool byte_waiting = door.session.Remote() && CallerKeyWaiting(door);
  return byte_waiting ? door.pc.console.KeyWaiting() : door.pc.console.KeyPressed();
}

// Where the chat began: the cursor in the output window and the colour.
struct ChatStart {
  int column = 1;
  int row = 1;
  int foreground = 7;
  int background = 0;  // with the blink bit above it, as DoorSetColor takes it
};

// Puts the chat's screen copy back on both screens, the cursor and colour as they were.
void RestoreChatScreen(Door& door, const ChatStart& start) {
  DoorSetColor(door, start.foreground, start.background);
  DoorClearScreen(door);
  ReplayScreenCopy(door, door.screens.chat);
  DoorSetColor(door, start.foreground, start.background);
  DoorWrite(door, " \b");
  DoorGotoXY(door, start.column, start.row);
}

// --- the split layout

class SplitChat {
 public:
  explicit SplitChat(Door& door) : door_(door) {}

  void Run() {
    SetUp();
    const bool remote = door_.session.Remote();
    while (true) {
      if (SysopKeyWaiting(door_)) {
        const std::uint8_t k = DoorGetKey(door_);
        if (k == 0 || k == kFormFeed) continue;
        if (!Handle(ChatSide::kSysop, k)) return;
      } else if (remote && CallerKeyWaiting(door_)) {
        // one key press is one key: a sequence types none of its letters into the pane
        const std::optional<std::uint8_t> k = DoorGetCallerKey(door_);
        if (!k.has_value() || *k == kFormFeed) continue;
        Handle(ChatSide::kCaller, *k);
      } else if (remote && !machine::ComCarrier(door_.machine)) {
        DoorGetKey(door_);  // its start finds the carrier gone and ends the session
      }
    }
  }

 private:
  struct Position {
    int row;
    int column;
  };
  enum class Writer { kNone, kSysop, kCaller };

  void SetUp() {
    DoorWrite(door_, OneByte(kFormFeed));
    DoorGotoXY(door_, 1, kBarRow);
    DoorSetColor(door_, kBarColour, 0);
    DoorWrite(door_, std::string(machine::kScreenColumns, static_cast<char>(kDoubleHorizontalLine)));
    DoorGotoXY(door_, kTitleColumn, kBarRow);
    DoorWrite(door_, "[");
    DoorSetColor(door_, kTitleColour, 0);
    DoorWrite(door_, " Chat Mode ");
    DoorSetColor(door_, kBarColour, 0);
    DoorWrite(door_, "]");
    DoorGotoXY(door_, 1, 1);
    DoorSetColor(door_, kSysopPane.colour, 0);
  }

  Position& PositionOf(ChatSide side) { return side == ChatSide::kSysop ? sysop_ : caller_; }

  // Handles one key for the side's pane; false when it ends the chat.
  bool Handle(ChatSide side, std::uint8_t k) {
    const Pane& pane = PaneOf(side);
    Position& at = PositionOf(side);
    const Writer writer = side == ChatSide::kSysop ? Writer::kSysop : Writer::kCaller;
    if (last_writer_ != writer) {
      last_writer_ = writer;
      DoorSetColor(door_, pane.colour, 0);
      DoorGotoXY(door_, at.column, at.row);
    }
    if (side == ChatSide::kSysop && k == kEscape) return false;
    if (k == kCarriageReturn || (k == kBlank && at.column == kLastTextColumn)) {
      NewRow(side);
    } else if (k == kBackspace) {
      if (at.column != 1) {
        DoorWrite(door_, kRubOut);
        --at.column;
      }
    } else if (at.column != kLastColumn) {
      DoorWrite(door_, OneByte(k));
      ++at.column;
    } else {
      ScratchRows& scratch = door_.screens.scratch;
      SaveScreenRect(door_, ScreenRows(at.row, at.row), scratch);
      ShortString row_text;
      for (int column = 1; column <= kLastTextColumn; ++column)
        row_text.PushByte(scratch[static_cast<std::size_t>(column - 1) * kBytesPerCell]);
      const ShortString carry = ChatWrapWord(door_, row_text, k);
      NewRow(side);
      DoorWrite(door_, carry.view());
      at.column = static_cast<int>(carry.size()) + 1;
    }
    return true;
  }

  void NewRow(ChatSide side) {
    const Pane& pane = PaneOf(side);
    Position& at = PositionOf(side);
    ++at.row;
    at.column = 1;
    if (at.row == pane.limit_row) {
      ChatScrollPane(door_, side);
      at.row = pane.row_after_scroll;
    }
    // Needed after a scroll as well, which leaves the real cursor where its rewritten text ended.
    DoorGotoXY(door_, at.column, at.row);
  }

  Door& door_;
  Position sysop_{kSysopPane.first_row, 1};
  Position caller_{kCallerPane.first_row, 1};
  Writer last_writer_ = Writer::kNone;
};

// --- the line layout

void LineChatKey(Door& door, std::uint8_t k) {
  if (k == kCarriageReturn) {
    DoorWriteLine(door, "");
    DoorWriteLine(door, "");
  } else if (k == kBlank) {
    DoorWrite(door, OneByte(k));
  } else if (k == kBackspace) {
    DoorEraseLeft(door);
  } else {
    ChatWrapLine(door, k);
  }
}

void RunLineChat(Door& door) {
  const bool remote = door.session.Remote();
  DoorSetColor(door, kLineChatColour, 0);
  DoorWriteLine(door, "");
  DoorWriteLine(door, kChatEnteredMessage);
  DoorWriteLine(door, "");
  std::int32_t reference_s = NowSeconds(door);
  while (true) {
    if (remote && !machine::ComCarrier(door.machine)) door.pc.runtime.Halt(0);
    if (SecondsSince(NowSeconds(door), reference_s) > kStatusRefresh_s) {
      DrawStatusLine(door, false);
      reference_s = NowSeconds(door);
    }
    if (SysopKeyWaiting(door)) {
      DoorSetColor(door, kSysopColour, 0);
      const std::uint8_t k = ReadLocalKey(door);
      if (k == kEscape) return;
      if (k != 0) LineChatKey(door, k);
    }
    if (remote && CallerKeyWaiting(door)) {
      const std::optional<std::uint8_t> k = TakeCallerKey(door);
      if (k.has_value()) {
        DoorSetColor(door, kCallerColour, 0);
        LineChatKey(door, *k);
      }
    }
  }
}

// Keeps Graphics as the drop file set it, whatever way the chat ends.
class GraphicsForChat {
 public:
  explicit GraphicsForChat(Door& door) : door_(door), graphics_(door.session.Graphics) {}
  // On a normal return this runs after RestoreChatScreen, as the object lives to the end of
  // ChatMode; the screen is thus replayed with the chat's setting.
  ~GraphicsForChat() { door_.session.Graphics = graphics_; }
  GraphicsForChat(const GraphicsForChat&) = delete;
  GraphicsForChat& operator=(const GraphicsForChat&) = delete;

 private:
  Door& door_;
  bool graphics_;
};

}  // namespace

ShortString ChatWrapWord(Door& door, const ShortString& row_text, std::uint8_t ch) {
  ShortString carry;
  if (ch == kBlank) return carry;
  // The size stands for "no blank found", since a real index is smaller.
  std::size_t blank = row_text.size();
  for (std::size_t i = row_text.size(); i > 0; --i) {
    if (row_text.At(i - 1) == kBlank) {
      blank = i - 1;
      break;
    }
  }
  if (blank == row_text.size()) {
    DoorWriteLine(door, "");
    carry.PushByte(ch);
    return carry;
  }
  // With the last blank in column 75, five rub-outs clear columns 75 to 79. The four characters
  // after the blank and ch are carried, so typing goes on in column 6.
  std::string rub_out;
  for (std::size_t i = blank; i < row_text.size(); ++i) rub_out += kRubOut;
  DoorWrite(door, rub_out);
  for (std::size_t i = blank + 1; i < row_text.size(); ++i) carry.PushByte(ShowableCharacter(row_text.At(i)));
  carry.PushByte(ch);
  return carry;
}

void ChatScrollPane(Door& door, ChatSide side) {
  const Pane& pane = PaneOf(side);
  ScratchRows& scratch = door.screens.scratch;
  SaveScreenRect(door, ScreenRows(pane.first_kept_row, pane.first_kept_row + kKeptRows - 1), scratch);
  DoorGotoXY(door, 1, pane.first_row);
  for (int row = 0; row < kPaneRows; ++row) DoorWriteLine(door, kClearToEndOfLine);
  DoorGotoXY(door, 1, pane.first_row);
  DoorSetColor(door, pane.colour, 0);
  std::string text;
  for (std::size_t at = 0; at < scratch.size(); at += kBytesPerCell) text.push_back(static_cast<char>(ShowableCharacter(scratch[at])));
  DoorWrite(door, text);
}

void ChatWrapLine(Door& door, std::uint8_t ch) {
  pc::Console& console = door.pc.console;
  if (console.WhereX() != kLastColumn) {
    DoorWrite(door, OneByte(ch));
    return;
  }
  ScratchRows& scratch = door.screens.scratch;
  const int row = console.ScreenRow();
  SaveScreenRect(door, ScreenRect{1, row, kLastTextColumn, row}, scratch);
  int blank_column = 0;
  for (int column = kLastTextColumn; column >= 2; --column) {
    if (scratch[static_cast<std::size_t>(column - 1) * kBytesPerCell] == kBlank) {
      blank_column = column;
      break;
    }
  }
  if (blank_column == 0) {
    DoorWrite(door, OneByte(ch));
    return;
  }
  std::string rub_out;
  std::string word;
  for (int column = blank_column + 1; column <= kLastTextColumn; ++column) {
    rub_out += kRubOut;
    word.push_back(static_cast<char>(ShowableCharacter(scratch[static_cast<std::size_t>(column - 1) * kBytesPerCell])));
  }
  DoorWrite(door, rub_out);
  DoorWriteLine(door, " ");
  DoorWrite(door, word);
  DoorWrite(door, OneByte(ch));
}

void ChatMode(Door& door) {
  DoorSession& s = door.session;
  pc::Console& console = door.pc.console;
  s.InChat = true;
  ChatStart start;
  start.column = console.WhereX();
  start.row = console.WhereY();
  start.foreground = host::ForegroundOf(console.TextAttr());
  start.background = host::BackgroundAndBlinkOf(console.TextAttr());
  SaveScreenRect(door, kWholeScreen, door.screens.chat);

  const GraphicsForChat graphics_kept(door);
  if (s.Graphics || DetectAnsi(door)) {
    // A terminal that answered the probe takes the cursor moves and colours the layout needs.
    s.Graphics = true;
    SplitChat(door).Run();
    s.InChat = false;
  } else {
    RunLineChat(door);
    s.InChat = false;
    DoorSetColor(door, kLineChatColour, 0);
    DoorWriteLine(door, "");
    DoorWriteLine(door, kChatEndedMessage);
    door.pc.Delay(kEndingPause_ms);
  }
  RestoreChatScreen(door, start);
}

}  // namespace door
