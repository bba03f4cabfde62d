#include "wall/post_dialog.h"

#include <algorithm>
#include <string>

#include "door/door_log.h"
#include "door/input.h"
#include "door/output.h"
#include "ibbs/distribution.h"
#include "posts/post_store.h"
#include "wall/post_file.h"
#include "wall/post_frame.h"
#include "wall/post_rules.h"
#include "wall/wall_screen.h"

namespace wall {

namespace {

constexpr int kBackground = 0;
constexpr int kPromptColor = 5;       // magenta
constexpr int kDefaultColor = 12;     // light red: the default choice and "NO"
constexpr int kYesColor = 10;         // light green
constexpr int kQuestionColor = 13;    // light magenta
constexpr int kHandleColor = 15;      // white
constexpr std::int16_t kMessageLineLength = 79;
constexpr std::int16_t kHandleLength = 30;
// A post is written once, and once more after the rules refused it.
constexpr int kPostAttempts = 2;
// Of a refused word, the caller is shown this much, so the line stays one line.
constexpr std::size_t kRefusedWordShown = 30;

void SetColor(Wall& wall, int foreground) { door::DoorSetColor(wall.door, foreground, kBackground); }

bool IsKey(std::uint8_t key, char upper) { return pc::UpperAscii(static_cast<char>(key)) == upper; }

// A line of text for the post file: only printable code page 437 text is taken, so nothing
// typed can break a record or reach a later caller's terminal as a control code.
void ReadTextLine(Wall& wall, ShortString& line, std::int16_t max_length) {
  door::DoorReadLine(wall.door, line, max_length, door::LineFilter::kPrintableText);
}

// The entry the new post goes into: the one after the loaded posts, or, with the table
// full, the last one after the table has moved up by one (the oldest loaded post leaves
// memory only; the file decides what is trimmed).
PostRecord& NewPostEntry(Wall& wall) {
  if (wall.PostCount >= kPostTableSize) {
    std::rotate(wall.PostTable.begin(), wall.PostTable.begin() + 1, wall.PostTable.end());
    wall.PostCount = kPostTableSize;
  } else {
    ++wall.PostCount;
  }
  PostRecord& entry = wall.PostTable[static_cast<std::size_t>(wall.PostCount - 1)];
  entry = PostRecord{};
  return entry;
}

PostRecord& CurrentEntry(Wall& wall) {
  const int index = std::clamp<int>(wall.PostCount, 1, kPostTableSize) - 1;
  return wall.PostTable[static_cast<std::size_t>(index)];
}

}  // namespace

void AskToPost(Wall& wall) {
  if (wall.LevelTooLow) return;
  door::Door& door = wall.door;
  if (wall.rules.caller_banned) {
    SetColor(wall, kDefaultColor);
    door::DoorWriteLine(door, "");
    door::DoorWriteLine(door, kCannotPostLine);
    AnyKeyPause(wall);
    return;
  }
  SetColor(wall, kPromptColor);
  door::DoorWriteLine(door, "");
  door::DoorWrite(door, " Enter a message? y/");
  SetColor(wall, kDefaultColor);
  door::DoorWrite(door, "N ");
  const std::uint8_t key = door::DoorGetKey(door);
  wall.WantsToPost = IsKey(key, 'Y');
  if (wall.WantsToPost) {
    SetColor(wall, kYesColor);
    door::DoorWriteLine(door, "YES");
  } else {
    SetColor(wall, kDefaultColor);
    door::DoorWriteLine(door, "NO");
  }
}

void AskHandle(Wall& wall) {
  door::Door& door = wall.door;
  SetColor(wall, kYesColor);
  door::DoorWriteLine(door, "YES");
  SetColor(wall, kQuestionColor);
  door::DoorWriteLine(door, "");
  door::DoorWrite(door, "Enter your handle: ");
  SetColor(wall, kHandleColor);
  ReadTextLine(wall, CurrentEntry(wall).Author, kHandleLength);
}

namespace {

// A question whose default is Y: the question, "Y/n) ", one key, the answer echoed; false for N.
bool AskYesByDefault(Wall& wall, std::string_view question) {
  door::Door& door = wall.door;
  SetColor(wall, kQuestionColor);
  door::DoorWrite(door, question);
  SetColor(wall, kDefaultColor);
  door::DoorWrite(door, "Y");
  SetColor(wall, kQuestionColor);
  door::DoorWrite(door, "/n) ");
  if (IsKey(door::DoorGetKey(door), 'N')) {
    SetColor(wall, kDefaultColor);
    door::DoorWriteLine(door, "NO");
    return false;
  }
  SetColor(wall, kYesColor);
  door::DoorWriteLine(door, "YES");
  return true;
}

// The author choice, the two lines and the save question; false when the caller answered N.
// `use_handle` tells whether the author is a handle the caller typed.
bool WritePost(Wall& wall, PostRecord& entry, bool& use_handle) {
  door::Door& door = wall.door;
  use_handle = false;
  if (wall.config.AllowHandles) {
    SetColor(wall, kPromptColor);
    door::DoorWrite(door, "Post using a handle? (y/");
    SetColor(wall, kDefaultColor);
    door::DoorWrite(door, "N");
    SetColor(wall, kPromptColor);
    door::DoorWrite(door, ")? ");
    SetColor(wall, kQuestionColor);
    use_handle = IsKey(door::DoorGetKey(door), 'Y');
  }
  if (use_handle) {
    AskHandle(wall);
  } else {
    entry.Author.Assign(door.session.UserName.view(), kAuthorCapacity);
  }

  door::DoorClearScreen(door);
  SetColor(wall, kPromptColor);
  door::DoorWriteLine(door, " You have 2 lines, press ENTER after each line.");
  ShowPostHeader(wall, entry.Author.view());
  SetColor(wall, wall.config.MessageColor);
  ReadTextLine(wall, entry.Line1, kMessageLineLength);
  ReadTextLine(wall, entry.Line2, kMessageLineLength);
  SetColor(wall, wall.config.BoxColor);
  door::DoorWriteLine(door, std::string(kClosingRuleBytes, kDoubleRule));

  return AskYesByDefault(wall, " Do you wish to save this Wallnote? (");
}

// Why the post is not saved, in one line.
void TellRefusal(Wall& wall, const LocalVerdict& verdict) {
  SetColor(wall, kDefaultColor);
  if (verdict.kind == LocalVerdict::Kind::kBannedHandle) {
    door::DoorWriteLine(wall.door, kCannotPostLine);
  } else {
    door::DoorWriteLine(wall.door, " Not saved: \"" + verdict.word.substr(0, kRefusedWordShown) +
                                       "\" is not allowed on this wall.");
  }
}

// Whether the caller edits the refused post once more (Y, the default) or leaves (N).
bool AskToEditAgain(Wall& wall) { return AskYesByDefault(wall, " Edit it once more? ("); }

}  // namespace

void PostEntryDialog(Wall& wall) {
  PostRecord& entry = NewPostEntry(wall);
  for (int attempt = 1;; ++attempt) {
    door::DoorWriteLine(wall.door, "");
    bool use_handle = false;
    if (!WritePost(wall, entry, use_handle)) return;
    const LocalVerdict verdict = JudgeLocalPost(wall, entry, use_handle);
    if (verdict.kind == LocalVerdict::Kind::kTaken) break;
    TellRefusal(wall, verdict);
    const bool again = verdict.kind == LocalVerdict::Kind::kRefusedByWords && attempt < kPostAttempts;
    if (!again || !AskToEditAgain(wall)) return;
    entry = PostRecord{};
  }
  SavePost(wall);
}

void SavePost(Wall& wall) {
  PostRecord& entry = CurrentEntry(wall);
  if (wall.InterBbsMode) {
    // "*Origin: ", the BBS name, a blank and this system's own address (the node list's
    // first line as written), cut to the field's 80 characters.
    ShortString origin = "*Origin: ";
    origin += wall.door.config.BbsName.view();
    origin += " ";
    origin += wall.node_list.OwnAddress();
    entry.Origin.Assign(origin.view(), kLineCapacity);
  }
  const PostOrigin arrival = SavedHereOrigin(wall, entry);
  ChangePostFile(wall.door.pc, &entry, RecordLines(wall.InterBbsMode), wall.config.MaxPosts, &arrival);
  door::LogPostSaved(wall.door, entry.Author.view());
  wall.SavedPost = entry;
  WallChanged(wall);
  if (wall.InterBbsMode) {
    ibbs::PacketPost packet;
    packet.Author = entry.Author;
    packet.Line1 = entry.Line1;
    packet.Line2 = entry.Line2;
    packet.Origin = entry.Origin;
    ibbs::DistributePost(wall.door, wall.config.OutboundDir.view(), wall.config.NetmailDir.view(), wall.node_list,
                         packet);
  }
}

}  // namespace wall
