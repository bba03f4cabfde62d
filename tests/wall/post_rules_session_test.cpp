// Whole sessions under the sysop's rules: the word list masking a word or refusing a post
// (edited once more, or left), a banned caller and a banned handle, a list that cannot be
// used, and InterBBS imports from a banned system or refused by the word list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

// A post is three lines here (author and two lines of text) and four in InterBBS mode, where the
// origin line follows.
const std::string kPostFile = "wnote.dat";
const std::string kCannotPost = " You cannot post on this wall.";
const std::string kEditQuestion = " Edit it once more? (Y/n)";
const std::string kPauseRow = "                                 - Any Key -";

// The last line is the handle setting. With "Y" the door asks one more question before the dialog,
// so those sessions type a second y.
std::string Config(const std::string& handles = "N") {
  return DosLines({"GAP", "DROP", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11", "14", "15", "20",
                   handles});
}

class PostRulesSession : public testing_support::SessionTest {
 protected:
  // The settings and files must be in place before Run starts the door. The first line of
  // NODE.DAT, 9:870/1, is the address that shows in the origin of posts written here.
  PostRulesSession() {
    for (const char* sub : {"IN", "OUT", "NET", "DROP"}) fs::create_directory(folder.path() / sub);
    folder.Write("wall.cfg", Config());
    folder.Write("NODE.DAT", DosLines({"9:870/1", "9:870/12", "9:871/3"}));
    settings.environment["WALLNOTE_LOG"] = (folder.path() / "wallnote.log").string();
  }
  // Call it before the session starts. The sigil of a pattern picks its effect: none refuses the
  // post, "-" masks the word, "!" makes an exception, and ";" starts a comment line.
  void Words(const std::vector<std::string>& lines) {
    folder.Write("words.can", DosLines(lines));
    settings.environment["WALLNOTE_WORD_FILTER"] = "words.can";
  }
  // A local logon as Sysop, the keys after the name; the word IBBS when `inter_bbs`.
  int Session(const std::string& keys, bool inter_bbs = false) {
    // All keys are queued before the door runs, so `keys` has to script the whole session in
    // order. Its leading space answers the title's pause.
    host.Type("Sysop\r");
    host.Type(keys);
    std::vector<std::string> words = {"wall.cfg", "/L"};
    if (inter_bbs) words.push_back("IBBS");
    const int code = Run(words);
    // Catches a session that ended earlier than its script, which the exit code alone would not
    // show.
    EXPECT_FALSE(host.KeysLeft()) << "keys were left over";
    return code;
  }
  // The file time is set back by `age_s` because imports are taken oldest first. The tests give
  // the oldest packet the highest name, so an import in name order would put the posts in another
  // order.
  void Inbound(const std::string& name, int age_s, const std::vector<std::string>& lines) {
    folder.Write("IN/" + name, DosLines(lines));
    fs::last_write_time(folder.path() / "IN" / name, fs::file_time_type::clock::now() - std::chrono::seconds(age_s));
  }
  // The screen's rows run together, for a message that wraps at the 80th column.
  bool ScreenHasWrapped(const std::string& text) const {
    // Rows are joined with nothing between them, so a message cut at the last column reads on at
    // the next row's first. Rows 24 and 25 are left out.
    std::string flat;
    for (int row = 1; row <= 23; ++row) flat += ScreenRow(row);
    return flat.find(text) != std::string::npos;
  }
  std::string Log() const { return folder.Read("wallnote.log"); }
  // The texts looked for start with a space and mostly end in a newline: whatever stands before
  // them on the line stays open, while the end of the line is fixed.
  bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
};

// ---------------------------------------------------------------- the word list, here

TEST_F(PostRulesSession, AMaskedWordIsSavedAsStars) {
  Words({"; mild words", "-darn*"});
  // The space passes the title, y accepts the question, each line ends with Enter, and the last
  // Enter takes the default YES to save. Case is ignored and the stars match the word's length:
  // "darn" gives four, "DARNED" six, and the "!" after it stays.
  ASSERT_EQ(Session(" yOh darn it, DARNED!\rfine\r\r"), 0);
  EXPECT_EQ(error_line, "");
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Sysop", "Oh **** it, ******!", "fine"}));
  EXPECT_TRUE(LogHas(" post saved author=\"Sysop\"\n")) << Log();
}

TEST_F(PostRulesSession, ARefusedPostIsEditedOnceMoreAndSaved) {
  Words({"heck", "-darn"});
  // The third Enter after "darn" takes the default Y of the edit question. Both lines are then
  // typed anew, since the dialog keeps nothing of the refused post.
  ASSERT_EQ(Session(" yWhat the Heck\rdarn\r\r\rNice\rday, darn\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Sysop", "Nice", "day, ****"}));
  // The refusal in one line and the question, then the dialog again from its start.
  EXPECT_TRUE(LogHas(" post refused by the word filter author=\"Sysop\"\n")) << Log();
  EXPECT_EQ(Log().find("Heck"), std::string::npos) << "the log holds no post's text";
  // The row with the author is read from the screen itself, so only its place is checked. The
  // others show that the caller still sees "darn" as typed; the mask appears only in the saved
  // file.
  ExpectScreenEndsWith({" You have 2 lines, press ENTER after each line.", ScreenRow(2).substr(0, 79), "Nice",
                        "day, darn", std::string(79, '\xCD'), " Do you wish to save this Wallnote? (Y/n) YES"});
}

TEST_F(PostRulesSession, TheRefusalSaysWhyInOneLine) {
  Words({"heck"});
  // F9 at the question whether to edit once more: the screen as the caller saw it there.
  host.Type("Sysop\r yWhat the Heck\rfine\r\r");
  // Queued apart because Session types plain characters only. The key ends the door with code 0 at
  // the question, which is why the last row carries neither YES nor NO.
  host.TypeExtended(0x43);
  ASSERT_EQ(Run({"wall.cfg", "/L"}), 0);
  ExpectScreenEndsWith({" Do you wish to save this Wallnote? (Y/n) YES",
                        " Not saved: \"Heck\" is not allowed on this wall.", kEditQuestion});
  EXPECT_FALSE(folder.Exists(kPostFile));
}

TEST_F(PostRulesSession, ARefusedPostLeftIsNotSaved) {
  Words({"heck"});
  ASSERT_EQ(Session(" yheck\rfine\r\rn"), 0);
  EXPECT_FALSE(folder.Exists(kPostFile));
  ExpectScreenEndsWith({" Not saved: \"heck\" is not allowed on this wall.", kEditQuestion + " NO"});
}

TEST_F(PostRulesSession, APostRefusedTwiceEndsTheDoor) {
  Words({"heck*"});
  // The Enter after the first refusal asks for another try. "hecking" then falls under "heck*",
  // and no second edit question follows, so no key is scripted for one.
  ASSERT_EQ(Session(" yheck\rfine\r\r\rhecking\rfine\r\r"), 0);
  EXPECT_FALSE(folder.Exists(kPostFile));
  ExpectScreenEndsWith({" Do you wish to save this Wallnote? (Y/n) YES",
                        " Not saved: \"hecking\" is not allowed on this wall."});
}

TEST_F(PostRulesSession, AnExceptionIsSavedAsTyped) {
  // Both typed lines match "*ass*": "classes" is let through by "!class*", and "pass" by the exact
  // "!pass".
  Words({"*ass*", "!class*", "!pass"});
  ASSERT_EQ(Session(" yclasses\rpass\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Sysop", "classes", "pass"}));
}

TEST_F(PostRulesSession, AHandleGoesThroughTheWordList) {
  folder.Write("wall.cfg", Config("Y"));
  Words({"-darn*"});
  // The second y accepts the handle question. All six letters of "Darnit" match, so the author
  // itself is saved as six stars.
  ASSERT_EQ(Session(" yyDarnit\rhello\rworld\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"******", "hello", "world"}));
}

TEST_F(PostRulesSession, TheNameFromTheDropFileIsNotFiltered) {
  Words({"-sysop"});
  // The same word is masked in the text and kept as the author, which shows that the name is
  // exempt and not the pattern missed.
  ASSERT_EQ(Session(" yhello sysop\rworld\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Sysop", "hello *****", "world"}));
}

// ---------------------------------------------------------------- banned callers

TEST_F(PostRulesSession, ABannedCallerSeesTheWallAndALineSayingTheyCannotPost) {
  folder.Write(kPostFile, DosLines({"Ann", "first", "post"}));
  folder.Write("callers.can", DosLines({"; trouble", "SYSOP"}));
  settings.environment["WALLNOTE_BANNED_CALLERS"] = "callers.can";
  // One space for the title's pause and one for the pause under the refusal. No question is asked,
  // so there is no y or n to type.
  ASSERT_EQ(Session("  "), 0);
  EXPECT_TRUE(ScreenHas("first\npost\n")) << ScreenText();
  ExpectScreenEndsWith({std::string(79, '\xCD'), "", kCannotPost, kPauseRow});
  EXPECT_FALSE(ScreenHas("Enter a message?"));
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Ann", "first", "post"}));
  EXPECT_TRUE(LogHas(" banned caller may not post caller=\"Sysop\"\n")) << Log();
}

TEST_F(PostRulesSession, AnExceptionLetsACallerPost) {
  // "*" bans everybody, and the exception wins over it.
  folder.Write("callers.can", DosLines({"*", "!Sysop"}));
  settings.environment["WALLNOTE_BANNED_CALLERS"] = "callers.can";
  ASSERT_EQ(Session(" yhello\rworld\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Sysop", "hello", "world"}));
}

TEST_F(PostRulesSession, ABannedHandleIsNotSaved) {
  folder.Write("wall.cfg", Config("Y"));
  folder.Write("callers.can", DosLines({"darth*"}));
  settings.environment["WALLNOTE_BANNED_CALLERS"] = "callers.can";
  // The handle is checked only after the save question, and "darth*" reaches across the space in
  // the name. Unlike a refused word, a banned handle gets no offer to edit.
  ASSERT_EQ(Session(" yyDarth Vader\rhello\rworld\r\r"), 0);
  EXPECT_FALSE(folder.Exists(kPostFile));
  ExpectScreenEndsWith({" Do you wish to save this Wallnote? (Y/n) YES", kCannotPost});
  EXPECT_TRUE(LogHas(" banned handle may not post author=\"Darth Vader\"\n")) << Log();
}

// ---------------------------------------------------------------- lists that cannot be used

TEST_F(PostRulesSession, AListThatCannotBeUsedEndsTheDoorWithItsReason) {
  Words({"darn", "!"});
  host.Type("Sysop\r");
  EXPECT_EQ(Run({"wall.cfg", "/L"}), 1);
  EXPECT_TRUE(ScreenHasWrapped("The SysOp's word list (WALLNOTE_WORD_FILTER) cannot be used: line 2 holds an empty pattern!"))
      << ScreenText();
  EXPECT_FALSE(folder.Exists(kPostFile));
}

TEST_F(PostRulesSession, AMissingListEndsTheDoor) {
  settings.environment["WALLNOTE_BANNED_SYSTEMS"] = "missing.can";
  host.Type("Sysop\r");
  EXPECT_EQ(Run({"wall.cfg", "/L"}), 1);
  EXPECT_TRUE(ScreenHasWrapped("The SysOp's list of banned systems (WALLNOTE_BANNED_SYSTEMS) cannot be used: it cannot be "
                        "read (DOS error 2)!"))
      << ScreenText();
}

// A FIFO that no program writes: opened for reading it would hold the door for ever.
TEST_F(PostRulesSession, AFifoForAListIsNeverOpened) {
  // Mode 0600 lets the owner read it, so the refusal comes from the kind of file and not from its
  // permissions.
  ASSERT_EQ(mkfifo((folder.path() / "words.can").c_str(), 0600), 0);
  settings.environment["WALLNOTE_WORD_FILTER"] = "words.can";
  host.Type("Sysop\r");
  EXPECT_EQ(Run({"wall.cfg", "/L"}), 1);
  EXPECT_TRUE(ScreenHasWrapped("The SysOp's word list (WALLNOTE_WORD_FILTER) cannot be used: it is no ordinary file "
                               "(a link, a FIFO, a device or a folder)!"))
      << ScreenText();
}

TEST_F(PostRulesSession, AnEmptySettingLeavesTheRuleOff) {
  settings.environment["WALLNOTE_WORD_FILTER"] = "";
  ASSERT_EQ(Session(" yheck\rworld\r\r"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Sysop", "heck", "world"}));
}

// ---------------------------------------------------------------- imports

TEST_F(PostRulesSession, ABannedSystemsPacketsAreLoggedAndDeleted) {
  // The exception is matched whole: 9:870/12 begins with 9:870/1 but stays banned. A packet
  // without an origin line matches no pattern and is imported.
  folder.Write("systems.can", DosLines({"9:870/*", "!9:870/1"}));
  settings.environment["WALLNOTE_BANNED_SYSTEMS"] = "systems.can";
  Inbound("090000.WLN", 30, {"Bob", "from", "far", "*Origin: Far BBS 9:870/12"});
  Inbound("080000.WLN", 20, {"Cy", "from", "near", "*Origin: Near 9:871/3"});
  Inbound("070000.WLN", 10, {"Di", "from", "nowhere", "no origin"});
  ASSERT_EQ(Session(" n", true), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Cy", "from", "near", "*Origin: Near 9:871/3", "Di", "from", "nowhere",
                                              "no origin"}));
  // Imported packets are deleted as well as the banned one.
  EXPECT_TRUE(fs::is_empty(folder.path() / "IN"));
  const std::string packet = (folder.path() / "IN" / "090000.WLN").string();
  EXPECT_TRUE(LogHas(" packet from a banned system deleted file=\"" + packet +
                     "\" origin=\"*Origin: Far BBS 9:870/12\"\n"))
      << Log();
  EXPECT_TRUE(LogHas(" packets imported count=2\n")) << Log();
}

TEST_F(PostRulesSession, AnImportedPostPassesTheWordList) {
  Words({"-darn", "heck"});
  Inbound("090000.WLN", 30, {"Bob", "oh darn", "fine", "*Origin: Far BBS 9:870/12"});
  Inbound("080000.WLN", 20, {"Cy", "what the heck", "fine", "*Origin: Near 9:871/3"});
  // Here the author is the refused word, so an imported name is filtered too, unlike a local
  // caller's name from the drop file. Only Bob's packet is left to count.
  Inbound("070000.WLN", 10, {"Heck", "a", "b", "*Origin: Near 9:871/3"});
  ASSERT_EQ(Session(" n", true), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Bob", "oh ****", "fine", "*Origin: Far BBS 9:870/12"}));
  EXPECT_TRUE(fs::is_empty(folder.path() / "IN"));
  const std::string packet = (folder.path() / "IN" / "080000.WLN").string();
  EXPECT_TRUE(LogHas(" packet refused by the word filter deleted file=\"" + packet +
                     "\" origin=\"*Origin: Near 9:871/3\" author=\"Cy\"\n"))
      << Log();
  EXPECT_TRUE(LogHas(" packets imported count=1\n")) << Log();
  EXPECT_EQ(Log().find("what the"), std::string::npos) << "the log holds no post's text";
}

TEST_F(PostRulesSession, AnInterBbsPostIsFilteredBeforeItIsSent) {
  Words({"-darn"});
  ASSERT_EQ(Session(" ydarn\rworld\r\r", true), 0);
  // The origin joins the BBS name of wall.cfg with the first address of NODE.DAT.
  const std::string post = DosLines({"Sysop", "****", "world", "*Origin: Test BBS 9:870/1"});
  EXPECT_EQ(folder.Read(kPostFile), post);
  // Packet names are not fixed here, so the folder is walked; each packet must equal the saved
  // post, mask and origin included.
  for (const auto& entry : fs::directory_iterator(folder.path() / "OUT")) {
    EXPECT_EQ(folder.Read("OUT/" + entry.path().filename().string()), post);
  }
}

}  // namespace
