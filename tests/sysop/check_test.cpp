// The sysop's check (wallnote CONFIG --check [IBBS]) run as the program runs it, on real
// files in a temporary folder: what it shows of a fit set-up, one problem line for each
// fault with the exit code 1, and nothing changed on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/session.h"
#include "host/line/line_settings.h"
#include "host/system/posix_files.h"
#include "host/system/settings_check.h"
#include "sysop/check/check.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

std::vector<std::string> ConfigLines() {
  return {"GAP", "DROP", "Test BBS", "unused", "0", "IN", "OUT", "NET", "10", "9", "11", "14", "15", "20", "Y"};
}

// DOOR.SYS of JOHN DOE at 2400 on COM1, level 50, 45 minutes, ANSI.
std::vector<std::string> DoorSysLines() {
  return {"COM1:", "2400", "8", "1", "Y", "Y", "Y", "Y", "Y", "JOHN DOE", "x", "x", "x", "x", "50", "x", "x", "x",
          "45", "GR"};
}

// The first line is the door's own address, so the result has `others` + 1 lines. NodeLines(2)
// gives 9:870/1 for the door itself, then 9:870/2 and 9:870/3 for the others. NodeLines(50) gives
// 51 lines, one system past the limit of 49 others.
std::vector<std::string> NodeLines(int others) {
  std::vector<std::string> lines = {"9:870/1"};
  for (int k = 2; k <= others + 1; ++k) lines.push_back("9:870/" + std::to_string(k));
  return lines;
}

// The host's facts as the program entry gathers them, from the Linux binding's own readers.
wall::HostFacts LinuxFacts(const std::map<std::string, std::string>& environment) {
  wall::HostFacts facts;
  facts.door_user = host::EffectiveUserName();
  facts.setting_problems = host::SettingFailures(environment, host::LinuxSettingChecks());
  const host::ComLineChoices choices = host::LineChoicesFromEnvironment(environment);
  // The choices are captured by value because facts.line_behind is called after this function has
  // returned. A reference to the local `choices` would dangle by then.
  facts.line_behind = [choices](int com_number, const host::LineHint& hint) {
    return host::ExpectedLineChoice(choices, com_number, hint);
  };
  return facts;
}

// Every file and folder under `root` with its bytes and time stamp.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // The key is the path relative to the root and the map is ordered, so two snapshots compare with
  // == whatever order the directory walk takes.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Folders get a time stamp too. Making or deleting an entry changes the stamp of the folder
    // around it, so even a scratch file that is gone again by the second snapshot can show up as a
    // difference.
    std::string state = std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
    // The bytes of ordinary files alone are read. A folder has none to stream, and opening a FIFO
    // here would wait for a writer.
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      state += std::string(std::istreambuf_iterator<char>(in), {});
    }
    files[fs::relative(entry.path(), root).string()] = state;
  }
  return files;
}

// A fit set-up in a fresh folder: the configuration, the drop file, the InterBBS folders and
// a NODE.DAT of two other systems, the caller on standard input and output.
struct CheckSetUp {
  CheckSetUp() {
    host.SetHasTerminal(false);
    folder.Write("wall.cfg", DosLines(ConfigLines()));
    folder.Write("DROP/DOOR.SYS", DosLines(DoorSysLines()));
    folder.Write("NODE.DAT", DosLines(NodeLines(2)));
    // These three folders start empty, and some tests count on it: fs::remove takes away a folder
    // just when nothing is in it. DROP is not in the list because it comes with the drop file
    // written above.
    for (const char* name : {"IN", "OUT", "NET"}) fs::create_directory(folder.path() / name);
    // Standard input and output stand behind COM1, so a fit set-up passes whether or not the
    // machine has a serial device. Tests of another line replace or erase this entry.
    environment["WALLNOTE_COM1"] = "stdio";
  }
  // Runs the check with "wall.cfg" as first argument and `words` after it, InterBBS mode being the
  // default. Files and `environment` are taken as they stand at the call, so a test must arrange
  // its fault first. The return value is the exit code and the report goes to `output`, which
  // nothing here clears between two runs.
  int RunCheck(const std::vector<std::string>& words = {"--check", "IBBS"}) {
    pc::PcSettings settings;
    settings.arguments = {"wall.cfg"};
    settings.arguments.insert(settings.arguments.end(), words.begin(), words.end());
    settings.environment = environment;
    settings.working_directory = folder.path().string();
    // The same environment map feeds both the settings and the host's facts. If they came from
    // different maps, the report could list one value and judge another.
    return wall::RunCheck(host, settings, LinuxFacts(environment), output);
  }
  std::string Path(const std::string& name) const { return (folder.path() / name).string(); }

  testing_support::TempFolder folder;
  host::FakeHost host;
  std::map<std::string, std::string> environment;
  std::string output;
};

// The set-up is a plain struct beside the gtest base so that it serves in two ways: a TEST_F uses
// its members directly, while the table tests build a new CheckSetUp for each row.
class Check : public ::testing::Test, public CheckSetUp {};

TEST_F(Check, AFitSetUpShowsTheSettingsTheSessionTheFoldersAndTheSystems) {
  ASSERT_EQ(RunCheck(), wall::kCheckPassed) << output;
  // Each expected piece follows from the fixture. With LockedBaud 0 the port runs at the caller's
  // own 2400. "system 2" is the third line of NODE.DAT, since the first line is the door's own
  // address. A wall file that does not exist yet is shown as such and still leaves the exit code
  // at passed.
  for (const std::string& shown : {
           std::string("   1 BbsType           \"GAP\""),
           std::string("   2 DropFileDir       \"DROP\""),
           std::string("   5 LockedBaud        0"),
           std::string("  10 BoxColor          9"),
           std::string("  14 MaxPosts          20"),
           std::string("  15 AllowHandles      Y"),
           std::string("drop file  " + Path("DROP/DOOR.SYS")),
           std::string("caller     \"JOHN DOE\""),
           std::string("level      50"),
           std::string("minutes    45"),
           std::string("ANSI       yes"),
           std::string("speed      2400 bps, the port at 2400"),
           std::string("port       COM1"),
           std::string("line       the caller on standard input and output (WALLNOTE_COM1)"),
           std::string("InboundDir        " + Path("IN") + "  found, writable"),
           std::string("the door's folder " + folder.path().string() + "  found, writable"),
           std::string("wnote.dat         " + Path("wnote.dat") + "  not found (the first post makes it)"),
           std::string("own address  \"9:870/1\""),
           std::string("system 2     \"9:870/3\""),
           std::string("WALLNOTE_COM1=stdio"),
           std::string("No problems found."),
       }) {
    EXPECT_NE(output.find(shown), std::string::npos) << "missing: " << shown << "\n" << output;
  }
  // A backslash anywhere in the report would mean that a path came out in DOS form, so the whole
  // text is searched rather than the path rows alone.
  EXPECT_EQ(output.find('\\'), std::string::npos) << "paths as the host has them\n" << output;
}

// WALLNOTE_DROP_DIR written in another case than the folder on disk, with a slash at its end:
// the check shows the folder and the file as the host has them, which a sysop can paste.
TEST_F(Check, PathsAreShownAsTheHostHasThem) {
  // The folder on disk is DROP. The setting says "drop/", and the rows expected below have neither
  // the lower case nor the closing slash.
  environment["WALLNOTE_DROP_DIR"] = Path("drop") + "/";
  ASSERT_EQ(RunCheck(), wall::kCheckPassed) << output;
  for (const std::string& shown : {"in force " + Path("DROP") + " from WALLNOTE_DROP_DIR",
                                   "drop file  " + Path("DROP/DOOR.SYS"),
                                   "drop file folder  " + Path("DROP") + "  found"}) {
    EXPECT_NE(output.find(shown), std::string::npos) << "missing: " << shown << "\n" << output;
  }
  EXPECT_EQ(output.find('\\'), std::string::npos) << output;
}

TEST_F(Check, HandlesRefusedOnLine15AreNoProblem) {
  std::vector<std::string> lines = ConfigLines();
  lines[14] = "N";
  folder.Write("wall.cfg", DosLines(lines));
  EXPECT_EQ(RunCheck(), wall::kCheckPassed) << output;
  EXPECT_NE(output.find("  15 AllowHandles      N"), std::string::npos) << output;
  EXPECT_NE(output.find("No problems found."), std::string::npos) << output;
}

TEST_F(Check, AWallTheDoorCanWriteIsNoProblem) {
  // With the file present its row changes from "not found (the first post makes it)" to "found,
  // writable". Both states pass, and a wall that exists but cannot be written is a fault in the
  // table below.
  folder.Write("wnote.dat", DosLines({"Amber", "one", "two"}));
  EXPECT_EQ(RunCheck(), wall::kCheckPassed) << output;
  EXPECT_NE(output.find("wnote.dat         " + Path("wnote.dat") + "  found, writable"), std::string::npos) << output;
}

// A table test in which each row spoils a fit set-up in one way. It checks in both directions: the
// expected parts must appear in the report, and no problem line may appear that matches none of
// them. A new row must therefore list a part for every problem line its fault causes, including
// those that follow from the first.
TEST_F(Check, EachFaultIsOneProblemLineSayingWhatToFix) {
  struct Case {
    const char* name;
    std::function<void(CheckSetUp&)> arrange;
    // Two entries may belong to one printed line, split where a temporary path stands between
    // them, or to two separate lines. The number of entries is therefore not the number of
    // problems.
    std::vector<std::string> problems;  // each a part of one problem line
    std::vector<std::string> words = {"--check", "IBBS"};
  };
  // These helpers return a lambda that runs later, inside the loop. The lines are captured by
  // value because the helper's parameter is gone by that time.
  const auto config = [](std::vector<std::string> lines) {
    return [lines](CheckSetUp& t) { t.folder.Write("wall.cfg", DosLines(lines)); };
  };
  // `line` counts from 1 as the messages do, so config_line(10, "20") changes index 9, BoxColor.
  // It must lie within 1-15, as the index is not checked.
  const auto config_line = [](std::size_t line, std::string text) {
    return [line, text](CheckSetUp& t) {
      std::vector<std::string> lines = ConfigLines();
      lines[line - 1] = text;
      t.folder.Write("wall.cfg", DosLines(lines));
    };
  };
  const auto node_dat = [](std::vector<std::string> lines) {
    return [lines](CheckSetUp& t) { t.folder.Write("NODE.DAT", DosLines(lines)); };
  };
  std::vector<std::string> five = ConfigLines();
  five.resize(5);
  std::vector<std::string> forty = ConfigLines();
  // Resizing from 15 to 40 appends 25 lines of "more". The first 15 stay fit, so the surplus is
  // the one thing to report.
  forty.resize(40, "more");
  std::vector<std::string> bad_node = NodeLines(2);
  bad_node[1] = "9:870";
  std::vector<std::string> long_node = NodeLines(2);
  // Seven characters of address and 300 zeros make 307, past the limit of 255. The start still
  // looks like an address, so it is the length that has to be noticed.
  long_node[2] = "9:870/3" + std::string(300, '0');
  const std::vector<Case> cases = {
      {"an empty configuration", config({}),
       {"Error in configuration--invalid BBS type '': line 1 names the BBS type, one of GAP, PCB",
        "the configuration has 0 lines of 15"}},
      {"five lines", config(five), {"the configuration has 5 lines of 15: the missing ones read as empty and 0"}},
      {"forty lines", config(forty), {"the configuration has 40 lines and the door reads 15: line 16 on is never read"}},
      {"a colour out of range", config_line(10, "20"), {"BoxColor (line 10) is 20: a colour is 0-15"}},
      {"black on black", config_line(12, "0"), {"AuthorColor (line 12) is 0, black on the black background"}},
      {"a setting that is no number", config_line(11, "yellow"),
       {"run-time error 106 (text where a number is required): setting on line 11 of wall.cfg is not a number"}},
      // every later number one line late: line 14's comes from "Y"
      {"an empty number line", config_line(9, ""),
       {"MinSecurityLevel (line 9) is empty: its number is taken from the next line",
        "setting on line 15 of wall.cfg is not a number"}},
      {"no post kept", config_line(14, "0"), {"MaxPosts (line 14) is 0: every save would drop the oldest post"}},
      {"line 5 not a number", config_line(5, "fast"),
       {"Error in configuration file 'wall.cfg': line 5 must be a number"}},
      {"an unknown BBS type", config_line(1, "MAXIMUS"), {"invalid BBS type 'MAXIMUS'"}},
      {"a missing drop file", [](CheckSetUp& t) { fs::remove(t.folder.path() / "DROP" / "DOOR.SYS"); },
       {"DOOR.SYS not found in ", "/DROP: the BBS writes DOOR.SYS there for each caller; check DropFileDir (line 2)"}},
      {"a missing drop file under WALLNOTE_DROP_DIR", [](CheckSetUp& t) {
         fs::create_directory(t.folder.path() / "elsewhere");
         t.environment["WALLNOTE_DROP_DIR"] = (t.folder.path() / "elsewhere").string();
       },
       {"/elsewhere: the BBS writes DOOR.SYS there for each caller; check WALLNOTE_DROP_DIR, or make a call first"}},
      {"a missing drop file folder under WALLNOTE_DROP_DIR", [](CheckSetUp& t) {
         t.environment["WALLNOTE_DROP_DIR"] = (t.folder.path() / "nowhere").string();
       },
       {"DOOR.SYS not found: there is no folder ", "; WALLNOTE_DROP_DIR names the folder the BBS writes DOOR.SYS to",
        "WALLNOTE_DROP_DIR names "}},
      {"MaxPosts above 100", config_line(14, "500"),
       {"MaxPosts (line 14) is 500: a wall keeps at most 100 posts, so the session takes 100; write 1-100"}},
      {"a DOOR32.SYS with a word for a number", [](CheckSetUp& t) {
         std::vector<std::string> lines = ConfigLines();
         lines[0] = "DOOR32";
         t.folder.Write("wall.cfg", DosLines(lines));
         t.folder.Write("DROP/DOOR32.SYS", DosLines({"2", "7", "fast", "Test 1.0", "1", "JOHN DOE", "Jo", "50", "45",
                                                     "1", "1"}));
       },
       {"/DROP/DOOR32.SYS: line 3 of DOOR32.SYS holds text where a number belongs"}},
      {"a read-only wall", [](CheckSetUp& t) {
         t.folder.Write("wnote.dat", DosLines({"Amber", "one", "two"}));
         fs::permissions(t.folder.path() / "wnote.dat", fs::perms::owner_read | fs::perms::group_read);
       },
       {"the door's user (" + host::EffectiveUserName() + ") cannot write ",
        "/wnote.dat: a caller's post would be lost with run-time error 5"}},
      {"a folder in place of the wall", [](CheckSetUp& t) { fs::create_directory(t.folder.path() / "wnote.dat"); },
       {"/wnote.dat is no ordinary file"}},
      {"a missing drop file folder", [](CheckSetUp& t) { fs::remove_all(t.folder.path() / "DROP"); },
       {"DOOR.SYS not found: there is no folder", "DropFileDir (line 2) names"}},
      {"a drop file that does not read", [](CheckSetUp& t) {
         std::vector<std::string> lines = DoorSysLines();
         lines[3] = "four";
         t.folder.Write("DROP/DOOR.SYS", DosLines(lines));
       },
       {"Could not read from file: "}},
      {"a file in place of the inbound folder", [](CheckSetUp& t) {
         // The empty folder has to go first, because a file cannot be written under a name that a
         // folder holds.
         fs::remove(t.folder.path() / "IN");
         t.folder.Write("IN", "not a folder");
       },
       {"InboundDir (line 6) names " + std::string(), "which is not a folder: make the folder or correct InboundDir"}},
      {"a missing netmail folder", [](CheckSetUp& t) { fs::remove(t.folder.path() / "NET"); },
       {"NetmailDir (line 8) names", "which is not found"}},
      {"an unknown COM line form", [](CheckSetUp& t) { t.environment["WALLNOTE_COM1"] = "serial:1"; },
       {"WALLNOTE_COM1 is \"serial:1\": it is none of stdio, fd:N, fd:N:raw, tcp:ADDRESS:PORT, connect:ADDRESS:PORT or a device path"}},
      {"a caller on a port the door lacks", [](CheckSetUp& t) {
         std::vector<std::string> lines = DoorSysLines();
         lines[0] = "COM7:";
         t.folder.Write("DROP/DOOR.SYS", DosLines(lines));
       },
       {"the drop file puts the caller on COM7: the door serves COM1-COM4"}},
      {"a missing serial device", [](CheckSetUp& t) { t.environment["WALLNOTE_COM1"] = "/dev/ttyNONE"; },
       {"there is no /dev/ttyNONE behind COM1"}},
      {"NODE.DAT missing", [](CheckSetUp& t) { fs::remove(t.folder.path() / "NODE.DAT"); },
       {"The SysOp needs to create the NODE.DAT file for Inter-BBS Support: write it in"}},
      {"NODE.DAT with a bad line", node_dat(bad_node), {"NODE.DAT has no zone:net/node address on line 2: each line holds one zone:net/node address"}},
      {"NODE.DAT with a line too long", node_dat(long_node), {"NODE.DAT has a line longer than 255 characters on line 3: each line"}},
      {"NODE.DAT of 50 other systems", node_dat(NodeLines(50)), {"NODE.DAT names more than 49 other systems: each line"}},
      {"a word that does not belong", [](CheckSetUp&) {}, {"the word \"extra\" does not belong with --check"},
       {"--check", "extra", "IBBS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files and environment start anew here, so the fault of one row cannot leak into the next.
    CheckSetUp t;  // a fresh set-up for each case
    c.arrange(t);
    EXPECT_EQ(t.RunCheck(c.words), wall::kCheckFoundProblems);
    for (const std::string& problem : c.problems) {
      EXPECT_NE(t.output.find(problem), std::string::npos) << "missing: " << problem << "\n" << t.output;
    }
    // each problem on a line of its own, and the count says how many; none but those expected
    std::size_t lines = 0;
    // The newline in the search text ties a match to the start of a line, so the word "problem: "
    // inside a message is not counted. Each search goes on from one past the last match.
    for (std::size_t at = t.output.find("\nproblem: "); at != std::string::npos; at = t.output.find("\nproblem: ", at + 1)) {
      ++lines;
      // `at` is the newline before the problem, so the text starts at at + 1 and ends before the
      // next newline. With newlines at 10 and 30 this takes 19 characters, 11 to 29.
      const std::string line = t.output.substr(at + 1, t.output.find('\n', at + 1) - at - 1);
      // The reverse of the check above: a printed problem must contain at least one expected part.
      // It catches extra complaints that a search for the expected ones would miss.
      EXPECT_TRUE(std::any_of(c.problems.begin(), c.problems.end(),
                              [&line](const std::string& part) { return line.find(part) != std::string::npos; }))
          << "a problem not expected: " << line;
    }
    // The printed total must agree with the lines counted here, and the noun with the number: "1
    // problem:" but "2 problems:".
    EXPECT_NE(t.output.find(std::to_string(lines) + (lines == 1 ? " problem:" : " problems:")), std::string::npos)
        << t.output;
  }
}

TEST_F(Check, TheLineBehindThePortIsTheOneTheSessionWouldChoose) {
  struct Case {
    const char* name;
    const char* bbs_type;
    std::vector<std::string> drop_file;
    std::string com1;  // WALLNOTE_COM1, "" for none
    std::string line;
  };
  const std::vector<std::string> door32_telnet = {"2", "7", "38400", "Test 1.0", "1", "JOHN DOE", "Jo", "50", "45", "1", "1"};
  std::vector<std::string> door32_stdio = door32_telnet;
  // Just the first line differs from the telnet file. The handle 7 and the speed 38400 stay, yet
  // the caller is now expected on standard input and output.
  door32_stdio[0] = "0";
  const std::vector<Case> cases = {
      {"no setting", "GAP", DoorSysLines(), "",
       "line       the serial device /dev/ttyS0 (no WALLNOTE_COM1: the port's own serial device)"},
      {"a telnet listener", "GAP", DoorSysLines(), "tcp:127.0.0.1:2323",
       "line       one telnet caller awaited on tcp 127.0.0.1 port 2323 (WALLNOTE_COM1)"},
      {"a raw socket", "GAP", DoorSysLines(), "fd:5:raw", "line       a caller on the socket of descriptor 5, no telnet (WALLNOTE_COM1)"},
      {"DOOR32.SYS's telnet handle", "DOOR32", door32_telnet, "",
       "line       a telnet caller on the socket of descriptor 7 (as the drop file says; no WALLNOTE_COM1)"},
      {"DOOR32.SYS comm type 0 with a speed", "DOOR32", door32_stdio, "",
       "line       the caller on standard input and output (as the drop file says; no WALLNOTE_COM1)"},
      {"a setting before DOOR32.SYS's handle", "DOOR32", door32_telnet, "stdio",
       "line       the caller on standard input and output (WALLNOTE_COM1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckSetUp t;
    std::vector<std::string> config = ConfigLines();
    config[0] = c.bbs_type;
    t.folder.Write("wall.cfg", DosLines(config));
    // In the DOOR32 rows the fixture's DOOR.SYS still lies in the folder, so those rows also show
    // that the BBS type picks the file.
    t.folder.Write(std::string(c.bbs_type) == "GAP" ? "DROP/DOOR.SYS" : "DROP/DOOR32.SYS", DosLines(c.drop_file));
    // The fixture sets this variable, so it must be erased for the rows that test its absence.
    t.environment.erase("WALLNOTE_COM1");
    if (!c.com1.empty()) t.environment["WALLNOTE_COM1"] = c.com1;
    // The exit code is left unchecked on purpose: whether /dev/ttyS0 exists or descriptor 5 is
    // open depends on the machine. The wording of the choice does not.
    t.RunCheck();
    EXPECT_NE(t.output.find(c.line), std::string::npos) << t.output;
    EXPECT_NE(t.output.find("port       COM1"), std::string::npos) << t.output;
  }
}

TEST_F(Check, BinaryJunkIsReportedAndNoControlByteReachesTheTerminal) {
  std::string junk;
  for (int round = 0; round < 4; ++round) {
    // Four rounds of the 256 byte values make 1024 bytes. 0x1A is swapped for 0x1B because it
    // marks the end of a DOS text file, and the junk after it might not be read at all.
    for (int byte = 0; byte < 256; ++byte) junk.push_back(static_cast<char>(byte == 0x1A ? 0x1B : byte));
  }
  folder.Write("wall.cfg", junk);
  environment["WALLNOTE_DROP_DIR"] = "DROP\x1b[2J\x7f\x1b]0;t\x07";
  environment["WALLNOTE_LOG"] = "log\x7f\n";
  EXPECT_EQ(RunCheck(), wall::kCheckFoundProblems);
  // The value must come back with its control bytes spelled out as \x and two hex digits, so the
  // sysop sees what is in the setting while the terminal does not act on it.
  EXPECT_NE(output.find("WALLNOTE_DROP_DIR=DROP\\x1b[2J\\x7f\\x1b]0;t\\x07"), std::string::npos) << output;
  EXPECT_NE(output.find("problem: "), std::string::npos) << output;
  for (const char c : output) {
    // Plain char may be signed, and a byte from 0x80 up would then be negative and fail the >=
    // 0x20 test. As unsigned values those bytes pass, and the bytes below 0x20 except newline
    // fail, as does 0x7F.
    const auto byte = static_cast<unsigned char>(c);
    ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << "control byte " << int(byte) << " in\n" << output;
  }
}

TEST_F(Check, OutsideInterBbsModeItsFilesAndFoldersAreNoProblem) {
  // Both removals are faults when the word IBBS is given, as the table above shows. Without it the
  // netmail row says why the folder does not matter, and NODE.DAT is not mentioned at all.
  fs::remove(folder.path() / "NODE.DAT");
  fs::remove(folder.path() / "NET");
  folder.Write("wall.cfg", DosLines(ConfigLines()));
  EXPECT_EQ(RunCheck({"--check"}), wall::kCheckPassed) << output;
  EXPECT_NE(output.find("NetmailDir        " + Path("NET") + "  not found (used in InterBBS mode only)"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("NODE.DAT"), std::string::npos) << output;
}

TEST_F(Check, ALocalDropFileIsASessionOnTheDoorsOwnTerminal) {
  std::vector<std::string> lines = DoorSysLines();
  lines[0] = "COM0:";
  folder.Write("DROP/DOOR.SYS", DosLines(lines));
  EXPECT_EQ(RunCheck(), wall::kCheckPassed) << output;
  EXPECT_NE(output.find("speed      0: a local session"), std::string::npos) << output;
}

// As root the permission bits do not stop writing; the check says what the kernel allows,
// which the test learns by writing there itself.
TEST_F(Check, AFolderTheDoorCannotWriteIsAProblemJustWhenTheKernelRefuses) {
  const fs::path out = folder.path() / "OUT";
  ASSERT_EQ(::chmod(out.c_str(), 0555), 0);
  const fs::path probe = out / "probe";
  bool writable = false;
  // Opening the stream creates the probe file if the kernel allows it. The temporary stream is
  // closed at the end of the condition, before the file is removed, so the folder is empty again
  // when the check runs.
  if (std::ofstream(probe).good()) {
    writable = true;
    fs::remove(probe);
  }
  const int code = RunCheck();
  ::chmod(out.c_str(), 0755);
  const std::string row = "OutboundDir       " + Path("OUT") + "  found, ";
  EXPECT_NE(output.find(row + (writable ? "writable" : "not writable")), std::string::npos) << output;
  // The comparison ties the message to the probe in both directions: it must be there when writing
  // was refused and absent when it was allowed.
  EXPECT_EQ(output.find("the door's user (" + host::EffectiveUserName() + ") cannot write in " + out.string()) !=
                std::string::npos,
            !writable)
      << output;
  EXPECT_EQ(code, writable ? wall::kCheckPassed : wall::kCheckFoundProblems) << output;
}

// The sysop's title as a session would show it: cut, read in part or not shown is a problem
// line each; sequences acted on only within the title are said, and are none.
TEST_F(Check, TheSysopsTitleIsJudgedAsTheSessionWouldShowIt) {
  // A SAUCE record is 128 bytes at the end of a file, starting with its mark and version. Offsets
  // 94 and 95 give the kind of data and file, and offset 96 is the low byte of the width, here 132
  // columns. The cast is needed because 132 does not fit a signed char.
  std::string sauce(128, '\0');
  sauce.replace(0, 7, "SAUCE00");
  sauce[94] = 1;
  sauce[95] = 1;
  sauce[96] = static_cast<char>(132);
  std::string tall;
  // Each of the 25 rows ends in CR LF, the last one too. The report must say 25 and not 26, so the
  // line end after the last row opens no new one.
  for (int row = 1; row <= 25; ++row) tall += "row " + std::to_string(row) + "\r\n";
  struct Case {
    const char* name;
    std::function<void(CheckSetUp&)> arrange;  // writes title.ans, or what stands there
    std::string shown;                         // part of the title's line
    std::string problem;                       // part of the one problem line; none when empty
  };
  const auto file = [](std::string bytes) { return [bytes](CheckSetUp& t) { t.folder.Write("title.ans", bytes); }; };
  // The numbers come from the bytes. "big" and 10 * 1024 * 1024 blanks are 10485763 bytes. The
  // cursor move to 30;1 followed by an x makes 30 rows. The 100 letters stay on one row because
  // the record allows 132 columns. In the fit title, 0x1A ends the text before the record.
  const std::vector<Case> cases = {
      {"a fit title", file("\x1b[1;33mHello\r\nthere\x1a" + sauce), "shown, 2 of 17 rows (its SAUCE record not shown)", ""},
      {"sequences that clear and scroll", file("\x1b[2J\x1b[1;5r\x1b[5S\x1b[30;1Hx\x1b[Hhi"), "2 sequences or control bytes passed over",
       "draws 30 rows: the title shows its first 17"},
      {"a missing file", [](CheckSetUp&) {}, "not found: the built-in title is shown",
       "title.ans, which is not found: the built-in title is shown in its place"},
      {"an empty file", file(""), "empty", "which is empty: the built-in title is shown in its place"},
      {"a FIFO", [](CheckSetUp& t) { ::mkfifo((t.folder.path() / "title.ans").c_str(), 0600); }, "no ordinary file",
       "which is no ordinary file with one name"},
      {"ten megabytes", file("big" + std::string(10 * 1024 * 1024, ' ')), "shown",
       "which is 10485763 bytes long: only its first 65536 are read"},
      {"wider than 80 columns", file(std::string(100, 'w') + "\r\n" + "\x1a" + sauce), "shown, 1 of 17 rows",
       "which draws 100 columns wide: the title shows its first 80"},
      {"longer than 17 rows", file(tall), "shown, 17 of 17 rows", "which draws 25 rows: the title shows its first 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckSetUp t;
    t.environment["WALLNOTE_TITLE"] = "title.ans";
    c.arrange(t);
    EXPECT_EQ(t.RunCheck(), c.problem.empty() ? wall::kCheckPassed : wall::kCheckFoundProblems) << t.output;
    // The setting is a relative name and the row must show the full path. The search for `shown`
    // starts at this position, so a word such as "empty" or "shown" earlier in the report cannot
    // satisfy it.
    const std::size_t title_line = t.output.find("  title             " + t.Path("title.ans"));
    ASSERT_NE(title_line, std::string::npos) << t.output;
    EXPECT_NE(t.output.find(c.shown, title_line), std::string::npos) << "missing: " << c.shown << "\n" << t.output;
    if (!c.problem.empty()) {
      // The count and the problem line are matched as one text, which proves that the title is the
      // single fault reported.
      EXPECT_NE(t.output.find("1 problem:\nproblem: WALLNOTE_TITLE names " + t.Path("title.ans")), std::string::npos)
          << t.output;
      EXPECT_NE(t.output.find(c.problem), std::string::npos) << "missing: " << c.problem << "\n" << t.output;
    }
  }
}

TEST_F(Check, TheSysopsScreensAreShownWhenSetAndWhenNot) {
  ASSERT_EQ(RunCheck(), wall::kCheckPassed) << output;
  for (const std::string& shown : {std::string("  title             (none: the built-in title"),
                                   std::string("  low-level line    (none: a caller below the posting level sees no word why)"),
                                   std::string("  after a save      the door ends at once")}) {
    EXPECT_NE(output.find(shown), std::string::npos) << "missing: " << shown << "\n" << output;
  }
  // The text holds an escape sequence and a bell. Both must vanish from the quoted line as a
  // whole, leaving no "[1m" behind, and the row says that something was dropped.
  environment["WALLNOTE_LOW_LEVEL_TEXT"] = "Ask \x1b[1mthe sysop\x07";
  environment["WALLNOTE_SHOW_AFTER_SAVE"] = "yes";
  ASSERT_EQ(RunCheck(), wall::kCheckPassed) << output;
  for (const std::string& shown : {std::string("  low-level line    \"Ask the sysop\" (control bytes dropped)"),
                                   std::string("  after a save      the wall again from the new post, then the door ends")}) {
    EXPECT_NE(output.find(shown), std::string::npos) << "missing: " << shown << "\n" << output;
  }
}

TEST_F(Check, ATerminationSignalEndsTheWholeCheck) {
  // Signal 15 is SIGTERM, raised at the very start. The expected code is 128 + 15 = 143, the usual
  // shell form for a program ended by a signal, and a check cut short must not claim that it found
  // no problems.
  host.SignalAt(0, 15);
  EXPECT_EQ(RunCheck(), 128 + 15);
  EXPECT_EQ(output.find("No problems found."), std::string::npos) << output;
}

TEST_F(Check, ItChangesNothingAndMakesNoLog) {
  // A file waits in the inbound folder so that the snapshot can tell whether the check takes it
  // in, moves it or deletes it.
  folder.Write("IN/12345678.WLN", DosLines({"Amber", "one", "two", "*Origin: Far BBS 9:870/2"}));
  environment["WALLNOTE_LOG"] = "check.log";
  fs::remove(folder.path() / "DROP" / "DOOR.SYS");  // a fault on the way changes nothing either
  // Taken after the last change the test makes itself, so a difference can come from the check
  // alone.
  const auto before = Snapshot(folder.path());
  EXPECT_EQ(RunCheck(), wall::kCheckFoundProblems);
  EXPECT_EQ(Snapshot(folder.path()), before);
  // The snapshots cover these two files already. Naming them makes a failure say which one
  // appeared.
  EXPECT_FALSE(folder.Exists("check.log"));
  EXPECT_FALSE(folder.Exists("wnote.dat"));
  EXPECT_NE(output.find("WALLNOTE_LOG=check.log"), std::string::npos) << output;
}

// ---------------------------------------------------------------- the sysop's lists

TEST_F(Check, TheListsAreShownPatternByPattern) {
  // The first line is a remark and is not listed, but it still counts: the patterns are numbered 2
  // to 4 as in the file. A leading "-" masks, "!" makes an exception, and a bare pattern refuses.
  folder.Write("words.can", DosLines({"; words", "darn*", "-heck", "!hecks"}));
  folder.Write("callers.can", DosLines({"Darth*"}));
  environment["WALLNOTE_WORD_FILTER"] = "words.can";
  // One list is given by a relative name and the other by a full path. Both must be shown as full
  // paths.
  environment["WALLNOTE_BANNED_CALLERS"] = Path("callers.can");
  ASSERT_EQ(RunCheck(), wall::kCheckPassed) << output;
  // The three sections are compared as one text, so their order and spacing count, and an extra
  // row between them would fail the test.
  const std::string expected = "\nWord list (WALLNOTE_WORD_FILTER)\n"
                               "  file  " + Path("words.can") + "\n"
                               "  line 2     refuse       \"darn*\"\n"
                               "  line 3     mask         \"-heck\"\n"
                               "  line 4     exception    \"!hecks\"\n"
                               "\nList of banned callers (WALLNOTE_BANNED_CALLERS)\n"
                               "  file  " + Path("callers.can") + "\n"
                               "  line 1     may not post \"Darth*\"\n"
                               "\nList of banned systems (WALLNOTE_BANNED_SYSTEMS)\n"
                               "  (not set: off)\n";
  EXPECT_NE(output.find(expected), std::string::npos) << output;
}

TEST_F(Check, AnEmptyPatternIsRefused) {
  folder.Write("words.can", DosLines({"darn", "  !  "}));
  environment["WALLNOTE_WORD_FILTER"] = "words.can";
  ASSERT_EQ(RunCheck(), wall::kCheckFoundProblems) << output;
  EXPECT_NE(output.find("problem: WALLNOTE_WORD_FILTER names " + Path("words.can") +
                        ": line 2 holds an empty pattern; the door would end every session with this message\n"),
            std::string::npos)
      << output;
}

TEST_F(Check, ABanOnWhatIsNoAddressAndAListThatIsNoneAreProblems) {
  folder.Write("systems.can", DosLines({"9:870/*", "Far BBS"}));
  environment["WALLNOTE_BANNED_SYSTEMS"] = "systems.can";
  // Opening a FIFO for reading waits until someone writes to it. The check has to look at the kind
  // of file first, or this test would hang instead of failing.
  ASSERT_EQ(mkfifo(Path("callers.can").c_str(), 0600), 0);
  environment["WALLNOTE_BANNED_CALLERS"] = "callers.can";
  ASSERT_EQ(RunCheck(), wall::kCheckFoundProblems) << output;
  EXPECT_NE(output.find("problem: WALLNOTE_BANNED_SYSTEMS names " + Path("systems.can") +
                        ": line 2 is no FidoNet address: zone:net/node, zone:net/* or zone:*;"),
            std::string::npos)
      << output;
  // Both lists must be reported in the same run: the fault in one does not keep the other from
  // being judged.
  EXPECT_NE(output.find("problem: WALLNOTE_BANNED_CALLERS names " + Path("callers.can") +
                        ": it is no ordinary file (a link, a FIFO, a device or a folder);"),
            std::string::npos)
      << output;
}

TEST_F(Check, ALongListIsShownInPart) {
  std::vector<std::string> lines;
  for (int n = 0; n < 150; ++n) lines.push_back("word" + std::to_string(n));
  folder.Write("words.can", DosLines(lines));
  environment["WALLNOTE_WORD_FILTER"] = "words.can";
  ASSERT_EQ(RunCheck(), wall::kCheckPassed) << output;
  EXPECT_NE(output.find("  line 100   refuse       \"word99\"\n  (and 50 more patterns)\n"), std::string::npos)
      << output;
}

}  // namespace
