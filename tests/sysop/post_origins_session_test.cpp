// The record of where each post came from, kept by whole sessions, imports and the sysop's
// commands on real files: every post keeps its own date through saves, imports, trims,
// --remove and a wall edited by hand, and --list shows it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/session.h"
#include "posts/post_origins.h"
#include "posts/post_store.h"
#include "sysop/import.h"
#include "sysop/wall_command.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

const std::string kPostFile = "wnote.dat";

std::string Config(const std::string& max_posts) {
  return DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11", "14", "15", max_posts,
                   "Y"});
}

// A DOOR.SYS of a caller at the local keyboard (COM0:) on node 4.
std::string DoorSys(const std::string& name) {
  return DosLines({"COM0:", "0", "8", "4", "0", "Y", "Y", "Y", "Y", name, "ANYTOWN", "x", "x", "x", "100", "1",
                   "12/21/26", "3600", "60", "NG"});
}

class PostOriginsSession : public testing_support::SessionTest {
 protected:
  PostOriginsSession() {
    for (const char* sub : {"IN", "OUT", "NET"}) fs::create_directory(folder.path() / sub);
    folder.Write("wall.cfg", Config("3"));
    folder.Write("NODE.DAT", DosLines({"9:870/1", "9:870/12"}));
  }
  void At(int day, int hour, int minute) { host.SetStartTime(host::LocalDateTime{2026, 3, day, hour, minute, 0}); }
  // A caller of the DOOR.SYS on node 4 saves a post, under `handle` when one is given.
  void Save(const std::string& caller, const std::string& handle, const std::string& line1) {
    folder.Write("DOOR.SYS", DoorSys(caller));
    host.Type(" y");
    host.Type(handle.empty() ? "n" : "y" + handle + "\r");
    host.Type(line1 + "\rsecond\r\r");
    ASSERT_EQ(Run({"wall.cfg", "IBBS"}), 0) << error_line;
    ASSERT_FALSE(host.KeysLeft());
  }
  void Import(const std::string& author, const std::string& address) {
    const std::string name = "IN/" + author + ".WLN";
    folder.Write(name, DosLines({author, "from", "far", "*Origin: Far BBS " + address}));
    host.SetHasTerminal(false);
    pc::PcSettings run_settings = settings;
    run_settings.arguments = {"wall.cfg"};
    run_settings.working_directory = folder.path().string();
    ASSERT_EQ(wall::RunImport(host, std::move(run_settings), &error_line, nullptr), 0) << error_line;
    host.SetHasTerminal(true);
  }
  // Runs `wallnote wall.cfg WORDS... IBBS` as the sysop; the output.
  std::string Command(std::vector<std::string> words) {
    host.SetHasTerminal(false);
    pc::PcSettings run_settings = settings;
    run_settings.arguments = {"wall.cfg"};
    run_settings.arguments.insert(run_settings.arguments.end(), words.begin(), words.end());
    run_settings.arguments.push_back("IBBS");
    run_settings.working_directory = folder.path().string();
    std::string output;
    std::string notice;
    EXPECT_EQ(wall::RunWallCommand(host, std::move(run_settings), &output, &error_line, &notice), 0) << notice;
    host.SetHasTerminal(true);
    return output;
  }
  // The last line of each post that --list shows, "" for a post with nothing more known.
  std::vector<std::string> Listed() {
    const std::string output = Command({"--list"});
    std::vector<std::string> facts;
    std::size_t at = 0;
    for (std::size_t from = output.find(" From: "); from != std::string::npos; from = output.find(" From: ", at)) {
      // a post: From, two lines, the origin line, then perhaps its facts
      std::size_t line_end = from;
      for (int line = 0; line < 4; ++line) line_end = output.find('\n', line_end) + 1;
      at = line_end;
      const std::size_t next = output.find('\n', line_end);
      const std::string last = output.substr(line_end, next - line_end);
      const bool is_facts = last.find("Saved here ") != std::string::npos || last.find("Imported ") != std::string::npos;
      facts.push_back(is_facts ? last.substr(last.find_first_not_of(' ')) : "");
    }
    return facts;
  }
};

const std::string kSaved1 = "Saved here 2026-03-05 10:00 by JOHN DOE on node 4";
const std::string kImported2 = "Imported 2026-03-05 11:00 from 9:870/12";
const std::string kSaved3 = "Saved here 2026-03-05 12:00 on node 4";
const std::string kImported4 = "Imported 2026-03-05 13:00 from 9:870/12";

TEST_F(PostOriginsSession, EachPostKeepsItsOwnFactsThroughEveryChange) {
  folder.Write(kPostFile, DosLines({"Old", "hand", "made", "*Origin: Test BBS 9:870/1"}));
  At(5, 10, 0);
  Save("JOHN DOE", "Jo", "one");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"", kSaved1}));

  At(5, 11, 0);
  Import("Far", "9:870/12");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"", kSaved1, kImported2}));

  // the wall holds 3 posts, the limit: the save drops the oldest
  At(5, 12, 0);
  Save("MARY ROE", "", "three");
  EXPECT_EQ(Listed(), (std::vector<std::string>{kSaved1, kImported2, kSaved3}));

  // an import beyond the limit is trimmed back to it
  At(5, 13, 0);
  Import("Near", "9:870/12");
  EXPECT_EQ(Listed(), (std::vector<std::string>{kImported2, kSaved3, kImported4}));

  At(5, 14, 0);
  Command({"--remove", "2"});
  EXPECT_EQ(Listed(), (std::vector<std::string>{kImported2, kImported4}));

  // the sysop edits a post by hand and adds one: those lose nothing but their own facts
  std::string text = folder.Read(kPostFile);
  text.replace(text.find("from\r\nfar"), 4, "FROM");
  folder.Write(kPostFile, text + DosLines({"Added", "by", "hand", "*Origin: Test BBS 9:870/1"}));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"", kImported4, ""}));
  At(5, 15, 0);
  Save("MARY ROE", "", "five");
  EXPECT_EQ(Listed(), (std::vector<std::string>{kImported4, "", "Saved here 2026-03-05 15:00 on node 4"}));
  // and wnote.dat keeps its own format, four lines a post and nothing else
  EXPECT_EQ(wall::ParsePostRecords(folder.Read(kPostFile), 4).size(), 3u);
  EXPECT_EQ(folder.Read(kPostFile).find("2026"), std::string::npos);
}

// No export shows a caller's real name: the JSON has the date and the system, never the name
// from the drop file behind a handle.
TEST_F(PostOriginsSession, TheExportHasTheDateAndTheSystemButNoRealName) {
  At(5, 10, 0);
  host.utc_offset_s = 3600;  // local time is an hour ahead of UTC
  Save("JOHN DOE", "Jo", "one");
  const std::string json = Command({"--export", "json"});
  EXPECT_NE(json.find("\"reached_at\": \"2026-03-05T09:00:"), std::string::npos) << json;
  EXPECT_NE(json.find("\"origin_address\": \"9:870/1\""), std::string::npos) << json;
  EXPECT_EQ(json.find("JOHN"), std::string::npos) << json;
  for (const char* format : {"html", "ans"}) EXPECT_EQ(Command({"--export", format}).find("JOHN"), std::string::npos);
  EXPECT_NE(Command({"--list"}).find(kSaved1), std::string::npos) << "the list shows local time";
}

struct BadRecordCase {
  const char* name;
  std::string record;  // wnote.org as it is found
  const char* listed;  // what --list says of it, "" for nothing
  bool replaced;       // the next save writes a record of its own
};

// A record that is damaged, cut, of a later version or of another wall gives no post a date;
// the next save starts one anew, except over a later version's, which it leaves alone.
TEST_F(PostOriginsSession, ABadRecordGivesNoDates) {
  At(5, 10, 0);
  Save("JOHN DOE", "Jo", "one");
  const std::string good = folder.Read("wnote.org");
  // the same record for a wall in another folder, with another post
  std::string foreign = good;
  const std::string own_path = fs::canonical(folder.path() / kPostFile).string();
  foreign.replace(foreign.find(own_path), own_path.size(), "/elsewhere/wnote.dat");
  const BadRecordCase cases[] = {
      {"Damaged", std::string(good).replace(good.find("saved"), 5, "SAVED"), "wnote.org is damaged", true},
      {"Cut", good.substr(0, good.size() - 9), "wnote.org is damaged", true},
      {"LaterVersion", "Wallnote post origins 9\r\nwhat a later version keeps\r\n", "later version", false},
      {"AnotherWall", foreign, "", true},
  };
  for (const BadRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write(kPostFile, DosLines({"Zed", "hand", "made", "*Origin: Test BBS 9:870/1"}) +
                                DosLines({"Jo", "one", "second", "*Origin: Test BBS 9:870/1"}) +
                                DosLines({"Yan", "hand", "made", "*Origin: Test BBS 9:870/1"}));
    folder.Write("wnote.org", c.record);
    const std::string list = Command({"--list"});
    EXPECT_EQ(list.find("Saved here"), std::string::npos) << list;
    if (*c.listed != '\0') {
      EXPECT_NE(list.find(c.listed), std::string::npos) << list;
    }
    At(5, 11, 0);
    Save("MARY ROE", "", "two");
    EXPECT_EQ(folder.Read("wnote.org") == c.record, !c.replaced);
    EXPECT_EQ(Listed(), c.replaced ? (std::vector<std::string>{"", "", "Saved here 2026-03-05 11:00 on node 4"})
                                   : (std::vector<std::string>{"", "", ""}));
  }
}

// A wnote.org that is a FIFO is not waited on, nor one that is a link followed: neither is
// read, and the next save puts a record of its own in its place.
TEST_F(PostOriginsSession, ARecordThatIsNoFileIsNotRead) {
  At(5, 10, 0);
  Save("JOHN DOE", "Jo", "one");
  const std::string good = folder.Read("wnote.org");
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    fs::remove(folder.path() / "wnote.org");
    if (fifo) {
      ASSERT_EQ(mkfifo((folder.path() / "wnote.org").c_str(), 0644), 0);
    } else {
      folder.Write("elsewhere.org", good);
      fs::create_symlink(folder.path() / "elsewhere.org", folder.path() / "wnote.org");
    }
    const std::string list = Command({"--list"});
    EXPECT_EQ(list.find("Saved here"), std::string::npos) << list;
    EXPECT_NE(list.find("wnote.org is damaged"), std::string::npos) << list;
    At(5, 11, 0);
    Save("MARY ROE", "", "two");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.path() / "wnote.org")));
    EXPECT_EQ(Listed().back(), "Saved here 2026-03-05 11:00 on node 4");
    if (!fifo) {
      EXPECT_EQ(folder.Read("elsewhere.org"), good) << "the file a link named is left as it was";
    }
  }
}

}  // namespace
