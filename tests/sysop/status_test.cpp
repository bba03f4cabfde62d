// The sysop's status of the network, --status: what waits for each system, what came from
// it, what the import leaves in the inbound; and that it changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness/session.h"
#include "ibbs/other_user.h"
#include "sysop/import.h"
#include "sysop/status.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

// Every entry under the folder with its kind, size and time: what a run must leave as it was.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Filled by lstat, which looks at a link itself and not its target, and which opens nothing,
    // so a FIFO in the tree cannot block the snapshot.
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    // File contents are not read: a rewrite of the same length shows up through the modification
    // time, kept to the nanosecond. The link count shows a hard link made or dropped. A folder has
    // its own entry, so a file created and deleted again in IN still changes that folder's time.
    files[fs::relative(entry.path(), root).string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
                                                       " " + std::to_string(st.st_mtim.tv_sec) + "." +
                                                       std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_nlink);
  }
  return files;
}

// A small network on real files with a host clock the tests set. Posts are saved and imported
// through the real code, then the status text is compared. Status and Import leave the host
// without a terminal, so a test that types at a session runs it before calling either.
class NetworkStatus : public testing_support::SessionTest {
 protected:
  NetworkStatus() {
    // The base for the ages in the expected texts: what is saved at this time is 2 hours old when
    // a test moves the clock to 16:07:09.
    host.SetStartTime(host::LocalDateTime{2026, 3, 5, 14, 7, 9});
    for (const char* sub : {"IN", "OUT", "NET", "DROP"}) fs::create_directory(folder.path() / sub);
    folder.Write("wall.cfg", DosLines({"GAP", "DROP", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11", "14",
                                       "15", "20", "N"}));
    // The first address is the system the status speaks for; the other three are reported on in
    // this order.
    folder.Write("NODE.DAT", DosLines({"9:870/1", "9:870/12", "9:871/3", "1:2/3"}));
  }
  // Works on a copy, so environment values a test puts in the fixture's settings reach the run,
  // while the arguments and folder set here do not stay behind in them.
  pc::PcSettings RunSettings(const std::vector<std::string>& arguments) {
    pc::PcSettings run_settings = settings;
    run_settings.arguments = arguments;
    run_settings.working_directory = folder.path().string();
    return run_settings;
  }
  // Returns the exit code and leaves the judging to the caller, since a refused set-up is expected
  // to give 1. The words go after wall.cfg in the order given.
  int Status(std::string& output, std::string* notice = nullptr, const std::vector<std::string>& words = {"--status"}) {
    host.SetHasTerminal(false);
    std::vector<std::string> arguments = {"wall.cfg"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return wall::RunStatus(host, RunSettings(arguments), &output, &error_line, notice);
  }
  void Import() {
    host.SetHasTerminal(false);
    ASSERT_EQ(wall::RunImport(host, RunSettings({"wall.cfg"}), &error_line), 0);
  }
  void Inbound(const std::string& name, const std::vector<std::string>& lines) {
    folder.Write("IN/" + name, DosLines(lines));
  }
};

TEST_F(NetworkStatus, TellsWhatWaitsForEachSystemAndWhatCameFromIt) {
  host.Type("Sysop\r yhello\rworld\r\r");
  ASSERT_EQ(Run({"wall.cfg", "/L", "IBBS"}), 0);
  // the mail program took the message to 9:871/3 (its packet stays until the scan script
  // deletes it), and sent everything for 1:2/3
  fs::remove(folder.path() / "NET" / "3.msg");
  // The save numbered its messages in NODE.DAT order, 2.msg for 9:870/12, 3.msg for 9:871/3 and
  // 4.msg for 1:2/3, so 2.msg is the one message still waiting.
  fs::remove(folder.path() / "NET" / "4.msg");
  fs::remove(folder.path() / "OUT" / "O3KKJXDE.WLN");
  // 9:870/12 sent a post, which was imported an hour after the save
  host.SetStartTime(host::LocalDateTime{2026, 3, 5, 15, 7, 9});
  // The address in the origin line ties the post to 9:870/12, and the host clock at the import
  // gives the 15:07:09 that the status shows.
  Inbound("O3KKJX0B.WLN", {"Bob Baker", "from", "far", "*Origin: Far BBS 9:870/12"});
  // Has to run before the next packet is put down, or that one would be imported too and the
  // inbound would show no packet waiting.
  Import();
  // and what lies in the inbound now
  Inbound("O3KKM50B.WLN", {"Bob Baker", "again", "later", "*Origin: Far BBS 9:870/12"});
  Inbound("notes.txt", {"the sysop's"});
  // From here on the names end in .wln like a packet's, so it is the kind of entry, not the name's
  // ending, that keeps each from being counted.
  Inbound(".hidden.wln", {"x"});
  folder.Write("secret", DosLines({"root's", "first", "four", "lines"}));
  // The target holds four lines like a proper post and lies outside IN, so the link count of 2 is
  // what sets this entry apart.
  fs::create_hard_link(folder.path() / "secret", folder.path() / "IN" / "hard.wln");
  fs::create_symlink(folder.path() / "secret", folder.path() / "IN" / "link.wln");
  // Opening a FIFO for reading waits for a writer, and there is none: a status that opened it
  // would hang here.
  ASSERT_EQ(::mkfifo((folder.path() / "IN" / "fifo.wln").c_str(), 0600), 0);
  fs::create_directory(folder.path() / "IN" / "sub.wln");
  // Both paths lie inside the folder that is compared, so a log or an export written by the status
  // would appear as a new entry.
  settings.environment["WALLNOTE_LOG"] = (folder.path() / "wallnote.log").string();
  settings.environment["WALLNOTE_EXPORT"] = (folder.path() / "wall.json").string();

  host.SetStartTime(host::LocalDateTime{2026, 3, 5, 16, 7, 9});
  // Taken after the last change the test makes itself, so a difference afterwards comes from the
  // status run.
  const auto before = Snapshot(folder.path());
  std::string output;
  ASSERT_EQ(Status(output), 0);
  EXPECT_EQ(error_line, "");
  EXPECT_EQ(Snapshot(folder.path()), before) << "the status changed a file";
  // The whole text is compared, which also fixes the order: systems as in NODE.DAT, then the
  // entries left in the inbound sorted by name, with the dot of .hidden.wln first.
  EXPECT_EQ(output,
            "InterBBS status of 9:870/1 (line 1 of NODE.DAT), 2026-03-05 16:07:09\n"
            "\n"
            "9:870/12\n"
            "  waiting: 1 packet in the outbound, 1 message the mail program has not taken; the oldest 2 hours old\n"
            "  last post received: 2026-03-05 15:07:09, by \"Bob Baker\"\n"
            "\n"
            "9:871/3\n"
            "  waiting: 1 packet in the outbound, 0 messages the mail program has not taken; the oldest 2 hours old\n"
            "  last post received: none, it has sent nothing yet\n"
            "\n"
            "1:2/3\n"
            "  waiting: nothing\n"
            "  last post received: none, it has sent nothing yet\n"
            "\n"
            "inbound IN: 1 packet for the next import; 6 entries that the import leaves where they are:\n"
            "  .hidden.wln: a hidden file\n"
            "  fifo.wln: a FIFO\n"
            "  hard.wln: a file with 2 links (a hard link)\n"
            "  link.wln: a symbolic link\n"
            "  notes.txt: not a packet name\n"
            "  sub.wln: a folder\n");
}

// Missing folders, an empty one and a damaged record are told, and nothing stops the status.
TEST_F(NetworkStatus, MissingFoldersAndADamagedRecordAreTold) {
  // fs::remove deletes a folder only when it is empty, which holds here because no session has run
  // yet.
  fs::remove(folder.path() / "OUT");
  fs::remove(folder.path() / "IN");
  // This file has the name of the message for 9:870/12 but not its content, and the expected text
  // counts nothing as waiting for that system.
  folder.Write("NET/2.msg", "not a message of the door");
  folder.Write("wnote.rcv", "Wallnote received posts\r\n12\tbroken");
  std::string output;
  // Problems are part of the report and not a failure, so the exit code stays 0.
  ASSERT_EQ(Status(output), 0);
  EXPECT_EQ(output,
            "InterBBS status of 9:870/1 (line 1 of NODE.DAT), 2026-03-05 14:07:09\n"
            "\n"
            "9:870/12\n"
            "  waiting: nothing\n"
            "  last post received: none, it has sent nothing yet\n"
            "\n"
            "9:871/3\n"
            "  waiting: nothing\n"
            "  last post received: none, it has sent nothing yet\n"
            "\n"
            "1:2/3\n"
            "  waiting: nothing\n"
            "  last post received: none, it has sent nothing yet\n"
            "\n"
            "problem: the outbound directory OUT is missing: its packets are not counted\n"
            "\n"
            "problem: wnote.rcv is damaged: what could not be read of it is not told (the next import writes it whole)\n"
            "\n"
            "problem: the inbound directory IN is missing\n");
  // The status neither creates the missing folder nor repairs the record; the text leaves the
  // rewriting to the next import.
  EXPECT_FALSE(folder.Exists("OUT"));
  EXPECT_EQ(folder.Read("wnote.rcv"), "Wallnote received posts\r\n12\tbroken");
}

TEST_F(NetworkStatus, AnEmptyOutboundAndAMissingNetmailFolderAreTold) {
  fs::remove(folder.path() / "NET");
  std::string output;
  ASSERT_EQ(Status(output), 0);
  EXPECT_NE(output.find("9:870/12\n  waiting: nothing\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\nproblem: the netmail directory NET is missing: its messages are not counted\n"), std::string::npos)
      << output;
  // OUT exists here without packets, and these words appear in the output only when the folder
  // itself is a problem.
  EXPECT_EQ(output.find("outbound directory"), std::string::npos) << "an empty outbound is no problem";
  EXPECT_NE(output.find("inbound IN: 0 packets for the next import; nothing that the import leaves\n"), std::string::npos)
      << output;
}

TEST_F(NetworkStatus, AnUnreadableNetmailFolderIsTold) {
  // Root is needed to switch users, and the check has to run as someone else because permission
  // bits do not stop root from reading a folder.
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "needs root to run a piece as another user";
  testing_support::OpenToEveryone(folder.path());
  for (const char* sub : {"IN", "OUT"}) testing_support::OpenToEveryone(folder.path() / sub);
  ::chmod(folder.path().c_str(), 0777);
  ::chmod((folder.path() / "NET").c_str(), 0700);
  // The set-up files must be readable to the other user, or the run would fail on them before it
  // reached NET, the one folder closed by mode 0700.
  for (const char* file : {"wall.cfg", "NODE.DAT"}) ::chmod((folder.path() / file).c_str(), 0644);
  std::string output;
  // The piece's result tells the failures apart: 1 when the status itself fails, 2 when it runs
  // but lacks the expected problem line.
  EXPECT_EQ(testing_support::RunAsOtherUser([&] {
              if (Status(output) != 0) return 1;
              return output.find("problem: the netmail directory NET cannot be read (DOS error 5): its messages are not "
                                 "counted\n") == std::string::npos
                         ? 2
                         : 0;
            }),
            0);
}

TEST_F(NetworkStatus, ASetUpThatCannotBeUsedIsRefused) {
  std::string output, notice;
  EXPECT_EQ(Status(output, &notice, {"--status", "now"}), 1);
  EXPECT_EQ(notice, "the word \"now\" does not belong with --status, which takes IBBS only");
  // IBBS is accepted beside --status, also when it comes first. This run needs NODE.DAT, so it
  // goes before the removal below.
  EXPECT_EQ(Status(output, &notice, {"IBBS", "--status"}), 0);
  fs::remove(folder.path() / "NODE.DAT");
  EXPECT_EQ(Status(output, &notice), 1);
  EXPECT_EQ(notice, "The SysOp needs to create the NODE.DAT file for Inter-BBS Support!");
}

}  // namespace
