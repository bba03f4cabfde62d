// The README's set-up of each BBS package, run as written: its settings file and the door's
// command line with the BBS's own codes are read from the README itself, so the two cannot
// drift. Two nodes start from the one settings file, each with the drop file its BBS writes
// for it, and each node's session must take its caller from its own drop file and its line
// from that file (or from the settings), with its own console socket and its node in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "host/line/line_settings.h"
#include "host/system/settings_check.h"
#include "sysop/settings_file.h"

namespace {

using namespace drop_testing;

constexpr std::string_view kProgram = "/usr/bin/wallnote ";
constexpr std::string_view kDoorFolder = "/srv/bbs/doors/wallnote";
constexpr std::string_view kPackagesHeading = "## Setting it up on a BBS package\n";

std::string ReadmeText() {
  std::ifstream in(WALLNOTE_README, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The README's section of a package: from its heading to the next heading of its level or above.
std::string PackageSection(const std::string& readme, const std::string& heading) {
  const std::size_t packages = readme.find(kPackagesHeading);
  if (packages == std::string::npos) return "";
  const std::string title = "\n### " + heading + "\n";
  const std::size_t start = readme.find(title, packages);
  if (start == std::string::npos) return "";
  const std::size_t end = std::min(readme.find("\n### ", start + title.size()), readme.find("\n## ", start + title.size()));
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The n-th (from 0) fenced block of a kind (```ini) in a section, without its fences.
std::string FencedBlock(const std::string& section, const std::string& kind, int n) {
  const std::string fence = "```" + kind + "\n";
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = section.find(fence, at);
    if (at == std::string::npos) return "";
    at += fence.size();
  }
  return section.substr(at, section.find("```", at) - at);
}

// The n-th (from 0) command line of the door in a section, as the BBS's entry writes it: from
// the program up to the end of its code span, quotes, or the blanks before a menu's own words.
std::vector<std::string> DoorWords(const std::string& section, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = section.find(kProgram, i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  const std::size_t start = at + kProgram.size();
  std::size_t end = section.find_first_of("`\"\n", start);
  end = std::min(end, section.find("  ", start));
  std::istringstream words(section.substr(start, end - start));
  std::vector<std::string> out;
  for (std::string word; words >> word;) out.push_back(word);
  return out;
}

// ENiGMA's words: the quoted strings of the menu entry's `args` list.
std::vector<std::string> HjsonArgs(const std::string& section) {
  const std::size_t start = section.find("args: [");
  if (start == std::string::npos) return {};
  const std::size_t end = section.find(']', start);
  std::vector<std::string> out;
  for (std::size_t at = section.find('"', start); at < end; at = section.find('"', at)) {
    const std::size_t close = section.find('"', at + 1);
    out.push_back(section.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  return out;
}

// How a package's command line got its words.
enum class Words { kCommandLine, kHjsonArgs };

// One node's drop file as its BBS writes it.
struct NodeDrop {
  std::string path;   // absolute, as the BBS has it; it lies in the test's folder
  std::string bytes;
  std::string caller;         // the name the status line shows
  int security_level;
  std::string speed;          // as the status line shows it
  host::LineKind line;        // the line the node's session takes
  int socket = -1;            // the descriptor of a telnet line
  int logged_node = -1;       // the node the log names, from the drop file; -1: the node itself
};

struct BbsSetUp {
  const char* name;
  const char* heading;
  int settings_block;  // which ```ini block of the section is the settings file
  Words words;
  int command_line;    // which of the section's command lines (kCommandLine)
  // The BBS's codes on the command line, with what each stands for on a node: "node", the
  // node's drop file ("drop file") or its folder ("drop folder").
  std::map<std::string, std::string> codes;
  bool node_after;  // the BBS puts the node number after the command line
  std::vector<NodeDrop> nodes;
  std::string decoy_path = "";  // another drop file beside a node's, which must not be read
};
void PrintTo(const BbsSetUp& c, std::ostream* out) { *out << c.name; }

std::string Door32(const std::vector<std::string>& lines) { return JoinLines(lines, LineEnds::kCrLf); }

class BbsSetUps : public StartupToF9Test, public ::testing::WithParamInterface<BbsSetUp> {
 protected:
  // A path of the README in the test's folder: the door's folder is the folder itself, every
  // other absolute path a folder below it.
  std::string Rooted(const std::string& text) const {
    const std::string root = folder.path().string();
    if (text.compare(0, kDoorFolder.size(), kDoorFolder) == 0) return root + text.substr(kDoorFolder.size());
    if (!text.empty() && text[0] == '/') return root + text;
    return text;
  }
  // The settings file with each absolute path of a value rooted.
  std::string RootedSettings(const std::string& text) const {
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t equals = line.find(" = /");
      if (equals != std::string::npos) line = line.substr(0, equals + 3) + Rooted(line.substr(equals + 3));
      out += line + "\n";
    }
    return out;
  }
  static std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

  // The node's command line: the README's words with the BBS's codes filled in.
  std::vector<std::string> NodeWords(const BbsSetUp& c, const std::vector<std::string>& readme_words, int node,
                                     const NodeDrop& drop) const {
    std::vector<std::string> words;
    for (const std::string& word : readme_words) {
      const auto code = c.codes.find(word);
      if (code == c.codes.end()) {
        words.push_back(Rooted(word));
      } else {
        words.push_back(code->second == "node"        ? std::to_string(node)
                        : code->second == "drop file" ? Rooted(drop.path)
                                                      : Rooted(Folder(drop.path)));
      }
    }
    if (c.node_after) words.push_back(std::to_string(node));
    return words;
  }

  // Runs one node's session up to the sysop's F9 at its first wait; the status rows as last shown are kept.
  // Runs one node's session, its settings file taken as the program takes it; the door's
  // own settings are left as they were. Returns the exit code, -1 for a refused file.
  int RunNode(const std::vector<std::string>& words) {
    pc::PcSettings node_settings = settings;
    node_settings.arguments = words;
    problems = wall::ApplySettingsFile(node_settings, wall::FirstWordRead(node_settings), host::LinuxSettingChecks())
                   .problems;
    if (!problems.empty()) return -1;
    const pc::PcSettings given = settings;
    settings = node_settings;
    environment = settings.environment;
    const int code = RunStartupToF9(node_settings.arguments);
    settings = given;
    return code;
  }

  std::vector<std::string> problems;
  std::map<std::string, std::string> environment;  // the node's, as the settings file made it
};

TEST_P(BbsSetUps, TwoNodesFromOneSettingsFileEachWithItsOwnDropFileAndLine) {
  const BbsSetUp& c = GetParam();
  const std::string readme = ReadmeText();
  ASSERT_FALSE(readme.empty()) << WALLNOTE_README;
  const std::string section = PackageSection(readme, c.heading);
  ASSERT_FALSE(section.empty()) << "the README has no section \"" << c.heading << "\" under " << kPackagesHeading;
  const std::string settings_text = FencedBlock(section, "ini", c.settings_block);
  ASSERT_FALSE(settings_text.empty()) << "no settings file in the README's section " << c.heading;
  const std::vector<std::string> readme_words =
      c.words == Words::kHjsonArgs ? HjsonArgs(section) : DoorWords(section, c.command_line);
  ASSERT_FALSE(readme_words.empty()) << "no command line of the door in the README's section " << c.heading;
  for (const auto& [code, meaning] : c.codes) {
    EXPECT_NE(std::find(readme_words.begin(), readme_words.end(), code), readme_words.end())
        << "the README's command line has no " << code << " (" << meaning << ")";
  }
  if (c.node_after) {
    EXPECT_EQ(readme_words.back(), "--node") << "the BBS puts the node number after the README's command line";
  }
  folder.Write("wallnote.ini", RootedSettings(settings_text));
  std::filesystem::create_directories(folder.path() / "console");

  for (std::size_t i = 0; i < c.nodes.size(); ++i) {
    const int node = static_cast<int>(i) + 1;
    const NodeDrop& drop = c.nodes[i];
    SCOPED_TRACE("node " + std::to_string(node));
    folder.Write(Rooted(drop.path).substr(folder.path().string().size() + 1), drop.bytes);
    if (!c.decoy_path.empty()) {
      const std::string decoy = Rooted(Folder(drop.path) + c.decoy_path).substr(folder.path().string().size() + 1);
      folder.Write(decoy, "garbage that is no drop file\r\n");
    }
    const std::vector<std::string> words = NodeWords(c, readme_words, node, drop);
    const std::size_t hints_before = host.LineHints().size();
    const std::size_t ports_before = host.OpenedPorts().size();
    host.AttachLine(true);  // the caller has carrier
    ASSERT_EQ(RunNode(words), 0) << ::testing::PrintToString(problems) << "\n" << pc->runtime.ErrorLine()
                                                << "\n" << ScreenText(1, 3);
    // its own drop file: the caller, the level and the speed on the sysop's status line
    ASSERT_EQ(status_row1.substr(0, drop.caller.size() + 2), " " + drop.caller + " ")
        << "status line: " << status_row1 << "\nthe screen's first rows: " << ScreenText(1, 3);
    EXPECT_NE(status_row2.find("Security Level: " + std::to_string(drop.security_level) + " "), std::string::npos)
        << status_row2;
    EXPECT_NE(status_row2.find(drop.speed), std::string::npos) << status_row2;
    // its own line: the port the drop file names, behind it the line its settings and its drop file choose
    ASSERT_EQ(host.OpenedPorts().size(), ports_before + 1);
    const int port = host.OpenedPorts().back();
    host::LineHint hint;
    if (host.LineHints().size() > hints_before) hint = host.LineHints().back().second;
    const host::LineChoice line =
        host::ExpectedLineChoice(host::LineChoicesFromEnvironment(environment), port, hint);
    ASSERT_TRUE(line.Ok()) << line.failure;
    EXPECT_EQ(line.setting.kind, drop.line);
    if (drop.line == host::LineKind::kTelnetSocket) {
      EXPECT_EQ(line.setting.fd, drop.socket);
    }
    // its own console socket, and its node in the shared log
    EXPECT_EQ(environment["WALLNOTE_CONSOLE"], Rooted("/srv/bbs/doors/wallnote/console/node" + std::to_string(node) + ".sock"));
    const std::string log = folder.Read("wallnote.log");
    const int logged_node = drop.logged_node < 0 ? node : drop.logged_node;
    EXPECT_NE(log.find("node " + std::to_string(logged_node) + " start caller=\"" + drop.caller + "\""), std::string::npos)
        << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, BbsSetUps,
    ::testing::Values(
        // Synchronet: I/O method Standard, the caller on the door's standard input and output;
        // the node's folder from drop_dir with %N.
        BbsSetUp{"Synchronet", "Synchronet", 0, Words::kCommandLine, 0, {{"%#", "node"}}, false,
                 {NodeDrop{"/sbbs/node1/door32.sys",
                           Door32({"0", "0", "115200", "Synchronet 3.20", "7", "Jonathan Doe", "JOHNNY", "50", "58",
                                   "1", "1"}),
                           "JOHNNY", 50, "(115200)", host::LineKind::kStdio},
                  NodeDrop{"/sbbs/node2/door32.sys",
                           Door32({"0", "0", "38400", "Synchronet 3.20", "9", "Ann Other", "ANNIE", "30", "90", "1",
                                   "2"}),
                           "ANNIE", 30, "(38400)", host::LineKind::kStdio}}},
        // WWIV 5: the chain's %N and %E, DOOR32.SYS in the instance's temporary folder, its
        // minutes as seconds; the caller on stdio.
        BbsSetUp{"Wwiv5", "WWIV 5", 0, Words::kCommandLine, 0, {{"%N", "node"}, {"%E", "drop file"}}, false,
                 {NodeDrop{"/srv/bbs/wwiv/e/1/temp/door32.sys",
                           Door32({"0", "0", "38400", "WWIV 5.7.2", "1", "Jonathan Doe", "JOHNNY", "50", "3480", "1",
                                   "1"}),
                           "JOHNNY", 50, "(38400)", host::LineKind::kStdio},
                  NodeDrop{"/srv/bbs/wwiv/e/2/temp/door32.sys",
                           Door32({"0", "0", "57600", "WWIV 5.7.2", "4", "Ann Other", "ANNIE", "30", "5400", "1",
                                   "2"}),
                           "ANNIE", 30, "(57600)", host::LineKind::kStdio}}},
        // WWIV 5 with CHAIN.TXT: %C, and the caller's line from com1 = stdio; CHAIN.TXT names no
        // node, so the log says node 0.
        BbsSetUp{"Wwiv5ChainTxt", "WWIV 5", 1, Words::kCommandLine, 1, {{"%N", "node"}, {"%C", "drop file"}}, false,
                 {NodeDrop{"/srv/bbs/wwiv/e/1/temp/CHAIN.TXT",
                           JoinLines(WithChanges(ChainTxtLines(), {{3, "JOHN DOE"}, {11, "50"}, {20, "38400"}}),
                                     LineEnds::kLf),
                           "JOHN DOE", 50, "(38400)", host::LineKind::kStdio, -1, 0},
                  NodeDrop{"/srv/bbs/wwiv/e/2/temp/CHAIN.TXT",
                           JoinLines(WithChanges(ChainTxtLines(), {{3, "ANN OTHER"}, {11, "30"}, {20, "19200"}}),
                                     LineEnds::kLf),
                           "ANN OTHER", 30, "(19200)", host::LineKind::kStdio, -1, 0}}},
        // Mystic: D3 with %3 and %P, the caller's socket in DOOR32.SYS.
        BbsSetUp{"Mystic", "Mystic", 0, Words::kCommandLine, 0, {{"%3", "node"}, {"%P", "drop folder"}}, false,
                 {NodeDrop{"/mystic/temp1/door32.sys",
                           Door32({"2", "9", "38400", "Mystic BBS v1.12 A48", "3", "Jane Smith", "JaneS", "20", "120",
                                   "1", "1"}),
                           "JaneS", 20, "(38400)", host::LineKind::kTelnetSocket, 9},
                  NodeDrop{"/mystic/temp2/door32.sys",
                           Door32({"2", "11", "115200", "Mystic BBS v1.12 A48", "8", "Bob Baker", "Bobby", "40", "60",
                                   "1", "2"}),
                           "Bobby", 40, "(115200)", host::LineKind::kTelnetSocket, 11}}},
        // ENiGMA: {node} and {dropFilePath}, io: stdio, the handle 0 or -1.
        BbsSetUp{"Enigma", "ENiGMA½", 0, Words::kHjsonArgs, 0, {{"{node}", "node"}, {"{dropFilePath}", "drop file"}},
                 false,
                 {NodeDrop{"/srv/bbs/enigma/drop/node1/DOOR32.SYS",
                           JoinLines({"2", "-1", "115200", "ENiGMA 1/2 BBS", "1", "Ann Other", "annie", "30", "90",
                                      "1", "1"},
                                     LineEnds::kLf),
                           "annie", 30, "(115200)", host::LineKind::kStdio},
                  NodeDrop{"/srv/bbs/enigma/drop/node2/DOOR32.SYS",
                           JoinLines({"2", "0", "115200", "ENiGMA 1/2 BBS", "2", "Carl Dee", "carl", "60", "30", "1",
                                      "2"},
                                     LineEnds::kLf),
                           "carl", 60, "(115200)", host::LineKind::kStdio}}},
        // Talisman: the node number after the command line, the drop folder from %N, the
        // caller's socket in door32.sys.
        BbsSetUp{"Talisman", "Talisman", 0, Words::kCommandLine, 0, {}, true,
                 {NodeDrop{"/srv/bbs/talisman/temp/1/door32.sys",
                           JoinLines({"2", "5", "38400", "Talisman v0.52", "1", "Dave Ell", "dave", "20", "60", "1",
                                      "1"},
                                     LineEnds::kLf),
                           "dave", 20, "(38400)", host::LineKind::kTelnetSocket, 5},
                  NodeDrop{"/srv/bbs/talisman/temp/2/door32.sys",
                           JoinLines({"2", "6", "38400", "Talisman v0.52", "2", "Eve Eff", "eve", "30", "60", "1",
                                      "2"},
                                     LineEnds::kLf),
                           "eve", 30, "(38400)", host::LineKind::kTelnetSocket, 6}}},
        // Maximus NG: %k, each node's folder from a [node N] section, its other drop files
        // beside door32.sys.
        BbsSetUp{"MaximusNg", "Maximus NG", 0, Words::kCommandLine, 0, {{"%k", "node"}}, false,
                 {NodeDrop{"/srv/bbs/max/node01/door32.sys",
                           Door32({"2", "7", "57600", "Maximus NG 3.04", "1", "Fred Gee", "FRED", "100", "45", "1",
                                   "1"}),
                           "FRED", 100, "(57600)", host::LineKind::kTelnetSocket, 7},
                  NodeDrop{"/srv/bbs/max/node02/door32.sys",
                           Door32({"2", "8", "19200", "Maximus NG 3.04", "2", "Gail Aitch", "GAIL", "10", "45", "1",
                                   "2"}),
                           "GAIL", 10, "(19200)", host::LineKind::kTelnetSocket, 8}},
                 "Door.Sys"}),
    CaseName());

}  // namespace
