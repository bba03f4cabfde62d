// Chat mode as a remote caller and the sysop meet it, byte for byte and cell for cell: the
// split layout's bar, panes, colours and cursor codes, word wrap and scroll in both panes,
// the sysop keys inside a chat, the way out that puts both screens back, the line chat and
// its carrier rule, the layout for a terminal that answers the probe without graphics, and
// a caller who pastes a megabyte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/ansi_probe.h"
#include "door/chat.h"
#include "door/chat_test_support.h"
#include "door/input.h"
#include "door/output.h"
#include "door/status_line.h"

namespace {

using namespace chat_testing;

const std::string kRubOut = "\b \b";

// What the caller receives when the split layout is set up: the clear, the yellow bar with
// its green title on row 11, the cursor home in white.
const std::string kSplitSetUp = "\x0C" + At(11, 1) + kYellow + std::string(80, '\xCD') + At(11, 33) + "[" +
                                kLightGreen + " Chat Mode " + kYellow + "]" + At(1, 1) + kWhite;

std::string Letters(std::size_t count) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) text.push_back(static_cast<char>('a' + n % 26));
  return text;
}

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class ChatTest : public RemoteChatTest {
 protected:
  // A remote session with a picture on the screen: coloured lines, and the cursor on row 4.
  void StartWithPicture(bool graphics = true) {
    StartRemote(graphics);
    door::DoorSetColor(*door, 12, 0);
    door::DoorWriteLine(*door, "The wall before the chat");
    door::DoorSetColor(*door, 14, 1);
    door::DoorWriteLine(*door, "a second line in yellow on blue");
    door::DoorSetColor(*door, 10, 0);
    door::DoorWrite(*door, " Enter a message? y/N ");
    sent_before_chat_ = Sent().size();
  }
  // The bytes the caller received from the start of the chat on.
  std::string ChatBytes() const { return SentFrom(sent_before_chat_); }

  std::size_t sent_before_chat_ = 0;
};

// The first character from either side comes with that side's colour and cursor position;
// after that, only when the other side wrote last.
TEST_F(ChatTest, EachSideIsPositionedAndColouredOnlyWhenTheOtherWroteLast) {
  StartWithPicture();
  SysopPresses(kScanF10);
  SysopTypes("hi");
  CallerSendsAt(500, "yo");
  SysopTypes("!", 1000);
  CallerSendsAt(2000, "u");
  SysopPresses(kScanF9, 2000);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(ChatBytes(), kSplitSetUp + kWhite + At(1, 1) + "hi" + kLightCyan + At(12, 1) + "yo" + kWhite +
                             At(1, 3) + "!" + kLightCyan + At(12, 3) + "u");
  EXPECT_TRUE(door->session.InChat);
  EXPECT_EQ(ScreenRow(1), Padded("hi!"));
  EXPECT_EQ(ScreenRow(12), Padded("you"));
  EXPECT_EQ(ScreenText(2, 10), std::string(8, '\n'));
  EXPECT_EQ(ScreenText(13, 23), std::string(10, '\n'));
  EXPECT_EQ(ScreenRow(11), std::string(32, '\xCD') + "[ Chat Mode ]" + std::string(35, '\xCD'));
  for (int column = 1; column <= 3; ++column) {
    EXPECT_EQ(AttributeAt(column, 1), 0x0F);
    EXPECT_EQ(AttributeAt(column, 12), 0x0B);
  }
  EXPECT_EQ(AttributeAt(1, 11), 0x0E);
  EXPECT_EQ(AttributeAt(33, 11), 0x0E);
  EXPECT_EQ(AttributeAt(34, 11), 0x0A);
  EXPECT_EQ(AttributeAt(45, 11), 0x0E);
}

struct WrapCase {
  const char* name;
  std::string typed;
  std::string bytes;  // after the first character's colour and position
  std::string row1;
  std::string row2;
};
void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class ChatWrap : public ChatTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ChatWrap, InTheSysopsPane) {
  const WrapCase& c = GetParam();
  StartWithPicture();
  SysopPresses(kScanF10);
  SysopTypes(c.typed, 10, 1);
  SysopPresses(kScanF9);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(ChatBytes(), kSplitSetUp + kWhite + At(1, 1) + c.bytes);
  EXPECT_EQ(ScreenRow(1), Padded(c.row1));
  EXPECT_EQ(ScreenRow(2), Padded(c.row2));
}

const std::string kRowWithBlankAt70 = std::string(69, 'a') + " bcdefghij";  // 79 characters

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatWrap,
    ::testing::Values(
        // columns 1-79 fill; the 80th letter starts row 2 at column 1 after a line end
        WrapCase{"EightyFiveLettersWithoutABlank", Letters(85),
                 Letters(79) + LineEnd(kWhite) + At(2, 1) + Letters(85).substr(79), Letters(79),
                 Letters(85).substr(79)},
        // columns 70-79 blanked, the nine letters and the new one start row 2, the next
        // character lands in column 11
        WrapCase{"LastBlankInColumn70", kRowWithBlankAt70 + "kz",
                 kRowWithBlankAt70 + [] {
                   std::string r;
                   for (int i = 0; i < 10; ++i) r += "\b \b";
                   return r;
                 }() + At(2, 1) + "bcdefghijk" + "z",
                 std::string(69, 'a'), "bcdefghijkz"},
        // a blank typed in column 79 starts the next row and is not written
        WrapCase{"BlankInColumn79", std::string(78, 'a') + " b", std::string(78, 'a') + At(2, 1) + "b",
                 std::string(78, 'a'), "b"},
        // a blank typed after the 79th character ends the row; nothing is carried
        WrapCase{"BlankInColumn80", Letters(79) + " b", Letters(79) + At(2, 1) + "b", Letters(79), "b"},
        WrapCase{"CarriageReturn", "ab\rc", "ab" + At(2, 1) + "c", "ab", "c"},
        // backspace in column 1 does nothing; elsewhere it rubs out the character
        WrapCase{"Backspace", "\bab\b\r\bc", "ab" + kRubOut + At(2, 1) + "c", "a", "c"}),
    [](const ::testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

struct ScrollCase {
  const char* name;
  bool sysop;
  int first_row;
  std::string colour;
};
void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }

class ChatScroll : public ChatTest, public ::testing::WithParamInterface<ScrollCase> {};

// The pane's eleventh row scrolls it: its last four rows move to its top, the other six are
// empty and typing goes on in the fifth; the other pane and the bar stay as they are.
TEST_P(ChatScroll, KeepsTheLastFourRows) {
  const ScrollCase& c = GetParam();
  StartWithPicture();
  std::string typed;
  for (int n = 1; n <= 10; ++n) typed += "row " + std::to_string(n) + "\r";
  typed += "next";
  SysopPresses(kScanF10);
  if (c.sysop) {
    SysopTypes(typed, 10, 1);
    CallerSendsAt(2000, "x");
  } else {
    SysopTypes("x");
    CallerSendsAt(500, typed);
  }
  SysopPresses(kScanF9, 3000);
  EXPECT_EQ(GetKey(), -1);

  std::string kept;
  for (int n = 7; n <= 10; ++n) kept += Padded("row " + std::to_string(n));
  std::string clear;
  for (int n = 0; n < 10; ++n) clear += "\x1b[K" + LineEnd(c.colour);
  const std::string scroll = At(c.first_row, 1) + clear + At(c.first_row, 1) + c.colour + kept + At(c.first_row + 4, 1);
  const std::string bytes = ChatBytes();
  const std::string before_scroll = "row 10";
  const std::size_t at = bytes.find(before_scroll);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.substr(at + before_scroll.size(), scroll.size() + 4), scroll + "next");

  for (int n = 0; n < 4; ++n) EXPECT_EQ(ScreenRow(c.first_row + n), Padded("row " + std::to_string(n + 7)));
  EXPECT_EQ(ScreenRow(c.first_row + 4), Padded("next"));
  for (int n = 5; n < 10; ++n) EXPECT_EQ(ScreenRow(c.first_row + n), Padded("")) << "row " << c.first_row + n;
  EXPECT_EQ(ScreenRow(11), std::string(32, '\xCD') + "[ Chat Mode ]" + std::string(35, '\xCD'));
  EXPECT_EQ(ScreenRow(c.sysop ? 12 : 1), Padded("x"));
  EXPECT_EQ(AttributeAt(1, c.first_row), c.sysop ? 0x0F : 0x0B) << "the kept rows take the pane's colour";
}

INSTANTIATE_TEST_SUITE_P(Panes, ChatScroll,
                         ::testing::Values(ScrollCase{"Sysop", true, 1, kWhite}, ScrollCase{"Caller", false, 12, kLightCyan}),
                         [](const ::testing::TestParamInfo<ScrollCase>& param) { return std::string(param.param.name); });

// The caller's escape has no special meaning: a lone one, with nothing after it within the
// wait for the rest of a sequence, is written like any character.
TEST_F(ChatTest, TheCallersEscapeIsWrittenLikeAnyCharacter) {
  StartWithPicture();
  SysopPresses(kScanF10);
  CallerSendsAt(500, "\x1b");
  CallerSendsAt(800, "x\b");
  SysopPresses(kScanF9, 1000);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(ChatBytes(), kSplitSetUp + kLightCyan + At(12, 1) + "\x1bx" + kRubOut);
  EXPECT_EQ(CharacterAt(1, 12), 0x1B);
  EXPECT_EQ(CharacterAt(2, 12), ' ');
  EXPECT_TRUE(door->session.InChat);
}

// Leaving the chat puts back rows 1-23 as they were when it began, on both screens, row 23
// without its last two columns, with the colours; then the cursor and the colour.
TEST_F(ChatTest, EscapePutsBothScreensBack) {
  StartWithPicture();
  for (int column = 1; column <= 80; ++column) pc->video.Put(column, 23, static_cast<std::uint8_t>('0' + column % 10), 0x4E);
  pc->video.Put(5, 20, '\x0C', 0x07);  // a cell whose character is a control byte
  const TerminalPicture before = LocalPicture();
  const std::string status_before = ScreenText(24, 25);
  SysopPresses(kScanF10);
  SysopTypes("hello");
  CallerSendsAt(500, "there");
  SysopTypes("\x1b", 1000);
  SysopTypes("z", 100);
  EXPECT_EQ(GetKey(), 'z');
  EXPECT_FALSE(door->session.InChat);

  TerminalPicture wanted = before;
  wanted.rows[19][4] = ' ';
  ExpectPictureAsReplayed(LocalPicture(), wanted, "the sysop's screen");
  EXPECT_EQ(pc->console.TextAttr(), 0x0A);
  EXPECT_EQ(ScreenText(24, 25), status_before);
  ExpectPictureAsReplayed(CallersTerminal(Sent()), wanted, "the caller's screen");
  // the way out: the sysop's escape in the sysop's colour at the sysop's place, the colour
  // of the picture and the clear; at the end the colour, a blank rubbed out, the cursor
  const std::string bytes = ChatBytes();
  EXPECT_NE(bytes.find("there" + kWhite + At(1, 6) + "\x1b[0;1;32;40m\x1b[2J"), std::string::npos);
  const std::string way_out_end = "\x1b[0;1;32;40m \b" + At(3, 23);
  EXPECT_EQ(bytes.substr(bytes.size() - way_out_end.size()), way_out_end);
}

// Inside a chat F6 and HOME act, F10 does nothing, and after a sysop key the next key is
// waited for by DoorGetKey and handled for the sysop's pane, even when the caller sent it.
TEST_F(ChatTest, SysopKeysWorkInsideAChat) {
  StartWithPicture();
  SysopPresses(kScanF10);
  SysopTypes("a");
  SysopPresses(kScanF6);
  SysopPresses(kScanHome);
  SysopPresses(kScanF10);
  CallerSendsAt(2000, "c");
  SysopPresses(kScanF9, 3000);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(door->session.TimeAllowed, 55);
  EXPECT_TRUE(door->session.HelpPageShown);
  EXPECT_NE(ScreenRow(24).find("[F6] Take 5 Minutes"), std::string::npos);
  EXPECT_EQ(ScreenRow(1), Padded("ac"));
  EXPECT_EQ(AttributeAt(2, 1), 0x0F);
  EXPECT_EQ(ScreenRow(12), Padded(""));
  EXPECT_EQ(ChatBytes(), kSplitSetUp + kWhite + At(1, 1) + "ac");
}

// Alt+D inside a chat: the shell runs, the chat's panes come back with their colours, the
// chat goes on, and its own way out still puts back the screen from before the chat.
TEST_F(ChatTest, AltDInsideAChatReturnsToTheChat) {
  settings.environment["WALLNOTE_SHELL"] = "on";
  StartWithPicture();
  SysopPresses(kScanF10);
  SysopTypes("a");
  CallerSendsAt(500, "b");
  SysopPresses(kScanAltD, 1000);
  host.program_duration_us = 30 * kUsPerSecond;
  SysopTypes("c", 100);
  SysopPresses(kScanF9, 100);
  EXPECT_EQ(GetKey(), -1);
  ASSERT_EQ(host.ProgramsRun().size(), 1u);
  EXPECT_TRUE(door->session.InChat);
  EXPECT_EQ(ScreenRow(1), Padded("ac"));
  EXPECT_EQ(ScreenRow(12), Padded("b"));
  EXPECT_EQ(ScreenRow(11), std::string(32, '\xCD') + "[ Chat Mode ]" + std::string(35, '\xCD'));
  EXPECT_EQ(AttributeAt(1, 1), 0x0F);
  EXPECT_EQ(AttributeAt(1, 12), 0x0B);
  EXPECT_EQ(AttributeAt(34, 11), 0x0A);
  const TerminalPicture callers = CallersTerminal(Sent());
  EXPECT_EQ(callers.rows, LocalPicture().rows);
  EXPECT_EQ(callers.attributes, LocalPicture().attributes);
  // after the shell the cursor stood at the caller's place, so the sysop's key moves it
  const std::string bytes = ChatBytes();
  EXPECT_EQ(bytes.substr(bytes.size() - (kWhite.size() + At(1, 2).size() + 1)), kWhite + At(1, 2) + "c");
}

// The chat's own copy of the screen is not the shell's: after a shell inside the chat, the
// chat's escape still brings back the screen from before the chat.
TEST_F(ChatTest, AfterAShellTheChatStillRestoresTheScreenFromBeforeIt) {
  settings.environment["WALLNOTE_SHELL"] = "on";
  StartWithPicture();
  const TerminalPicture before = LocalPicture();
  SysopPresses(kScanF10);
  SysopTypes("a");
  SysopPresses(kScanAltD, 1000);
  SysopTypes("b", 100);
  SysopTypes("\x1b", 100);
  SysopTypes("z", 100);
  EXPECT_EQ(GetKey(), 'z');
  EXPECT_EQ(host.ProgramsRun().size(), 1u);
  ExpectPictureAsReplayed(LocalPicture(), before, "the sysop's screen");
  ExpectPictureAsReplayed(CallersTerminal(Sent()), before, "the caller's screen");
}

// The chat's loop has no watchdog: ten idle minutes do not end it. The time the chat took
// counts, and the first wait after it ends a caller whose time ran out meanwhile.
TEST_F(ChatTest, AnIdleChatHasNoWatchdogButItsMinutesCount) {
  StartWithPicture();
  door->session.TimeAllowed = 8;
  SysopPresses(kScanF10);
  SysopTypes("\x1b", 10 * 60 * 1000);
  SysopTypes("z", 2000);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_GE(host.ElapsedUs(), 10 * 60 * kUsPerSecond);
  EXPECT_FALSE(door->session.InChat);
  EXPECT_TRUE(host.KeysLeft()) << "the key after the chat was not taken";
  EXPECT_NE(ScreenText(1, 23).find("Sorry, your time has expired!"), std::string::npos);
}

// A caller who hangs up while nobody types is let go within a tick, with the carrier
// message, as in every other wait.
TEST_F(ChatTest, ACallerWhoHangsUpDuringASplitChatIsLetGo) {
  StartWithPicture();
  SysopPresses(kScanF10);
  SysopTypes("a");
  const std::int64_t hang_up_us = 5 * kUsPerSecond;
  host.line().CarrierAt(hang_up_us, false);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(halt_code, 0);
  EXPECT_LT(host.ElapsedUs() - hang_up_us, 100 * kUsPerMs);
  EXPECT_NE(Sent().find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
}

// A key the caller's terminal sends as a sequence types none of its letters into the chat,
// in either layout; the next key still lands in the caller's pane.
struct ChatSequenceCase {
  const char* name;
  const char* keys;
};

class ChatSequence : public ChatTest, public ::testing::WithParamInterface<ChatSequenceCase> {};

TEST_P(ChatSequence, TypesNothingIntoThePane) {
  StartWithPicture();
  SysopPresses(kScanF10);
  CallerSendsAt(500, std::string(GetParam().keys) + "k");
  SysopPresses(kScanF9, 1000);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(ChatBytes(), kSplitSetUp + kLightCyan + At(12, 1) + "k");
  EXPECT_EQ(ScreenRow(12), Padded("k"));
}

INSTANTIATE_TEST_SUITE_P(Keys, ChatSequence,
                         ::testing::Values(ChatSequenceCase{"Up", "\x1b[A"}, ChatSequenceCase{"Home", "\x1b[1~"},
                                           ChatSequenceCase{"F1Ss3", "\x1bOP"}, ChatSequenceCase{"F1Vt", "\x1b[11~"},
                                           ChatSequenceCase{"HomeSs3", "\x1bOH"}, ChatSequenceCase{"Home7", "\x1b[7~"},
                                           ChatSequenceCase{"CtrlRight", "\x1b[1;5C"}),
                         [](const ::testing::TestParamInfo<ChatSequenceCase>& param) { return std::string(param.param.name); });

// The caller's Ctrl-R in a chat draws the caller's screen (the chat's) again and types
// nothing; the next key still lands in the caller's pane.
TEST_F(ChatTest, TheCallersCtrlRDrawsTheChatAgain) {
  StartWithPicture();
  SysopPresses(kScanF10);
  CallerSendsAt(500, "\x12k");
  SysopPresses(kScanF9, 1000);
  EXPECT_EQ(GetKey(), -1);
  const std::string bytes = ChatBytes();
  ASSERT_EQ(bytes.substr(0, kSplitSetUp.size()), kSplitSetUp);
  const std::string after = bytes.substr(kSplitSetUp.size());
  EXPECT_EQ(after.substr(0, 6), "\x1b[1;1H") << "the repaint from row 1";
  EXPECT_NE(after.find("\x1b[11;1H"), std::string::npos) << "the bar's row drawn again";
  EXPECT_EQ(after.substr(after.size() - (kLightCyan + At(12, 1) + "k").size()), kLightCyan + At(12, 1) + "k");
  EXPECT_EQ(ScreenRow(12), Padded("k"));
}

// --- the line chat: graphics off and a terminal that does not answer the probe

const std::string kLineChatStart = std::string(door::kAnsiProbe) + kCrLf + "Chat mode entered.........." + kCrLf + kCrLf;

TEST_F(ChatTest, TheLineChatRunsBothSidesIntoOneText) {
  StartWithPicture(false);
  const TerminalPicture before = LocalPicture();
  SysopPresses(kScanF10);
  SysopTypes("hi\r", 4000, 10);
  CallerSendsAt(6000, "yo x\b\r");
  SysopTypes("\x1b", 3000);
  SysopTypes("z", 100);
  EXPECT_EQ(GetKey(), 'z');
  EXPECT_FALSE(door->session.InChat);
  const std::string bytes = ChatBytes();
  const std::string wanted = kLineChatStart + "hi" + kCrLf + kCrLf + "yo x\b \b" + kCrLf + kCrLf + kCrLf +
                             "Chat mode ended.........." + kCrLf + "\x0C";
  ASSERT_EQ(bytes.substr(0, wanted.size()), wanted);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), " \b") << "no colour and no cursor code without graphics";
  EXPECT_EQ(CallersTerminal(Sent()).rows, [&] {
    std::vector<std::string> rows = before.rows;
    rows[22].replace(78, 2, "  ");
    return rows;
  }());
  EXPECT_EQ(LocalPicture().rows, CallersTerminal(Sent()).rows);
  // the pause after "Chat mode ended": the key after the escape waited a second more
  const std::int64_t ended_us = host.line().Sent()[sent_before_chat_ + wanted.size() - 1].at_us;
  EXPECT_GE(ended_us - host.line().Sent()[sent_before_chat_ + wanted.size() - 30].at_us, 1000 * kUsPerMs);
}

// The unfinished word moves to the next line at column 80; a row without a blank (one in
// column 1 does not count) simply runs on.
TEST_F(ChatTest, TheLineChatWrapsWordsAtColumn80) {
  StartWithPicture(false);
  SysopPresses(kScanF10);
  const std::string row = std::string(70, 'a') + " bcdefghi";  // 79 characters
  SysopTypes(row + "j\r", 4000, 1);
  SysopTypes(" " + std::string(78, 'k') + "lm", 1, 1);
  SysopPresses(kScanF9, 10);
  EXPECT_EQ(GetKey(), -1);
  std::string rub_out;
  for (int i = 0; i < 8; ++i) rub_out += kRubOut;
  const std::string bytes = ChatBytes().substr(kLineChatStart.size());
  EXPECT_EQ(bytes, row + rub_out + " " + kCrLf + "bcdefghij" + kCrLf + kCrLf + " " + std::string(78, 'k') + "lm");
  const int first = 6;  // the row the chat's text began on
  EXPECT_EQ(ScreenRow(first), Padded(std::string(70, 'a')));
  EXPECT_EQ(ScreenRow(first + 1), Padded("bcdefghij"));
  EXPECT_EQ(ScreenRow(first + 3), " " + std::string(78, 'k') + "l");
  EXPECT_EQ(ScreenRow(first + 4), Padded("m"));
}

// The line chat tests carrier on every pass: a lost carrier ends the program at once with
// exit code 0 and no message.
TEST_F(ChatTest, TheLineChatEndsWithoutAMessageWhenCarrierIsLost) {
  StartWithPicture(false);
  SysopPresses(kScanF10);
  const std::int64_t hang_up_us = 8 * kUsPerSecond;
  host.line().CarrierAt(hang_up_us, false);
  EXPECT_EQ(RunToEnd([&] { door::DoorGetKey(*door); }), 0);
  EXPECT_EQ(ChatBytes(), kLineChatStart);
  EXPECT_LT(host.ElapsedUs() - hang_up_us, 100 * kUsPerMs);
}

// Graphics off, but the terminal answers the probe: the split layout with the cursor and
// colour codes it needs; afterwards graphics are off again.
TEST_F(ChatTest, ATerminalThatAnswersTheProbeGetsTheSplitLayout) {
  StartWithPicture(false);
  SysopPresses(kScanF10);
  CallerSendsAt(100, "\x1b[1;1R");
  SysopTypes("a", 3000);
  SysopTypes("\x1b", 10);
  SysopTypes("z", 10);
  EXPECT_EQ(GetKey(), 'z');
  const std::string bytes = ChatBytes();
  const std::string wanted = std::string(door::kAnsiProbe) + kSplitSetUp + kWhite + At(1, 1) + "a";
  EXPECT_EQ(bytes.substr(0, wanted.size()), wanted);
  EXPECT_FALSE(door->session.Graphics);
  const std::size_t sent = Sent().size();
  door::DoorSetColor(*door, 12, 0);
  EXPECT_EQ(Sent().size(), sent);
}

// A caller who pastes a quarter of a megabyte (256 rings) into the chat: every byte is
// taken, in order, the panes wrap and scroll, and both screens agree afterwards. (The
// end-to-end test pastes a whole megabyte into the real program.)
TEST_F(ChatTest, AFloodIsTakenAndBothScreensAgree) {
  StartWithPicture();
  std::string paste;
  const std::vector<std::string> words = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit"};
  for (std::size_t n = 0; paste.size() < 256 * 1024; ++n) paste += words[n % words.size()] + (n % 13 == 12 ? "\r" : " ");
  SysopPresses(kScanF10);
  CallerSendsAt(100, paste);
  SysopPresses(kScanF9, 5 * 60 * 1000);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(host.line().BytesNotReceived(), 0u);
  EXPECT_FALSE(machine::ComCharReady(*machine));
  const TerminalPicture callers = CallersTerminal(Sent());
  EXPECT_EQ(callers.rows, LocalPicture().rows);
  // the last row the caller typed on holds the words of the paste's last line
  const std::string last_line = paste.substr(paste.find_last_of('\r', paste.size() - 2) + 1);
  std::string shown;
  for (int row = 12; row <= 21; ++row) {
    std::string text = ScreenRow(row);
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) shown = text;
  }
  EXPECT_EQ(shown + " ", last_line.substr(last_line.size() - shown.size() - 1));
}

}  // namespace
