// The wall exported (--export FORMAT [PATH], and the files of WALLNOTE_EXPORT rewritten after
// every change): what each format holds, a post of every byte kept as text, files written
// whole and never through a link, and a failed export that harms neither session nor wall.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "harness/session.h"
#include "sysop/export/wall_export.h"
#include "sysop/wall_command_test.h"
#include "wall/program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

// Runs the export both as a command and as the follow-up to a change of the wall, in a folder that
// holds one configuration and one post file. Command returns the exit code and leaves the printed
// text in output and the reason for a refusal in notice. The tests compare these, or the files
// written, with expected text, and rewrite the post file first when they need other bytes.
const std::string kPostFile = "wnote.dat";
// Two posts of three lines, an author and two lines of text, oldest first. The quotes must be
// escaped in JSON while & and < stay as they are.
const std::string kWall = DosLines({"Amber", "one & <b>two</b>", "\"quoted\" 'too'", "Mike", "three", "four"});

// The third line is the board's name, which the JSON test expects back with its angle brackets
// unchanged.
std::string Config() {
  return DosLines({"GAP", "DROP", "Test <BBS>", "unused", "0", "IN", "OUT", "NET", "0", "12", "11", "14", "15", "20", "N"});
}

// Every byte but the line ends and Ctrl-Z, which cannot stand in a line, in two lines.
std::string EveryByteWall() {
  std::string first;
  std::string second;
  // The counter is an int because a char could not reach 256. The skipped bytes leave 125 in first
  // and all 128 from 0x80 up in second.
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x0D || byte == 0x0A || byte == 0x1A) continue;
    (byte < 128 ? first : second).push_back(static_cast<char>(byte));
  }
  // The 80-byte cut puts bytes 0x00 to 0x52 in the first post and the other 45 low bytes in the
  // second. The run from the quote to the closing parenthesis thus stays in one line, where the
  // tests look for it. The authors carry markup that would act in a page if it were not escaped.
  return DosLines({"All <img src=x onerror=alert(1)>", first.substr(0, 80), second.substr(0, 80)}) +
         DosLines({"</style><script>document.body.innerHTML='owned'</script>", first.substr(80), second.substr(80)});
}

class WallExport : public wall_command_test::WallCommandTest {
 protected:
  WallExport() {
    // A set clock makes the export's time stamp predictable, here 2026-03-05T14:07:09.
    host.SetStartTime(host::LocalDateTime{2026, 3, 5, 14, 7, 9});
    folder.Write("wall.cfg", Config());
    folder.Write(kPostFile, kWall);
  }
  std::string Path(const std::string& name) const { return (folder.path() / name).string(); }
};

TEST_F(WallExport, JsonHoldsTheNameTimeAndPostsOldestFirst) {
  ASSERT_EQ(Command({"--export", "json"}), 0) << notice;
  // The whole document is compared, so key order, indentation and the final newline count too.
  // Outside InterBBS mode a post has no origin key, and a post placed straight in the file has a
  // null reached_at.
  EXPECT_EQ(output,
            "{\n  \"format\": \"wallnote-wall\",\n  \"version\": 2,\n  \"bbs\": \"Test <BBS>\",\n"
            "  \"exported\": \"2026-03-05T14:07:09\",\n  \"interbbs\": false,\n  \"posts\": [\n"
            "    {\"author\": \"Amber\", \"lines\": [\"one & <b>two</b>\", \"\\\"quoted\\\" 'too'\"], "
            "\"reached_at\": null, \"origin_address\": null},\n"
            "    {\"author\": \"Mike\", \"lines\": [\"three\", \"four\"], \"reached_at\": null, "
            "\"origin_address\": null}\n  ]\n}\n");
  // With IBBS a post takes four lines, the last its origin. Bytes 0x82 and 0xDB must come out as é
  // and █.
  folder.Write(kPostFile, DosLines({"Owl", "a\x82", "\xDB", "*Origin: Far BBS 9:870/2"}));
  // The format word is in capitals here to show that its case does not matter.
  ASSERT_EQ(Command({"--export", "JSON", "IBBS"}), 0) << notice;
  EXPECT_NE(output.find("\"interbbs\": true"), std::string::npos);
  EXPECT_NE(output.find("{\"author\": \"Owl\", \"lines\": [\"a\u00e9\", \"\u2588\"], \"origin\": \"*Origin: Far BBS "
                        "9:870/2\", \"reached_at\": null, \"origin_address\": null}"),
            std::string::npos)
      << output;
}

TEST_F(WallExport, HtmlIsOneSelfContainedPageWithEveryByteEscaped) {
  folder.Write(kPostFile, EveryByteWall());
  ASSERT_EQ(Command({"--export", "html"}), 0) << notice;
  const std::string& page = output;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // The following < is part of the search, so a style element that the page itself closes before
  // other text does not match; in the post the two tags touch.
  EXPECT_EQ(page.find("</style><"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;/style&gt;&lt;script&gt;"), std::string::npos);
  // Bytes 0x26 to 0x29 of the run are &'(), so this finds the escaped forms side by side.
  EXPECT_NE(page.find("&amp;&#39;()"), std::string::npos) << "& and ' of the byte run";
  EXPECT_NE(page.find("&quot;#$"), std::string::npos);
  EXPECT_EQ(page.find("src=\""), std::string::npos) << "nothing is fetched";
  // Equal positions mean that the first "http" in the page is the one in http-equiv; an address
  // before it would make them differ.
  EXPECT_EQ(page.find("http"), page.find("http-equiv")) << "no outside resource";
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  for (const char c : page) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
    // without the cast.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte < 0x20 && c != '\n') << "control byte " << static_cast<int>(byte);
  }
}

TEST_F(WallExport, TheFragmentAndTheFeedKeepEveryByteOfAPostAsText) {
  folder.Write(kPostFile, EveryByteWall());
  struct Case {
    const char* format;
    const char* only_link;  // the one "http" a format may hold
  };
  // The Atom namespace is a name that XML requires and not a resource to load, so it is the one
  // address allowed.
  const Case cases[] = {{"html-fragment", nullptr}, {"atom", "http://www.w3.org/2005/Atom"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_EQ(Command({"--export", c.format}), 0) << notice;
    const std::string& text = output;
    EXPECT_EQ(text.find("<script"), std::string::npos);
    EXPECT_EQ(text.find("<img"), std::string::npos);
    EXPECT_EQ(text.find("</style><"), std::string::npos);
    EXPECT_NE(text.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(text.find("&lt;/style&gt;&lt;script&gt;"), std::string::npos);
    EXPECT_NE(text.find("&amp;&#39;()"), std::string::npos) << "& and ' of the byte run";
    EXPECT_NE(text.find("&quot;#$"), std::string::npos);
    EXPECT_EQ(text.find("src=\""), std::string::npos) << "nothing is fetched";
    EXPECT_EQ(text.find("http"), c.only_link == nullptr ? std::string::npos : text.find(c.only_link));
    // The search resumes four characters past the first hit. With no hit, npos + 4 wraps round to
    // 3, and the search still finds nothing.
    EXPECT_EQ(text.find("http", text.find("http") + 4), std::string::npos) << "no outside resource";
    for (const char ch : text) {
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_FALSE(byte < 0x20 && ch != '\n') << "control byte " << static_cast<int>(byte);
    }
  }
}

TEST_F(WallExport, AnsCarriesNoControlByteOfAPost) {
  folder.Write(kPostFile, EveryByteWall());
  ASSERT_EQ(Command({"--export", "ans"}), 0) << notice;
  // Left when the door's own codes are taken out: text and line ends only.
  const std::string text = std::regex_replace(output, std::regex("\x1b\\[[0-9;]*[mJH]"), "");
  // In the post, byte 0x1B is followed by 0x1C and not by [, so the pattern above would not remove
  // it and a leaked escape would be caught here.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte < 0x20 && c != '\r' && c != '\n') << "control byte " << static_cast<int>(byte);
  }
  // A terminal gives markup no meaning, so the author stands unescaped in this format.
  EXPECT_NE(text.find("From: All <img src=x onerror=alert(1)>"), std::string::npos);
}

TEST_F(WallExport, APathIsWrittenWholeAndABadOneLeavesEverythingAsItWas) {
  ASSERT_EQ(Command({"--export", "json"}), 0);
  const std::string json = output;
  // The document holds its export time, so the file equals the earlier output only if both runs
  // carry the same stamp.
  ASSERT_EQ(Command({"--export", "json", Path("wall.json")}), 0) << notice;
  EXPECT_EQ(folder.Read("wall.json"), json);
  EXPECT_EQ(output, "");

  folder.Write("other.txt", "someone else's file");
  // Writing through this link would change other.txt, and writing through the dangling one would
  // create nothing.txt. Both are checked after the loop.
  fs::create_symlink(Path("other.txt"), Path("link.json"));
  fs::create_symlink(Path("nothing.txt"), Path("dangling.json"));
  fs::create_directory(Path("www"));
  folder.Write("locked.html", "old page");
  // A rename needs write permission on the folder, not on the file it replaces, so the read-only
  // mode alone would not protect the old page; the export has to check it.
  fs::permissions(Path("locked.html"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"a missing folder", Path("nowhere/wall.json"), "does not exist"},
      {"a read-only file", Path("locked.html"), "is read-only"},
      {"a symbolic link", Path("link.json"), "is a symbolic link"},
      {"a symbolic link that names nothing", Path("dangling.json"), "is a symbolic link"},
      {"a folder", Path("www"), "is not an ordinary file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Command({"--export", "html", c.path}), 1);
    EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
  }
  EXPECT_EQ(folder.Read("other.txt"), "someone else's file");
  EXPECT_TRUE(fs::is_symlink(Path("link.json")));
  EXPECT_TRUE(fs::is_symlink(Path("dangling.json")));
  EXPECT_FALSE(fs::exists(Path("nothing.txt")));
  EXPECT_EQ(folder.Read("locked.html"), "old page");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
  // A refused export must not leave a file with $$$ in its name beside the others.
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().string().find("$$$"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(folder.Read(kPostFile), kWall);
}

TEST_F(WallExport, TheExportFilesFollowEverySaveAndRemovalAndAFailureHarmsNothing) {
  fs::create_directory(folder.path() / "www");
  settings.environment["WALLNOTE_LOG"] = Path("wallnote.log");
  // The list is separated by colons. Two entries can be written, one lies in a folder that does
  // not exist and one has an extension without a format, so each kind of failure meets good
  // entries in the same run.
  settings.environment["WALLNOTE_EXPORT"] =
      Path("www/wall.json") + ":" + Path("www/wall.html") + ":" + Path("missing/wall.ans") + ":" + Path("www/wall.txt");

  host.SetHasTerminal(true);
  host.Type("Sysop\r");
  // The keys are queued before the run because RunWallnote returns only when the session has
  // ended. The saved text starts at "Hello", so the leading space and y are used up before it.
  host.Type(" yHello there\rsecond\r\r");
  // The run takes its settings by move, so it gets a copy; the removal below still needs the
  // original with its export list.
  pc::PcSettings run_settings = settings;
  run_settings.arguments = {"wall.cfg", "/L"};
  run_settings.working_directory = folder.path().string();
  // the exports follow the change as the program hands them in
  ASSERT_EQ(wall::RunWallnote(host, std::move(run_settings), &error_line, nullptr, wall::ExportAfterChange), 0)
      << error_line;
  // A key left over would mean that the script and the session's prompts had fallen out of step.
  EXPECT_FALSE(host.KeysLeft());
  EXPECT_EQ(folder.Read(kPostFile), kWall + DosLines({"Sysop", "Hello there", "second"}));
  // the post saved here has its date, and no origin address outside InterBBS mode
  EXPECT_NE(folder.Read("www/wall.json").find("{\"author\": \"Sysop\", \"lines\": [\"Hello there\", \"second\"], "
                                              "\"reached_at\": \"2026-03-05T14:0"),
            std::string::npos)
      << folder.Read("www/wall.json");
  // The stamp is matched only up to "14:0" and by its closing Z, the mark of UTC, so the session's
  // clock may move on from 14:07:09 as far as 14:09:59.
  EXPECT_NE(folder.Read("www/wall.json").find("Z\", \"origin_address\": null}"), std::string::npos);
  EXPECT_NE(folder.Read("www/wall.html").find("Hello there"), std::string::npos);
  const std::string log = folder.Read("wallnote.log");
  EXPECT_NE(log.find("export failed file=\"" + Path("missing/wall.ans") + "\" reason=\"the folder of"), std::string::npos)
      << log;
  EXPECT_NE(log.find("export failed file=\"" + Path("www/wall.txt") + "\" reason=\"its extension names no format"),
            std::string::npos)
      << log;
  // Both failures are in the log, yet the session ends normally with exit code 0.
  EXPECT_NE(log.find("end reason=\"normal end\" exit=0"), std::string::npos) << log;

  host.SetHasTerminal(false);
  // Posts are numbered from 1 in file order, so 3 is the one the session has just added.
  ASSERT_EQ(Command({"--remove", "3"}), 0) << notice;
  EXPECT_EQ(folder.Read("www/wall.json").find("Sysop"), std::string::npos) << "the removal was exported";
  // Amber's post shows that the file was written again with the remaining wall and not just
  // emptied.
  EXPECT_NE(folder.Read("www/wall.json").find("Amber"), std::string::npos);
}

TEST_F(WallExport, AnEmptyPartOfTheExportListIsPassedOver) {
  settings.environment["WALLNOTE_LOG"] = Path("wallnote.log");
  // Splitting at the colons gives five parts, of which the first, third and last are empty.
  settings.environment["WALLNOTE_EXPORT"] = ":" + Path("wall.json") + "::" + Path("wall.html") + ":";
  ASSERT_EQ(Command({"--remove", "1"}), 0) << notice;
  // Removing post 1 takes Amber away, so Mike's post is what both files must hold.
  EXPECT_NE(folder.Read("wall.json").find("Mike"), std::string::npos);
  EXPECT_NE(folder.Read("wall.html").find("Mike"), std::string::npos);
  // The log may not exist when there was nothing to report, and that counts as no failure.
  const std::string log = folder.Exists("wallnote.log") ? folder.Read("wallnote.log") : std::string();
  EXPECT_EQ(log.find("export failed"), std::string::npos) << log;
}

}  // namespace
