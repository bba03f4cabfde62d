// Whole runs of the door with a local logon: title, wall, the question, the dialog, the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/session.h"

namespace {

using testing_support::DosLines;

const std::string kPostFile = "wnote.dat";
constexpr int kLastSessionRow = 23;  // rows 24-25 are the sysop's status line

std::string Rule(std::size_t bytes) { return std::string(bytes, '\xCD'); }

// The header row of a post's frame as the screen shows it.
std::string Header(const std::string& author) {
  const std::size_t fill = author.size() < 64 ? 64 - author.size() : 0;
  return Rule(6) + " From: " + author + " " + Rule(fill + 1);
}

const std::string kPauseRow = "                                 - Any Key -";
const std::string kQuestionNo = " Enter a message? y/N NO";

struct WallSettings {
  std::string min_level = "0";
  std::string max_posts = "20";
  std::string handles = "N";
};

std::string Config(const WallSettings& s) {
  return DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", s.min_level, "9", "11", "14", "15",
                   s.max_posts, s.handles});
}

std::string Records(int from, int count) {
  std::string text;
  for (int k = from; k < from + count; ++k) {
    const std::string n = std::to_string(k);
    text += DosLines({"Author " + n, "first " + n, "second " + n});
  }
  return text;
}

// The frame rows of posts from..from+count-1 of Records.
std::vector<std::string> Frames(int from, int count) {
  std::vector<std::string> rows;
  for (int k = from; k < from + count; ++k) {
    const std::string n = std::to_string(k);
    for (const std::string& row : {Header("Author " + n), "first " + n, "second " + n, Rule(79)}) rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class WallSession : public testing_support::SessionTest {
 protected:
  // Runs the door with a local logon as "Sysop" and the keys after the name.
  int RunWith(const WallSettings& wall_settings, const std::string& keys) {
    folder.Write("wall.cfg", Config(wall_settings));
    host.Type("Sysop\r");
    host.Type(keys);
    const int code = Run({"wall.cfg", "/L"});
    EXPECT_FALSE(host.KeysLeft()) << "keys were left over";
    EXPECT_EQ(error_line, "");
    return code;
  }

};

// ---------------------------------------------------------------- showing the wall

TEST_F(WallSession, AnEmptyWallGoesStraightToTheQuestion) {
  ASSERT_EQ(RunWith({}, " n"), 0);
  ExpectScreenEndsWith({kPauseRow, "", kQuestionNo});
  EXPECT_FALSE(folder.Exists(kPostFile));
}

TEST_F(WallSession, OnePostIsShownInItsFrame) {
  folder.Write(kPostFile, Records(1, 1));
  ASSERT_EQ(RunWith({}, " n"), 0);
  ExpectScreenEndsWith(Join(Join({kPauseRow}, Frames(1, 1)), {"", kQuestionNo}));
  EXPECT_EQ(AttributeAt(1, static_cast<int>(Rows().size()) - 5), 9) << "frame in the box colour";
}

// The pause follows the fourth post, also when it is the last one.
TEST_F(WallSession, FourPostsArePausedAfterTheFourth) {
  folder.Write(kPostFile, Records(1, 4));
  ASSERT_EQ(RunWith({}, " yn"), 0);  // the y is taken by the pause, not by the question
  ExpectScreenEndsWith(Join(Frames(3, 2), {kPauseRow, "", kQuestionNo}));
  EXPECT_EQ(folder.Read(kPostFile), Records(1, 4));
}

TEST_F(WallSession, ThreePostsAreNotPaused) {
  folder.Write(kPostFile, Records(1, 3));
  ASSERT_EQ(RunWith({}, " n"), 0);
  ExpectScreenEndsWith(Join(Frames(2, 2), {"", kQuestionNo}));
}

TEST_F(WallSession, NinePostsArePausedTwice) {
  folder.Write(kPostFile, Records(1, 9));
  ASSERT_EQ(RunWith({}, "   n"), 0);
  ExpectScreenEndsWith(Join(Join(Frames(8, 1), {kPauseRow}), Join(Frames(9, 1), {"", kQuestionNo})));
}

// ---------------------------------------------------------------- the title screen

// The banner fills rows 1-17 of a cleared screen; two empty rows and the red pause follow.
TEST_F(WallSession, TheTitleScreenEndsWithAPauseOnRowTwenty) {
  constexpr int kPauseRowNumber = 20;
  std::vector<std::string> title_rows;
  std::uint8_t pause_attribute = 0;
  host.on_present = [&](const host::FakeHost&) {
    if (!title_rows.empty() || ScreenRow(kPauseRowNumber).rfind(kPauseRow, 0) != 0) return;
    for (int row = 1; row <= kLastSessionRow; ++row) title_rows.push_back(ScreenRow(row));
    pause_attribute = AttributeAt(34, kPauseRowNumber);
  };
  host.Type("Sysop\r");
  host.Type(" ", 100);  // the wait for it shows the title
  host.Type("n");
  folder.Write("wall.cfg", Config({}));
  ASSERT_EQ(Run({"wall.cfg", "/L"}), 0);
  host.on_present = nullptr;
  ASSERT_EQ(title_rows.size(), static_cast<std::size_t>(kLastSessionRow)) << "the pause never stood on row 20";
  const std::string blank_row(80, ' ');
  std::string banner;
  for (int row = 1; row <= 17; ++row) {
    EXPECT_NE(title_rows[static_cast<std::size_t>(row - 1)], blank_row) << "banner row " << row;
    banner += title_rows[static_cast<std::size_t>(row - 1)];
  }
  EXPECT_NE(banner.find("v3.4"), std::string::npos);
  EXPECT_NE(banner.find("InterBBS"), std::string::npos);
  EXPECT_EQ(banner.find("Local Logon"), std::string::npos) << "the screen was not cleared first";
  EXPECT_EQ(title_rows[17], blank_row);
  EXPECT_EQ(title_rows[18], blank_row);
  EXPECT_EQ(pause_attribute, 12);
}

// ---------------------------------------------------------------- the InterBBS word

struct ScanCase {
  const char* name;
  std::string config_name;
  std::vector<std::string> arguments;
  bool inter_bbs;
};

std::ostream& operator<<(std::ostream& out, const ScanCase& c) { return out << c.name; }

class CommandLineScan : public WallSession, public ::testing::WithParamInterface<ScanCase> {};

// The mode shows in how the wall is read: four lines a post with the word, three without.
TEST_P(CommandLineScan, SelectsInterBbsModeOnlyForTheWholeWord) {
  const ScanCase& c = GetParam();
  const std::string origin = "*Origin: Far BBS 1:2/3";
  folder.Write(c.config_name, Config({}));
  folder.Write("NODE.DAT", DosLines({"1:2/3"}));  // an InterBBS run needs its node list
  folder.Write(kPostFile, DosLines({"Ann", "hi", "there", origin}));
  host.Type("Sysop\r n");
  ASSERT_EQ(Run(c.arguments), 0);
  EXPECT_EQ(error_line, "");
  EXPECT_FALSE(host.KeysLeft());
  if (c.inter_bbs) {
    ExpectScreenEndsWith({Header("Ann"), "hi", "there", origin, Rule(79), "", kQuestionNo});
  } else {
    ExpectScreenEndsWith({Header("Ann"), "hi", "there", Rule(79), Header(origin), "", "", Rule(79), "", kQuestionNo});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wall, CommandLineScan,
    ::testing::Values(ScanCase{"NoWord", "wall.cfg", {"wall.cfg", "/L"}, false},
                      ScanCase{"UpperCaseAfterTheLocalLogon", "wall.cfg", {"wall.cfg", "/L", "IBBS"}, true},
                      ScanCase{"LowerCase", "wall.cfg", {"wall.cfg", "/L", "ibbs"}, true},
                      ScanCase{"MixedCase", "wall.cfg", {"wall.cfg", "/L", "Ibbs"}, true},
                      ScanCase{"AnyLaterWord", "wall.cfg", {"wall.cfg", "/L", "x", "ibbs", "y"}, true},
                      ScanCase{"ConfigurationPathIsTheWord", "ibbs", {"ibbs", "/L"}, true},
                      ScanCase{"MoreLettersDoNotMatch", "wall.cfg", {"wall.cfg", "/L", "IBBS2"}, false},
                      ScanCase{"ASlashDoesNotMatch", "wall.cfg", {"wall.cfg", "/L", "/IBBS"}, false},
                      ScanCase{"AShorterWordDoesNotMatch", "wall.cfg", {"wall.cfg", "/L", "IBB"}, false}),
    [](const ::testing::TestParamInfo<ScanCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- the security gate

struct GateCase {
  const char* name;
  std::string min_level;
  bool asked;
};

std::ostream& operator<<(std::ostream& out, const GateCase& c) { return out << c.name; }

class SessionSecurityGate : public WallSession, public ::testing::WithParamInterface<GateCase> {};

// A local logon has level 0: a minimum of 0 lets it post, 1 shows it the wall and a pause.
TEST_P(SessionSecurityGate, DecidesWhetherTheCallerIsAsked) {
  folder.Write(kPostFile, Records(1, 1));
  WallSettings config;
  config.min_level = GetParam().min_level;
  // The second key answers the question, or is taken by the gate's pause.
  ASSERT_EQ(RunWith(config, " y" + std::string(GetParam().asked ? "a\rb\r\r" : "")), 0);
  if (GetParam().asked) {
    EXPECT_EQ(folder.Read(kPostFile), Records(1, 1) + DosLines({"Sysop", "a", "b"}));
  } else {
    EXPECT_FALSE(ScreenHas("Enter a message?"));
    ExpectScreenEndsWith(Join(Frames(1, 1), {kPauseRow}));
    EXPECT_EQ(folder.Read(kPostFile), Records(1, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Wall, SessionSecurityGate,
                         ::testing::Values(GateCase{"LevelEqualToTheMinimumMayPost", "0", true},
                                           GateCase{"LevelOneBelowTheMinimumMayNot", "1", false}),
                         [](const ::testing::TestParamInfo<GateCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- the dialog

struct DialogCase {
  const char* name;
  std::string handles;
  std::string keys;         // after the title's pause key
  std::string saved;        // the record added to the file, empty when nothing is saved
  std::vector<std::string> screen_end;
};

std::ostream& operator<<(std::ostream& out, const DialogCase& c) { return out << c.name; }

const std::string kLinesPrompt = " You have 2 lines, press ENTER after each line.";
const std::string kSaveYes = " Do you wish to save this Wallnote? (Y/n) YES";
const std::string kSaveNo = " Do you wish to save this Wallnote? (Y/n) NO";

class Dialog : public WallSession, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(Dialog, SavesWhatWasTypedOrNothing) {
  const DialogCase& c = GetParam();
  folder.Write(kPostFile, Records(1, 2));
  WallSettings config;
  config.handles = c.handles;
  ASSERT_EQ(RunWith(config, " " + c.keys), 0);
  EXPECT_EQ(folder.Read(kPostFile), Records(1, 2) + c.saved);
  // The dialog clears the screen: its rows are all that is left.
  EXPECT_EQ(Rows(), c.screen_end);
}

INSTANTIATE_TEST_SUITE_P(
    Wall, Dialog,
    ::testing::Values(
        DialogCase{"HandlesOffPostsUnderTheCallersName", "N", "yHello\rWorld\rY", DosLines({"Sysop", "Hello", "World"}),
                   {kLinesPrompt, Header("Sysop"), "Hello", "World", Rule(79), kSaveYes}},
        DialogCase{"HandleTyped", "Y", "yyNeo\rHello\rWorld\r\r", DosLines({"Neo", "Hello", "World"}),
                   {kLinesPrompt, Header("Neo"), "Hello", "World", Rule(79), kSaveYes}},
        DialogCase{"HandleDeclinedUsesTheName", "Y", "yxHello\rWorld\rq", DosLines({"Sysop", "Hello", "World"}),
                   {kLinesPrompt, Header("Sysop"), "Hello", "World", Rule(79), kSaveYes}},
        DialogCase{"EmptyHandleAndEmptyLines", "Y", "yY\r\r\r\r", DosLines({"", "", ""}),
                   {kLinesPrompt, Rule(6) + " From:  " + Rule(65), "", "", Rule(79), kSaveYes}},
        DialogCase{"SaveDeclined", "N", "YHello\rWorld\rn", "",
                   {kLinesPrompt, Header("Sysop"), "Hello", "World", Rule(79), kSaveNo}},
        DialogCase{"SaveDeclinedWithCapitalN", "Y", "ynHello\rWorld\rN", "",
                   {kLinesPrompt, Header("Sysop"), "Hello", "World", Rule(79), kSaveNo}},
        // Terminal keys and control bytes never reach the post: the cursor-up sequence, a bell
        // and a Ctrl-Z are not taken, block characters are, and DEL erases as Backspace does.
        DialogCase{"OnlyPrintableTextIsTaken", "Y", "yyN\x1b[Ae\x07o\rup\x1b[Bside\x1a\r\xDB\xB0\xB1\x7f!\r\r",
                   DosLines({"Neo", "upside", "\xDB\xB0!"}),
                   {kLinesPrompt, Header("Neo"), "upside", "\xDB\xB0!", Rule(79), kSaveYes}},
        DialogCase{"LinesTakeAtMost79Characters", "N", "y" + std::string(85, 'a') + "\r" + std::string(79, 'b') + "\r\r",
                   DosLines({"Sysop", std::string(79, 'a'), std::string(79, 'b')}),
                   {kLinesPrompt, Header("Sysop"), std::string(79, 'a'), std::string(79, 'b'), Rule(79), kSaveYes}},
        DialogCase{"HandleTakesAtMost30Characters", "Y", "yy" + std::string(40, 'h') + "\rx\ry\r\r",
                   DosLines({std::string(30, 'h'), "x", "y"}),
                   {kLinesPrompt, Header(std::string(30, 'h')), "x", "y", Rule(79), kSaveYes}}),
    [](const ::testing::TestParamInfo<DialogCase>& param) { return std::string(param.param.name); });

TEST_F(WallSession, AnswersOtherThanYesAtTheQuestionSaveNothing) {
  for (const std::string key : {"\r", "n", "x"}) {
    folder.Write(kPostFile, Records(1, 1));
    ASSERT_EQ(RunWith({}, " " + key), 0) << "key " << static_cast<int>(key[0]);
    ExpectScreenEndsWith({"", kQuestionNo});
    EXPECT_EQ(folder.Read(kPostFile), Records(1, 1));
  }
}

TEST_F(WallSession, TheHandleQuestionIsAskedWhenHandlesAreAllowed) {
  folder.Write(kPostFile, Records(1, 1));
  WallSettings config;
  config.handles = "Y";
  // Run only up to the handle question: the key after it is a sysop's quit key.
  host.Type("Sysop\r ");
  host.Type("y");
  host.TypeExtended(0x43);  // F9 ends the door
  folder.Write("wall.cfg", Config(config));
  ASSERT_EQ(Run({"wall.cfg", "/L"}), 0);
  ExpectScreenEndsWith({"", " Enter a message? y/N YES", "", "Post using a handle? (y/N)?"});
  EXPECT_EQ(folder.Read(kPostFile), Records(1, 1));
}

// ---------------------------------------------------------------- the sysop's screens

struct LowLevelCase {
  const char* name;
  std::optional<std::string> text;  // WALLNOTE_LOW_LEVEL_TEXT, none when unset
  std::vector<std::string> screen_end;
};
std::ostream& operator<<(std::ostream& out, const LowLevelCase& c) { return out << c.name; }

class LowLevelLine : public WallSession, public ::testing::WithParamInterface<LowLevelCase> {};

// A caller below the posting level sees the wall, the sysop's line if there is one, the pause.
TEST_P(LowLevelLine, StandsBeforeTheGatesPause) {
  folder.Write(kPostFile, Records(1, 1));
  if (GetParam().text) settings.environment["WALLNOTE_LOW_LEVEL_TEXT"] = *GetParam().text;
  WallSettings config;
  config.min_level = "1";
  ASSERT_EQ(RunWith(config, "  "), 0);
  ExpectScreenEndsWith(Join(Frames(1, 1), GetParam().screen_end));
  EXPECT_FALSE(ScreenHas("Enter a message?"));
  EXPECT_EQ(folder.Read(kPostFile), Records(1, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Wall, LowLevelLine,
    ::testing::Values(LowLevelCase{"UnsetEndsWithoutAWord", std::nullopt, {kPauseRow}},
                      LowLevelCase{"EmptyEndsWithoutAWord", "", {kPauseRow}},
                      LowLevelCase{"GivenLine", "Posting needs level 20: ask the sysop.",
                                   {"Posting needs level 20: ask the sysop.", kPauseRow}},
                      LowLevelCase{"ControlBytesAndSequencesDropped", "a\x1b[2Jb\x07\tc\r\nd\x1b]0;t\x07!",
                                   {"abcd!", kPauseRow}},
                      LowLevelCase{"Cp437Kept", "\xDB\xB2 \x81" "ber 20", {"\xDB\xB2 \x81" "ber 20", kPauseRow}}),
    [](const ::testing::TestParamInfo<LowLevelCase>& param) { return std::string(param.param.name); });

TEST_F(WallSession, TheLowLevelLineIsInTheMessageColour) {
  settings.environment["WALLNOTE_LOW_LEVEL_TEXT"] = "Read only";
  WallSettings config;
  config.min_level = "1";
  ASSERT_EQ(RunWith(config, "  "), 0);
  const std::vector<std::string> rows = Rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2], "Read only");
  EXPECT_EQ(AttributeAt(1, static_cast<int>(rows.size()) - 1), 15);
}

struct AfterSaveCase {
  const char* name;
  std::optional<std::string> setting;  // WALLNOTE_SHOW_AFTER_SAVE, none when unset
  std::string keys;                    // after the title's pause
  std::vector<std::string> screen;  // the whole screen, or with a dialog never shown its last rows
};
std::ostream& operator<<(std::ostream& out, const AfterSaveCase& c) { return out << c.name; }

class AfterSave : public WallSession, public ::testing::WithParamInterface<AfterSaveCase> {};

// With the setting the caller sees the wall again from the new post, and a pause; without it
// the door ends right after the save.
TEST_P(AfterSave, ShowsTheWallFromTheNewPostOrEnds) {
  folder.Write(kPostFile, Records(1, 5));
  if (GetParam().setting) settings.environment["WALLNOTE_SHOW_AFTER_SAVE"] = *GetParam().setting;
  ASSERT_EQ(RunWith({}, "  " + GetParam().keys), 0);
  if (GetParam().keys.front() == 'y') {
    EXPECT_EQ(Rows(), GetParam().screen);
  } else {
    ExpectScreenEndsWith(GetParam().screen);
  }
}

const std::vector<std::string> kSavedDialog = {kLinesPrompt, Header("Sysop"), "Hi", "there", Rule(79), kSaveYes};
const std::vector<std::string> kNewPostAgain = {Header("Sysop"), "Hi", "there", Rule(79), kPauseRow};

INSTANTIATE_TEST_SUITE_P(
    Wall, AfterSave,
    ::testing::Values(AfterSaveCase{"Yes", "yes", "yHi\rthere\r\r ", kNewPostAgain},
                      AfterSaveCase{"YesInCapitals", "YES", "yHi\rthere\r\r ", kNewPostAgain},
                      AfterSaveCase{"NoEndsAfterTheSave", "no", "yHi\rthere\r\r", kSavedDialog},
                      AfterSaveCase{"UnsetEndsAfterTheSave", std::nullopt, "yHi\rthere\r\r", kSavedDialog},
                      AfterSaveCase{"ADeclinedSaveShowsNothing", "yes", "yHi\rthere\rn",
                                    {kLinesPrompt, Header("Sysop"), "Hi", "there", Rule(79), kSaveNo}},
                      AfterSaveCase{"NoPostNoWall", "yes", "n", {"", kQuestionNo}}),
    [](const ::testing::TestParamInfo<AfterSaveCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- the post limit

TEST_F(WallSession, AFullWallDropsItsOldestPost) {
  folder.Write(kPostFile, Records(1, 3));
  WallSettings config;
  config.max_posts = "3";
  ASSERT_EQ(RunWith(config, " yAuthor 4\rfirst 4\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), Records(2, 2) + DosLines({"Sysop", "Author 4", "first 4"}));
  EXPECT_FALSE(folder.Exists("wnote.$$$"));
}

TEST_F(WallSession, MaxPostsZeroWritesThePostAndRemovesItAgain) {
  WallSettings config;
  config.max_posts = "0";
  ASSERT_EQ(RunWith(config, " yHello\rWorld\r\r"), 0);
  ASSERT_TRUE(folder.Exists(kPostFile));
  EXPECT_EQ(folder.Read(kPostFile), "");
}

TEST_F(WallSession, TheFirstPostCreatesTheFile) {
  ASSERT_EQ(RunWith({}, " yHello\rWorld\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Sysop", "Hello", "World"}));
}

// A wall that imports made longer than 100 posts: the newest 100 are shown, a post entered
// while 100 are loaded is saved, and only the file's oldest post is dropped.
TEST_F(WallSession, AWallOfMoreThanAHundredPostsKeepsAllButItsOldest) {
  folder.Write(kPostFile, Records(1, 104));
  WallSettings config;
  config.max_posts = "100";
  ASSERT_EQ(RunWith(config, " " + std::string(25, ' ') + "yHello\rWorld\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), Records(2, 103) + DosLines({"Sysop", "Hello", "World"}));
}

TEST_F(WallSession, TheWallShowsTheNewestHundredPosts) {
  folder.Write(kPostFile, Records(1, 104));
  ASSERT_EQ(RunWith({}, " " + std::string(25, ' ') + "n"), 0);
  ExpectScreenEndsWith(Join(Frames(103, 2), {kPauseRow, "", kQuestionNo}));
}

// ---------------------------------------------------------------- post files in poor shape

struct DamagedCase {
  const char* name;
  std::string file;
  std::string pause_keys;  // one for every fourth post the reading rules find
  std::vector<std::string> wall_end;  // the last rows of the wall as shown
  std::string after_save;  // the whole file after the post "Sysop" / "Hello" / "World"
};

std::ostream& operator<<(std::ostream& out, const DamagedCase& c) { return out << c.name; }

const std::string kHello = DosLines({"Sysop", "Hello", "World"});

// Bytes of every value but the line ends and Ctrl-Z, in a fixed order.
std::string Junk(std::size_t length) {
  std::string junk;
  for (std::size_t n = 0; junk.size() < length; ++n) {
    const auto byte = static_cast<char>((n * 73 + 29) % 256);
    if (byte != '\r' && byte != '\n' && byte != '\x1A') junk.push_back(byte);
  }
  return junk;
}

const std::string kJunk = Junk(3000);
const std::string kTail = "\x1A" + Junk(400);

class DamagedPostFile : public WallSession, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedPostFile, IsShownAsReadAndLosesNothingOnASave) {
  const DamagedCase& c = GetParam();
  folder.Write(kPostFile, c.file);
  // First run: look only.
  ASSERT_EQ(RunWith({}, " " + c.pause_keys + "n"), 0);
  if (!c.wall_end.empty()) ExpectScreenEndsWith(Join(c.wall_end, {"", kQuestionNo}));
  EXPECT_EQ(folder.Read(kPostFile), c.file);
  // Second run: save a post.
  ASSERT_EQ(RunWith({}, " " + c.pause_keys + "yHello\rWorld\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), c.after_save);
}

INSTANTIATE_TEST_SUITE_P(
    Wall, DamagedPostFile,
    ::testing::Values(
        // One line of junk: one post whose author is its first 79 bytes; the new post is
        // put on a record of its own.
        DamagedCase{"BinaryJunk", kJunk, "", {}, kJunk + "\r\n\r\n\r\n" + kHello},
        DamagedCase{"LinesThousandsOfCharactersLong",
                    DosLines({std::string(5000, 'A'), std::string(4000, 'b'), std::string(3000, 'c')}), "",
                    // 94 and 80 columns: each wraps, and its line end then leaves an empty row.
                    {Header(std::string(79, 'A')).substr(0, 80), Header(std::string(79, 'A')).substr(80),
                     std::string(80, 'b'), "", std::string(80, 'c'), "", Rule(79)},
                    DosLines({std::string(5000, 'A'), std::string(4000, 'b'), std::string(3000, 'c')}) + kHello},
        DamagedCase{"CutOffMidRecord", Records(1, 1) + "Ann\r\nhi", "", Join(Frames(1, 1), {Header("Ann"), "hi", "", Rule(79)}),
                    Records(1, 1) + "Ann\r\nhi\r\n\r\n" + kHello},
        DamagedCase{"CtrlZNearTheEnd", Records(1, 2) + "\x1A" + "zz", "", Frames(1, 2), Records(1, 2) + kHello},
        DamagedCase{"CtrlZEarlyWithTextAfterIt", Records(1, 2) + kTail + Records(3, 5), "", Frames(1, 2),
                    Records(1, 2) + kHello + kTail + Records(3, 5)},
        DamagedCase{"CtrlZAtTheStart", kTail + Records(1, 5), "", {kPauseRow}, kHello + kTail + Records(1, 5)}),
    [](const ::testing::TestParamInfo<DamagedCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- the example folder

std::string ExampleFile(const std::string& name) {
  const std::filesystem::path examples = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples";
  std::ifstream in(examples / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example wall has four posts: a local run shows them, pauses, and takes a post.
TEST_F(WallSession, TheExampleFolderRunsALocalSession) {
  const std::string wall_file = ExampleFile("wnote.dat");
  ASSERT_FALSE(wall_file.empty());
  folder.Write("wallnote.cfg", ExampleFile("wallnote.cfg"));
  folder.Write(kPostFile, wall_file);
  host.Type("Sysop\r  yyGuest\rHello from the example.\r\r\r");
  ASSERT_EQ(Run({"wallnote.cfg", "/L"}), 0);
  EXPECT_EQ(error_line, "");
  EXPECT_FALSE(host.KeysLeft());
  EXPECT_EQ(folder.Read(kPostFile), wall_file + DosLines({"Guest", "Hello from the example.", ""}));
}

}  // namespace
