// Whole InterBBS sessions with a local logon: NODE.DAT and the outbound check at start-up,
// the import before the title, a saved post sent to every other system, and the import
// command that the mail program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness/session.h"
#include "ibbs/netmail.h"
#include "posts/received_posts.h"
#include "sysop/import.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

const std::string kPostFile = "wnote.dat";
const std::string kTitleWord = "InterBBS";

std::string Config(const std::string& max_posts = "20", const std::string& outbound = "OUT") {
  return DosLines({"GAP", "DROP", "Test BBS", "unused", "0", "IN", outbound, "NET", "0", "9", "11", "14", "15", max_posts,
                   "N"});
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class InterBbsSession : public testing_support::SessionTest {
 protected:
  InterBbsSession() {
    host.SetStartTime(host::LocalDateTime{2026, 3, 5, 14, 7, 9});  // packets O3KKJXZP.WLN (to 9:870/12), O3KKJXIZ.WLN (9:871/3)
    for (const char* sub : {"IN", "OUT", "NET", "DROP"}) fs::create_directory(folder.path() / sub);
    folder.Write("wall.cfg", Config());
    folder.Write("NODE.DAT", DosLines({"9:870/1", "9:870/12", "9:871/3"}));
  }
  // A packet in IN that arrived `age_s` seconds ago.
  void Inbound(const std::string& name, int age_s, const std::vector<std::string>& lines) {
    folder.Write("IN/" + name, DosLines(lines));
    fs::last_write_time(folder.path() / "IN" / name, fs::file_time_type::clock::now() - std::chrono::seconds(age_s));
  }
  // A local logon as Sysop in InterBBS mode, with the keys after the name.
  int Session(const std::string& keys) {
    host.Type("Sysop\r");
    host.Type(keys);
    const int code = Run({"wall.cfg", "/L", "IBBS"});
    EXPECT_FALSE(host.KeysLeft()) << "keys were left over";
    return code;
  }
  int Import(std::string* notice = nullptr) {
    host.SetHasTerminal(false);
    pc::PcSettings run_settings = settings;
    run_settings.arguments = {"wall.cfg"};
    run_settings.working_directory = folder.path().string();
    return wall::RunImport(host, std::move(run_settings), &error_line, notice);
  }
  std::string Message(const std::string& destination, const std::string& packet) const {
    return ibbs::FileAttachMessageBytes(ibbs::ParseNodeAddress(destination), ibbs::ParseNodeAddress("9:870/1"),
                                        (folder.path() / "OUT" / packet).string(), "05 Mar 26  14:07:09");
  }
};

TEST_F(InterBbsSession, ASavedPostGoesToEveryOtherSystem) {
  ASSERT_EQ(Session(" yhello\rworld\r\r"), 0);
  EXPECT_EQ(error_line, "");
  const std::string packet = DosLines({"Sysop", "hello", "world", "*Origin: Test BBS 9:870/1"});
  EXPECT_EQ(folder.Read(kPostFile), packet);
  EXPECT_EQ(Names(folder.path() / "NET"), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(Names(folder.path() / "OUT"), (std::vector<std::string>{"O3KKJXIZ.WLN", "O3KKJXZP.WLN"}));
  EXPECT_EQ(folder.Read("OUT/O3KKJXZP.WLN"), packet);
  EXPECT_EQ(folder.Read("OUT/O3KKJXIZ.WLN"), packet);
  EXPECT_EQ(folder.Read("NET/2.msg"), Message("9:870/12", "O3KKJXZP.WLN"));
  EXPECT_EQ(folder.Read("NET/3.msg"), Message("9:871/3", "O3KKJXIZ.WLN"));
}

// The sysop's log tells what the exchange did, without the posts' text.
TEST_F(InterBbsSession, TheLogTellsOfImportsAndDistributions) {
  settings.environment["WALLNOTE_LOG"] = (folder.path() / "wallnote.log").string();
  Inbound("090000.WLN", 20, {"Bob", "from", "far", "*Origin: Far BBS 9:870/12"});
  Inbound("080000.WLN", 10, {"Cy", "from", "near", "*Origin: Near 9:871/3"});
  ASSERT_EQ(Session(" yhello\rworld\r\r"), 0);
  const std::string log = folder.Read("wallnote.log");
  EXPECT_NE(log.find(" packets imported count=2\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" post saved author=\"Sysop\"\n"), std::string::npos) << log;
  const std::string packet = (folder.path() / "OUT" / "O3KKJXZP.WLN").string();
  EXPECT_NE(log.find(" packet distributed file=\"" + packet + "\" nodes=2\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("hello"), std::string::npos);
}

TEST_F(InterBbsSession, APostNotSavedSendsNothing) {
  ASSERT_EQ(Session(" yhello\rworld\rn"), 0);
  EXPECT_TRUE(Names(folder.path() / "NET").empty());
  EXPECT_TRUE(Names(folder.path() / "OUT").empty());
}

TEST_F(InterBbsSession, InboundPostsAreOnTheWallOfTheSameSession) {
  folder.Write(kPostFile, DosLines({"Ann", "local", "post", "*Origin: Test BBS 9:870/1"}));
  Inbound("090000.WLN", 20, {"Bob", "from", "far", "*Origin: Far BBS 9:870/12"});
  Inbound("080000.WLN", 10, {"Cy", "\x1b[2Jfrom", "near", "*Origin: Near 9:871/3"});
  ASSERT_EQ(Session(" n"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Ann", "local", "post", "*Origin: Test BBS 9:870/1", "Bob", "from", "far",
                                              "*Origin: Far BBS 9:870/12", "Cy", "from", "near",
                                              "*Origin: Near 9:871/3"}));
  EXPECT_TRUE(Names(folder.path() / "IN").empty());
  EXPECT_TRUE(ScreenHas("*Origin: Far BBS 9:870/12\n"));
  EXPECT_TRUE(ScreenHas("*Origin: Near 9:871/3\n"));
}

TEST_F(InterBbsSession, AnImportBringsTheWallBackToMaxPosts) {
  folder.Write("wall.cfg", Config("3"));
  folder.Write(kPostFile, DosLines({"A1", "a", "b", "o", "A2", "a", "b", "o"}));
  Inbound("1.wln", 30, {"B1", "a", "b", "o"});
  Inbound("2.wln", 20, {"B2", "a", "b", "o"});
  Inbound("3.wln", 10, {"B3", "a", "b", "o"});
  ASSERT_EQ(Session(" n"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"B1", "a", "b", "o", "B2", "a", "b", "o", "B3", "a", "b", "o"}));
}

TEST_F(InterBbsSession, AnImportWithinMaxPostsKeepsLongLinesWhole) {
  Inbound("1.wln", 10, {"B1", std::string(120, 'x'), "b", "o"});
  ASSERT_EQ(Session(" n"), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"B1", std::string(120, 'x'), "b", "o"}));
}

TEST_F(InterBbsSession, WithoutPacketsThePostFileIsNotMade) {
  ASSERT_EQ(Session(" n"), 0);
  EXPECT_FALSE(folder.Exists(kPostFile));
}

TEST_F(InterBbsSession, AMissingNodeListEndsBeforeTheImportAndTheTitle) {
  fs::remove(folder.path() / "NODE.DAT");
  Inbound("1.wln", 10, {"B1", "a", "b", "o"});
  host.Type("Sysop\r");
  ASSERT_EQ(Run({"wall.cfg", "/L", "IBBS"}), 1);
  EXPECT_TRUE(ScreenHas("\nThe SysOp needs to create the NODE.DAT file for Inter-BBS Support!\n"));
  EXPECT_FALSE(ScreenHas(kTitleWord));
  EXPECT_TRUE(folder.Exists("IN/1.wln"));
  EXPECT_FALSE(folder.Exists(kPostFile));
  EXPECT_GE(host.ElapsedUs(), 3'000'000);
}

TEST_F(InterBbsSession, OutsideInterBbsModeNeitherNodeListNorInboundIsTouched) {
  fs::remove(folder.path() / "NODE.DAT");
  Inbound("1.wln", 10, {"B1", "a", "b", "o"});
  host.Type("Sysop\r yhello\rworld\r\r");
  ASSERT_EQ(Run({"wall.cfg", "/L"}), 0);
  EXPECT_TRUE(folder.Exists("IN/1.wln"));
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"Sysop", "hello", "world"}));
  EXPECT_TRUE(Names(folder.path() / "OUT").empty());
  EXPECT_TRUE(Names(folder.path() / "NET").empty());
}

TEST_F(InterBbsSession, AnOutboundDirectoryWithABlankIsToldAtStartUp) {
  fs::create_directory(folder.path() / "MY OUT");
  folder.Write("wall.cfg", Config("20", "MY OUT"));
  host.Type("Sysop\r");
  ASSERT_EQ(Run({"wall.cfg", "/L", "IBBS"}), 1);
  EXPECT_TRUE(ScreenHas("The SysOp's outbound directory must not have a blank for Inter-BBS Support!"));
  EXPECT_FALSE(ScreenHas(kTitleWord));
}

// ---------------------------------------------------------------- the import command

TEST_F(InterBbsSession, TheImportCommandNeedsNoCallerNorDropFile) {
  Inbound("1.wln", 20, {"B1", "a", "b", "o"});
  Inbound("2.wln", 10, {"B2", "a", "b", "o"});
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(error_line, "");
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"B1", "a", "b", "o", "B2", "a", "b", "o"}));
  EXPECT_TRUE(Names(folder.path() / "IN").empty());
  EXPECT_FALSE(host.KeysLeft());
}

TEST_F(InterBbsSession, AnImportRewritesTheExportFiles) {
  settings.environment["WALLNOTE_EXPORT"] = (folder.path() / "wall.json").string();
  Inbound("1.wln", 20, {"B1", "a", "b", "*Origin: Far BBS 9:870/12"});
  ASSERT_EQ(Import(), 0);
  EXPECT_NE(folder.Read("wall.json").find("{\"author\": \"B1\", \"lines\": [\"a\", \"b\"], \"origin\": \"*Origin: "
                                          "Far BBS 9:870/12\", \"reached_at\": \"2026-03-05T14:07:09Z\", "
                                          "\"origin_address\": \"9:870/12\"}"),
            std::string::npos)
      << folder.Read("wall.json");
}

// The import command keeps to the sysop's lists as a session does, and a list it cannot use
// stops it before any packet is touched, without a pause that nobody would read.
TEST_F(InterBbsSession, TheImportCommandKeepsToTheWordListAndTheBannedSystems) {
  folder.Write("words.can", DosLines({"-darn", "heck"}));
  folder.Write("systems.can", DosLines({"9:871/3"}));
  settings.environment["WALLNOTE_WORD_FILTER"] = "words.can";
  settings.environment["WALLNOTE_BANNED_SYSTEMS"] = "systems.can";
  Inbound("1.wln", 30, {"B1", "darn", "b", "*Origin: Far BBS 9:870/12"});
  Inbound("2.wln", 20, {"B2", "heck", "b", "*Origin: Far BBS 9:870/12"});
  Inbound("3.wln", 10, {"B3", "a", "b", "*Origin: Near 9:871/3"});
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines({"B1", "****", "b", "*Origin: Far BBS 9:870/12"}));
  EXPECT_TRUE(Names(folder.path() / "IN").empty());
}

TEST_F(InterBbsSession, TheImportCommandStopsAtAListItCannotUse) {
  folder.Write("systems.can", DosLines({"Far BBS"}));
  settings.environment["WALLNOTE_BANNED_SYSTEMS"] = "systems.can";
  Inbound("1.wln", 10, {"B1", "a", "b", "*Origin: Far BBS 9:870/12"});
  std::string notice;
  ASSERT_EQ(Import(&notice), 1);
  EXPECT_EQ(notice, "The SysOp's list of banned systems (WALLNOTE_BANNED_SYSTEMS) cannot be used: line 1 is no FidoNet "
                    "address: zone:net/node, zone:net/* or zone:*!");
  EXPECT_FALSE(folder.Exists(kPostFile));
  EXPECT_EQ(Names(folder.path() / "IN"), std::vector<std::string>{"1.wln"});
  EXPECT_LT(host.ElapsedUs(), 1000 * 1000) << "no pause for a reader";
}

// A wall kept in normal mode (three-line records) would take a four-line record that neither
// mode reads whole: the import refuses it, with or without packets, and changes nothing.
TEST_F(InterBbsSession, TheImportCommandRefusesAWallOfNormalMode) {
  const std::string normal_wall = DosLines({"Ann", "one", "two", "Bob", "three", "four"});
  for (const bool with_packet : {true, false}) {
    SCOPED_TRACE(with_packet ? "a packet waits" : "no packet");
    folder.Write(kPostFile, normal_wall);
    if (with_packet) Inbound("1.wln", 10, {"B1", "a", "b", "*Origin: Far BBS 9:870/12"});
    std::string notice;
    ASSERT_EQ(Import(&notice), 1);
    EXPECT_EQ(notice,
              "wnote.dat does not fit InterBBS mode (records of four lines, the fourth an origin) at post 1: --import "
              "takes posts only into a wall kept in InterBBS mode; nothing was imported");
    EXPECT_EQ(folder.Read(kPostFile), normal_wall);
    EXPECT_EQ(Names(folder.path() / "IN"), with_packet ? std::vector<std::string>{"1.wln"} : std::vector<std::string>{});
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"DROP", "IN", "NET", "NODE.DAT", "OUT", "wall.cfg", "wnote.dat"}));
    fs::remove(folder.path() / "IN" / "1.wln");
  }
}

// binkd sends a file again when the acknowledgement of a broken session was lost: the same
// packet a day later gives no second post, and the log says it was passed over. The same
// text under another name is another post.
TEST_F(InterBbsSession, APacketReceivedAgainADayLaterGivesOnePost) {
  settings.environment["WALLNOTE_LOG"] = (folder.path() / "wallnote.log").string();
  const std::vector<std::string> post = {"Bob", "from", "far", "*Origin: Far BBS 9:870/12"};
  Inbound("O3KKJX0B.WLN", 10, post);
  ASSERT_EQ(Import(), 0);
  host.SetStartTime(host::LocalDateTime{2026, 3, 6, 14, 7, 9});
  Inbound("O3KKJX0B.WLN", 10, post);
  ASSERT_EQ(Import(), 0);
  host.SetStartTime(host::LocalDateTime{2026, 3, 7, 14, 7, 9});
  Inbound("O3KKJX0B.WLN.1", 10, post);  // binkd's name for it while another of the name waits
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines(post));
  EXPECT_TRUE(Names(folder.path() / "IN").empty()) << "a packet passed over is deleted too";
  const std::string log = folder.Read("wallnote.log");
  EXPECT_NE(log.find("packet received before passed over file=\"" + (folder.path() / "IN" / "O3KKJX0B.WLN").string() +
                     "\" author=\"Bob\"\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("O3KKJX0B.WLN.1\" author=\"Bob\"\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("packets imported count=2"), std::string::npos) << log;

  Inbound("O3KKJY0B.WLN", 10, post);  // Bob said it again a second later
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines(post) + DosLines(post));
}

// Peers of an older version name their packets alike; binkd keeps the second of a name as
// NAME.WLN.1. Two posts under one name are two posts: only the same lines are a repeat.
TEST_F(InterBbsSession, PacketsOfOneNameFromTwoSendersAreTwoPosts) {
  const std::vector<std::string> bob = {"Bob", "from", "far", "*Origin: Far BBS 9:870/12"};
  const std::vector<std::string> cy = {"Cy", "from", "near", "*Origin: Near 9:871/3"};
  Inbound("O3KKJX.WLN", 20, bob);
  Inbound("O3KKJX.WLN.1", 10, cy);
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines(bob) + DosLines(cy));
  Inbound("O3KKJX.WLN", 10, cy);  // Cy's packet sent again, now under the name it was made with
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines(bob) + DosLines(cy));
}

// Two copies of one packet in one inbound (binkd kept both names) give one post.
TEST_F(InterBbsSession, TwoCopiesOfAPacketInOneImportGiveOnePost) {
  const std::vector<std::string> post = {"Bob", "from", "far", "*Origin: Far BBS 9:870/12"};
  Inbound("O3KKJX0B.WLN", 20, post);
  Inbound("O3KKJX0B.WLN.1", 10, post);
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(folder.Read(kPostFile), DosLines(post));
  EXPECT_TRUE(Names(folder.path() / "IN").empty());
}

// A record that is damaged (cut short, garbage) costs no post and stops no import: what can
// be read of it is kept, the log says so, and the record is written whole again.
TEST_F(InterBbsSession, ADamagedRecordOfReceivedPostsIsWrittenWholeAgain) {
  settings.environment["WALLNOTE_LOG"] = (folder.path() / "wallnote.log").string();
  const std::vector<std::string> first = {"Bob", "from", "far", "*Origin: Far BBS 9:870/12"};
  Inbound("A.WLN", 10, first);
  ASSERT_EQ(Import(), 0);
  const std::string whole = folder.Read("wnote.rcv");
  for (const std::string& damage : {whole.substr(0, whole.size() - 3), std::string("\x01\x02garbage\xff")}) {
    folder.Write("wnote.rcv", damage);
    Inbound("B.WLN", 10, {"Cy", "new", "post", "*Origin: Near 9:871/3"});
    ASSERT_EQ(Import(), 0);
    EXPECT_NE(folder.Read(kPostFile).find("Cy\r\n"), std::string::npos);
    fs::remove(folder.path() / kPostFile);
    bool damaged = true;
    wall::ParseReceivedPosts(folder.Read("wnote.rcv"), damaged);
    EXPECT_FALSE(damaged);
  }
  EXPECT_NE(folder.Read("wallnote.log").find("record of received posts damaged file=\"wnote.rcv\""), std::string::npos);
}

TEST_F(InterBbsSession, TheImportCommandWithNothingToImportEndsWell) {
  ASSERT_EQ(Import(), 0);
  EXPECT_FALSE(folder.Exists(kPostFile));
}

// Nobody watches the import command: a set-up error ends it at once, without the pause that
// lets a caller read it.
TEST_F(InterBbsSession, TheImportCommandTellsASetUpErrorWithoutAPause) {
  struct Case {
    const char* name;
    std::function<void()> set_up;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"missing node list", [&] { fs::remove(folder.path() / "NODE.DAT"); },
       "The SysOp needs to create the NODE.DAT file for Inter-BBS Support!"},
      {"bad node line", [&] { folder.Write("NODE.DAT", DosLines({"9:870/1", "9:870"})); },
       "The SysOp's NODE.DAT has no zone:net/node address on line 2!"},
      {"10 KB node line", [&] { folder.Write("NODE.DAT", DosLines({"9:870/1", "9:870/" + std::string(10240, '2')})); },
       "The SysOp's NODE.DAT has a line longer than 255 characters on line 2!"},
      {"no configuration", [&] { fs::remove(folder.path() / "wall.cfg"); }, "The SysOp has a blank configuration file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up();
    Inbound("1.wln", 10, {"B1", "a", "b", "o"});
    const std::int64_t before_us = host.ElapsedUs();
    std::string notice;
    ASSERT_EQ(Import(&notice), 1);
    EXPECT_EQ(notice, c.notice);
    EXPECT_LT(host.ElapsedUs() - before_us, 1'000'000) << "paused with nobody watching";
    EXPECT_TRUE(folder.Exists("IN/1.wln"));
  }
}

// A session shows the same error for the caller to read.
TEST_F(InterBbsSession, ASessionPausesOnALongNodeLine) {
  folder.Write("NODE.DAT", DosLines({"9:870/1", "9:870/" + std::string(10240, '2')}));
  host.Type("Sysop\r");
  const std::int64_t before_us = host.ElapsedUs();
  ASSERT_EQ(Run({"wall.cfg", "/L", "IBBS"}), 1);
  EXPECT_TRUE(ScreenHas("The SysOp's NODE.DAT has a line longer than 255 characters on line 2!"));
  EXPECT_GE(host.ElapsedUs() - before_us, 3'000'000);
}

}  // namespace
