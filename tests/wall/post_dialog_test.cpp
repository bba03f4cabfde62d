/*
 * Feeds keys to the posting dialog and checks what it leaves on the screen, in the table of posts
 * and in the post file. The fixture starts a local door with fixed colours and limits. A test then
 * changes the settings it is about, queues its keys and runs AskToPost or PostEntryDialog inside
 * Halts, which must report that the program did not stop. Screens that the dialog clears again are
 * checked through on_present while they are still shown.
 */
#include "wall/post_dialog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness/session.h"
#include "wall/pattern_list.h"
#include "wall/post_file.h"
#include "wall/wall_screen.h"

namespace {

using testing_support::DosLines;

// PC text attributes with a black background, so the value is the foreground colour alone. A light
// colour is the dark one plus 8: magenta 5, light magenta 13.
constexpr std::uint8_t kMagenta = 5;
constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kLightMagenta = 13;
constexpr std::uint8_t kWhite = 15;

// The dialog on the door layer alone, with the colours of a usual configuration.
class PostDialogTest : public testing_support::WallTest {
 protected:
  PostDialogTest() {
    Start({"wall.cfg", "/L"});
    // The name is set directly because no logon runs here. It is the author of a post entered
    // without a handle.
    door->session.UserName = "Sysop";
    door->config.BbsName = "Test BBS";
    // The session starts now (the fake clock's 10:00), so the caller's time is not up.
    door->session.StartTime = door::TimeOfDay{10, 0, 0};
    // Box, label, author and message have four different colours, so a mix-up between them shows
    // in the tests.
    wall->config.BoxColor = 9;
    wall->config.FromLabelColor = 11;
    wall->config.AuthorColor = 14;
    wall->config.MessageColor = 7;
    // As many as the table has entries, so the file is cut only when a post is added to a full
    // wall.
    wall->config.MaxPosts = 100;
  }
  // The column where `text` starts on the row, 1-based; 0 when it is not there.
  int ColumnOf(int row, const std::string& text) const {
    // Finds the first match on the row. Tests that look for a single letter depend on this: "Y" on
    // the save question's row is the default in the brackets, not the start of the echoed "YES".
    const std::size_t at = ScreenRow(row).find(text);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  }
  // Every character of `text` on the row has this attribute.
  void ExpectColour(int row, const std::string& text, std::uint8_t attribute) const {
    const int column = ColumnOf(row, text);
    // Without this stop, a missing text would have its attributes read from column 0, left of the
    // screen. It leaves the helper only; the calling test goes on.
    ASSERT_NE(column, 0) << "\"" << text << "\" not on row " << row << ": " << ScreenRow(row);
    for (int n = 0; n < static_cast<int>(text.size()); ++n) {
      EXPECT_EQ(AttributeAt(column + n, row), attribute) << "\"" << text << "\" column " << column + n;
    }
  }
};

// ---------------------------------------------------------------- the question

struct AnswerCase {
  const char* name;
  std::string key;
  bool wants;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.name; }

class Answers : public PostDialogTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, OnlyYMeansYes) {
  host.Type(GetParam().key);
  ASSERT_FALSE(Halts([&] { wall::AskToPost(*wall); }));
  EXPECT_EQ(wall->WantsToPost, GetParam().wants);
  // 21 characters reach to the end of the default letter, so the echoed answer after it is not
  // part of this comparison.
  EXPECT_EQ(ScreenRow(2).substr(0, 21), " Enter a message? y/N");
  ExpectColour(2, " Enter a message? y/", kMagenta);
  ExpectColour(2, "N ", kLightRed);
  // The echo is a whole word in the colour of its meaning: yes in light green, anything else as NO
  // in light red.
  ExpectColour(2, GetParam().wants ? "YES" : "NO", GetParam().wants ? kLightGreen : kLightRed);
}

INSTANTIATE_TEST_SUITE_P(PostDialog, Answers,
                         ::testing::Values(AnswerCase{"LowerY", "y", true}, AnswerCase{"UpperY", "Y", true},
                                           AnswerCase{"LowerN", "n", false}, AnswerCase{"Enter", "\r", false},
                                           AnswerCase{"Blank", " ", false}, AnswerCase{"Digit", "1", false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

TEST_F(PostDialogTest, ACallerBelowTheMinimumIsNotAsked) {
  wall->LevelTooLow = true;
  host.Type("y");
  ASSERT_FALSE(Halts([&] { wall::AskToPost(*wall); }));
  EXPECT_FALSE(wall->WantsToPost);
  // The key still waits, which shows that no question read it. A banned caller differs: there a
  // pause takes the key.
  EXPECT_TRUE(host.KeysLeft());
  // Three empty rows joined by line feeds: nothing was printed, not even a reason.
  EXPECT_EQ(ScreenText(1, 3), "\n\n");
}

// ---------------------------------------------------------------- the dialog's colours

TEST_F(PostDialogTest, PromptsAndEchoesAreInTheirColours) {
  wall->config.AllowHandles = true;
  host.Type("y");  // at the handle question
  // Check the handle prompt while it waits for the handle: the screen is cleared after it.
  bool handle_prompt_checked = false;
  // Called whenever the screen is shown, so it passes over the screens before the prompt on row 4
  // and checks once. The flag is tested afterwards, since a callback that found nothing would
  // otherwise go unnoticed.
  host.on_present = [&](const host::FakeHost&) {
    if (handle_prompt_checked || ColumnOf(4, "Enter your handle: ") == 0) return;
    handle_prompt_checked = true;
    ExpectColour(2, "Post using a handle? (y/", kMagenta);
    ExpectColour(2, "N", kLightRed);
    ExpectColour(2, ")? ", kMagenta);
    ExpectColour(2, "YES", kLightGreen);
    ExpectColour(4, "Enter your handle: ", kLightMagenta);
  };
  host.Type("N", 100);  // the wait for it shows the screen
  // Completes the handle "Neo", enters both lines, and the last Enter takes the save question's
  // default, yes.
  host.Type("eo\rHello\rWorld\r\r");
  ASSERT_FALSE(Halts([&] { wall::PostEntryDialog(*wall); }));
  // The callback refers to local variables of this test, while the host belongs to the fixture and
  // outlives them.
  host.on_present = nullptr;
  EXPECT_TRUE(handle_prompt_checked);

  ExpectColour(1, " You have 2 lines, press ENTER after each line.", kMagenta);
  ExpectColour(2, "From: ", 11);
  ExpectColour(2, "Neo ", 14);
  ExpectColour(3, "Hello", 7);
  ExpectColour(4, "World", 7);
  // Row 5, below the two lines of text, belongs to the box: its first cell has BoxColor.
  EXPECT_EQ(AttributeAt(1, 5), 9);
  ExpectColour(6, " Do you wish to save this Wallnote? (", kLightMagenta);
  ExpectColour(6, "Y", kLightRed);
  ExpectColour(6, "/n) ", kLightMagenta);
  ExpectColour(6, "YES", kLightGreen);
  EXPECT_EQ(folder.Read(wall::kPostFileName), DosLines({"Neo", "Hello", "World"}));
}

TEST_F(PostDialogTest, TheHandleIsEchoedInWhite) {
  wall->config.AllowHandles = true;
  bool checked = false;
  host.on_present = [&](const host::FakeHost&) {
    // Waits for the whole handle to be on the row. An earlier screen with a part of it would not
    // have the text to check.
    if (!checked && ColumnOf(4, "Enter your handle: Neo") != 0) {
      checked = true;
      ExpectColour(4, "Neo", kWhite);
    }
  };
  host.Type("yNeo");
  host.Type("\r", 100);  // the wait for it shows the screen
  // The final n declines to save, so no post file may appear.
  host.Type("Hello\rWorld\rn");
  ASSERT_FALSE(Halts([&] { wall::PostEntryDialog(*wall); }));
  host.on_present = nullptr;
  EXPECT_TRUE(checked);
  EXPECT_FALSE(folder.Exists(wall::kPostFileName));
}

// ---------------------------------------------------------------- what is saved

TEST_F(PostDialogTest, TheCallersNameIsCutTo79AndItsControlBytesAreNotWritten) {
  // The name has 4 + 90 = 94 bytes. The cut to 79 keeps the escape byte, "[5m" and 75 letters.
  // Writing then leaves out the escape byte, so the file has 78 characters while the table keeps
  // 79.
  std::string name = "\x1b[5m";
  name += std::string(90, 'n');
  door->session.UserName.Assign(name);
  host.Type("a\rb\r\r");
  ASSERT_FALSE(Halts([&] { wall::PostEntryDialog(*wall); }));
  EXPECT_EQ(wall->PostTable[0].Author.size(), wall::kAuthorCapacity);
  EXPECT_EQ(folder.Read(wall::kPostFileName), DosLines({"[5m" + std::string(75, 'n'), "a", "b"}));
}

TEST_F(PostDialogTest, InterBbsPostsCarryAnOriginLine) {
  wall->InterBbsMode = true;
  host.Type("a\rb\r\r");
  ASSERT_FALSE(Halts([&] { wall::PostEntryDialog(*wall); }));
  EXPECT_EQ(wall->PostTable[0].Origin.str(), "*Origin: Test BBS ");
  // The origin is a fourth line of the record, and its trailing blank is written too.
  EXPECT_EQ(folder.Read(wall::kPostFileName), DosLines({"Sysop", "a", "b", "*Origin: Test BBS "}));
}

TEST_F(PostDialogTest, TheOriginLineIsCutTo80) {
  wall->InterBbsMode = true;
  door->config.BbsName.Assign(std::string(100, 'B'));
  host.Type("a\rb\r\r");
  ASSERT_FALSE(Halts([&] { wall::PostEntryDialog(*wall); }));
  // "*Origin: " takes 9 of the 80 characters, so 71 letters of the name remain and the trailing
  // blank is cut off.
  const std::string origin = ("*Origin: " + std::string(100, 'B')).substr(0, wall::kLineCapacity);
  EXPECT_EQ(folder.Read(wall::kPostFileName), DosLines({"Sysop", "a", "b", origin}));
}

// With the table full, the new post still has an entry: the loaded posts move up by one.
TEST_F(PostDialogTest, APostEnteredWithAFullTableIsSaved) {
  const auto record = [](int n) { return DosLines({"Author " + std::to_string(n), "x", "y"}); };
  std::string file, kept;
  for (int n = 1; n <= wall::kPostTableSize; ++n) {
    // The table is filled by hand to match the file, without loading it, so PostCount has to be
    // set as well. `kept` gathers posts 2 to 100, those that should survive.
    wall->PostTable[static_cast<std::size_t>(n - 1)].Author.Assign("Author " + std::to_string(n));
    file += record(n);
    if (n > 1) kept += record(n);
  }
  wall->PostCount = wall::kPostTableSize;
  folder.Write(wall::kPostFileName, file);
  host.Type("a\rb\r\r");
  ASSERT_FALSE(Halts([&] { wall::PostEntryDialog(*wall); }));
  // The count stays at 100: post 1 leaves the table, "Author 2" moves to entry 0, and the new post
  // takes entry 99.
  EXPECT_EQ(wall->PostCount, wall::kPostTableSize);
  EXPECT_EQ(wall->PostTable[0].Author.str(), "Author 2");
  EXPECT_EQ(wall->PostTable[99].Author.str(), "Sysop");
  EXPECT_EQ(folder.Read(wall::kPostFileName), kept + DosLines({"Sysop", "a", "b"}));  // MaxPosts is 100
}

TEST_F(PostDialogTest, TheEntryFollowsTheLoadedPosts) {
  folder.Write(wall::kPostFileName, DosLines({"Ann", "hi", "there"}));
  // Loads Ann's post into entry 0, so the new one has to go to entry 1 and leave hers alone.
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  host.Type("a\rb\r\r");
  ASSERT_FALSE(Halts([&] { wall::PostEntryDialog(*wall); }));
  EXPECT_EQ(wall->PostCount, 2);
  EXPECT_EQ(wall->PostTable[1].Line1.str(), "a");
  EXPECT_EQ(wall->PostTable[0].Author.str(), "Ann");
}

// A refusal by the word list: the reason in light red, the question in the save question's
// colours; after N the post is not in the table's file, and the entry stays the new one.
TEST_F(PostDialogTest, ARefusalAndItsQuestionAreInTheirColours) {
  wall->rules.words.entries.push_back(wall::ParseListLine("heck", wall::ListKind::kWords).entry);
  // Two lines, Enter to save, and then n to the offer to edit, which comes up because "heck" is
  // refused at the save.
  host.Type("heck\rb\r\rn");
  ASSERT_FALSE(Halts([&] { wall::PostEntryDialog(*wall); }));
  ExpectColour(7, " Not saved: \"heck\" is not allowed on this wall.", kLightRed);
  ExpectColour(8, " Edit it once more? (", kLightMagenta);
  ExpectColour(8, "Y", kLightRed);
  ExpectColour(8, "/n) ", kLightMagenta);
  ExpectColour(8, "NO", kLightRed);
  EXPECT_FALSE(folder.Exists(wall::kPostFileName));
}

TEST_F(PostDialogTest, ABannedCallerIsToldAndNotAsked) {
  wall->rules.caller_banned = true;
  host.Type("y");
  ASSERT_FALSE(Halts([&] { wall::AskToPost(*wall); }));
  EXPECT_FALSE(wall->WantsToPost);
  ExpectColour(2, " You cannot post on this wall.", kLightRed);
  // The message is followed by a pause for a key. It takes the y, which therefore does not count
  // as an answer.
  EXPECT_FALSE(host.KeysLeft()) << "the key pause took the key";
}

}  // namespace
