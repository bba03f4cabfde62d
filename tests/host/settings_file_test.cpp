#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/temp_folder.h"
#include "host/settings/migrated_settings.h"
#include "host/settings/resolved_settings.h"
#include "host/settings/setting_keys.h"
#include "host/settings/settings_file.h"
#include "host/system/settings_check.h"

namespace host::settings {
namespace {

// The text is handed over beside this name, which then shows up in problems and sources, as in
// wall.ini:6.
constexpr const char* kFile = "wall.ini";

// A settings file whose first lines are comments, as the fifteen-line form never has.
std::string Ini(const std::string& body) { return "; Wallnote\n; settings\n; of the\n; test\n" + body; }

// Builds a request as the door would from its command line: the settings file comes first among
// the arguments and the given words follow. The two callbacks are small ones of the test's own, so
// the results here do not hang on the host's real checks.
Resolved Resolve(const std::string& text, std::vector<std::string> words = {},
                 std::map<std::string, std::string> environment = {}) {
  ResolveRequest request;
  request.path = kFile;
  request.text = text;
  request.arguments = {kFile};
  for (std::string& word : words) request.arguments.push_back(std::move(word));
  request.environment = std::move(environment);
  // An empty answer means the value is taken. Other text is the reason for refusing it, and the
  // resolver puts the file and line in front; the row variable_refused expects this wording
  // exactly.
  request.check = [](std::string_view key, std::string_view value) -> std::string {
    if (key == "charset" && value != "cp437" && value != "utf8" && value != "auto") {
      return "\"charset\" is \"" + std::string(value) + "\": it takes cp437, utf8 or auto";
    }
    return "";
  };
  // One name is known as a drop file. For another name the answer is empty, which is how /given
  // can stand for a folder.
  request.bbs_type_of_drop_file = [](std::string_view name) { return name == "door32.sys" ? std::string("DOOR32") : ""; };
  return ResolveSettings(request);
}

// The line of `source` that sets `key`, "" when none does.
std::string SourceOf(const Resolved& resolved, const std::string& key) {
  for (const std::string& line : resolved.sources) {
    // The blank after the key is part of the match, so a key that merely starts with the same
    // letters is not taken for it.
    if (line.compare(0, key.size() + 1, key + " ") == 0) return line;
  }
  return "";
}

// Gives one line of the configuration, counted from 1. Asking past the end gives an empty string,
// because the last line is closed by a newline and the read after it clears the text.
std::string Line(const std::string& configuration, int number) {
  std::istringstream lines(configuration);
  std::string line;
  for (int i = 0; i < number && std::getline(lines, line); ++i) {
  }
  // The configuration's lines end in CR LF and getline takes off the LF alone.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

struct PrecedenceCase {
  const char* name;
  // Each flag says whether that place sets drop_dir; with all four false the default must show
  // through.
  bool in_main, in_node, in_environment, on_command_line;
  const char* value;   // what line 2 and WALLNOTE_DROP_DIR end as
  const char* source;  // where the check says it came from
};

class Precedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(Precedence, TheCommandLineWinsOverTheEnvironmentOverTheFileOverTheDefault) {
  const PrecedenceCase& c = GetParam();
  std::string body = "[wallnote]\n";
  if (c.in_main) body += "drop_dir = /main\n";
  // The section is written even when it stays empty, so a node section without keys must not hide
  // the value from [wallnote].
  body += "[node 3]\n";
  if (c.in_node) body += "drop_dir = /node%N\n";
  std::vector<std::string> words = {"--node", "3"};
  if (c.on_command_line) words.insert(words.end(), {"--drop", "/given"});
  std::map<std::string, std::string> environment;
  if (c.in_environment) environment["WALLNOTE_DROP_DIR"] = "/variable";
  const Resolved resolved = Resolve(Ini(body), words, environment);
  // The message is evaluated when the assertion fails and not otherwise, so front() is not called
  // on an empty list.
  ASSERT_TRUE(resolved.problems.empty()) << resolved.problems.front();
  EXPECT_EQ(Line(resolved.configuration, 2), c.value);
  EXPECT_EQ(SourceOf(resolved, "drop_dir"), std::string("drop_dir = ") + c.value + "  (" + c.source + ")");
  // --node and --drop are used up by the resolver; just the settings file is left for the door.
  EXPECT_EQ(resolved.arguments, std::vector<std::string>{kFile});
  ASSERT_EQ(resolved.node, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Precedence,
    ::testing::Values(PrecedenceCase{"nothing", false, false, false, false, ".", "default"},
                      PrecedenceCase{"main", true, false, false, false, "/main", "wall.ini:6"},
                      PrecedenceCase{"node", true, true, false, false, "/node3", "wall.ini:8"},
                      PrecedenceCase{"node_alone", false, true, false, false, "/node3", "wall.ini:7"},
                      PrecedenceCase{"environment", true, true, true, false, "/variable", "WALLNOTE_DROP_DIR"},
                      PrecedenceCase{"command_line", true, true, true, true, "/given", "command line --drop"},
                      PrecedenceCase{"command_line_alone", false, false, false, true, "/given", "command line --drop"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The environment wins key by key and not for the file as a whole: with WALLNOTE_CHARSET set to
// cp437, wrap still comes from the file.
TEST(SettingsFile, AWallnoteSettingInTheFileGoesToTheEnvironmentUnlessTheEnvironmentHasIt) {
  const std::string text = Ini("[wallnote]\ncharset = utf8\nwrap = vt\n");
  const Resolved from_file = Resolve(text);
  EXPECT_EQ(from_file.environment.at("WALLNOTE_CHARSET"), "utf8");
  EXPECT_EQ(SourceOf(from_file, "charset"), "charset = utf8  (wall.ini:6)");
  const Resolved from_variable = Resolve(text, {}, {{"WALLNOTE_CHARSET", "cp437"}});
  EXPECT_EQ(from_variable.environment.at("WALLNOTE_CHARSET"), "cp437");
  EXPECT_EQ(from_variable.environment.at("WALLNOTE_WRAP"), "vt");
  EXPECT_EQ(SourceOf(from_variable, "charset"), "charset = cp437  (WALLNOTE_CHARSET)");
}

TEST(SettingsFile, TheFifteenLinesComeFromTheKeysAndTheirDefaults) {
  const Resolved resolved =
      Resolve(Ini("[wallnote]\nbbs_type = GAP\nbbs_name = Demo BBS\nlocked_speed = 38400\nhandles = no\n[node 2]\nmax_posts=5\n"),
              {"--node", "2", "/L"});
  ASSERT_TRUE(resolved.problems.empty()) << resolved.problems.front();
  EXPECT_EQ(resolved.configuration,
            "GAP\r\n.\r\nDemo BBS\r\n\r\n38400\r\ninbound\r\noutbound\r\nnetmail\r\n0\r\n9\r\n11\r\n14\r\n15\r\n5\r\nN\r\n");
  // A word that is no setting, here /L, is passed on in its place after the file, while --node and
  // its number are taken out.
  EXPECT_EQ(resolved.arguments, (std::vector<std::string>{kFile, "/L"}));
}

TEST(SettingsFile, ADropFilesPathNamesItsFolderAndTheBbsType) {
  const Resolved resolved = Resolve(Ini("[wallnote]\nbbs_type = GAP\n"), {"--drop", "/srv/bbs/node1/door32.sys"});
  ASSERT_TRUE(resolved.problems.empty()) << resolved.problems.front();
  EXPECT_EQ(Line(resolved.configuration, 1), "DOOR32");
  EXPECT_EQ(Line(resolved.configuration, 2), "/srv/bbs/node1");
}

TEST(SettingsFile, AKeyOfANodeThatIsNotThisOneIsNotTaken) {
  const Resolved resolved = Resolve(Ini("[wallnote]\nmax_posts = 7\n[node 4]\nmax_posts = 9\n"), {"--node", "3"});
  ASSERT_TRUE(resolved.problems.empty()) << resolved.problems.front();
  EXPECT_EQ(Line(resolved.configuration, 14), "7");
}

struct BadCase {
  const char* name;
  std::string text;
  std::vector<std::string> words;
  const char* problem;  // the whole first problem
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

// The first problem is compared as a whole and further ones are allowed, so a row does not depend
// on what else its text may cause.
TEST_P(BadInput, IsSaidWithTheFileAndLine) {
  const BadCase& c = GetParam();
  const Resolved resolved = Resolve(c.text, c.words);
  ASSERT_FALSE(resolved.problems.empty());
  EXPECT_EQ(resolved.problems.front(), c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCase{"key_without_equals", Ini("[wallnote]\nbbs_name Demo\n"), {},
                "wall.ini:6: no \"=\" on this line: write key = value, or start a comment with ;"},
        BadCase{"section_never_closed", Ini("[wallnote\nbbs_name = Demo\n"), {},
                "wall.ini:5: a section that is never closed: write it as [name]"},
        BadCase{"megabyte_line", Ini("[wallnote]\nbbs_name = " + std::string(1 << 20, 'x') + "\n"), {},
                "wall.ini:6: a line of 1048587 bytes: a line holds at most 198"},
        BadCase{"nul_byte", Ini(std::string("[wallnote]\nbbs_name = a\0b\n", 26)), {},
                "wall.ini:6: a NUL byte: a settings file is text"},
        BadCase{"node_mark_without_node", Ini("[wallnote]\ndrop_dir = /srv/node%N\n"), {},
                "wall.ini:6: %N in \"drop_dir\" with no node known: give the node on the command line, --node N"},
        BadCase{"node_0", Ini("[wallnote]\n"), {"--node", "0"}, "--node 0: a node number is 1-99999"},
        BadCase{"node_minus_1", Ini("[wallnote]\n"), {"--node", "-1"}, "--node -1: a node number is 1-99999"},
        BadCase{"node_100000", Ini("[wallnote]\n"), {"--node", "100000"}, "--node 100000: a node number is 1-99999"},
        BadCase{"section_node_0", Ini("[node 0]\nmax_posts = 3\n"), {}, "wall.ini:5: [node 0]: a node number is 1-99999"},
        BadCase{"section_node_minus_1", Ini("[node -1]\n"), {}, "wall.ini:5: [node -1]: a node number is 1-99999"},
        BadCase{"section_node_100000", Ini("[node 100000]\n"), {}, "wall.ini:5: [node 100000]: a node number is 1-99999"},
        BadCase{"node_without_number", Ini("[wallnote]\n"), {"--node"},
                "--node takes the node number: wallnote wall.ini --node N"},
        // No key includes another file: a value naming the file itself is an unknown key.
        BadCase{"include_of_itself", Ini("[wallnote]\ninclude = wall.ini\n"), {},
                "wall.ini:6: unknown key \"include\" (see wallnote --help)"},
        BadCase{"typo", Ini("[wallnote]\ncharst = utf8\n"), {}, "wall.ini:6: unknown key \"charst\"; did you mean \"charset\"?"},
        BadCase{"unknown_section", Ini("[wallnote]\n[nodes]\nwrap = vt\n"), {},
                "wall.ini:6: unknown section [nodes]: the sections are [wallnote] and [node N]"},
        BadCase{"duplicate_key", Ini("[wallnote]\nmax_posts = 3\nmax_posts = 4\n"), {},
                "wall.ini:7: \"max_posts\" again in [wallnote] (first on line 6)"},
        BadCase{"duplicate_section", Ini("[node 2]\n[node 2]\n"), {}, "wall.ini:6: section [node 2] again (first on line 5)"},
        BadCase{"colour_out_of_range", Ini("[wallnote]\nframe_color = 16\n"), {},
                "wall.ini:6: \"frame_color\" is \"16\": it takes a whole number from 1 to 15"},
        BadCase{"not_a_number", Ini("[wallnote]\npost_level = ten\n"), {},
                "wall.ini:6: \"post_level\" is \"ten\": it takes a whole number from -32768 to 32767"},
        BadCase{"handles_word", Ini("[wallnote]\nhandles = maybe\n"), {}, "wall.ini:6: \"handles\" is \"maybe\": it takes yes or no"},
        BadCase{"variable_refused", Ini("[wallnote]\ncharset = utf-16\n"), {},
                "wall.ini:6: \"charset\" is \"utf-16\": it takes cp437, utf8 or auto"},
        BadCase{"key_before_section", Ini("wrap = vt\n"), {},
                "wall.ini:5: \"wrap\" stands before any section: start the file with [wallnote]"},
        BadCase{"control_byte", Ini("[wallnote]\nbbs_name = a\x1b[2Jb\n"), {}, "wall.ini:6: \"bbs_name\" holds a control byte"},
        BadCase{"lone_cr", Ini("[wallnote]\rbbs_name = a\r"), {}, "wall.ini:5: a CR within the line: lines end in LF or CR LF"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The 11 characters of "bbs_name = " and 190 letters make 201, three over the limit. Exactly one
// problem is expected: if the line were cut, the rest could be read as a line of its own and bring
// a second.
TEST(SettingsFile, ALineLongerThanTheParserTakesIsRefusedNotCut) {
  const Resolved resolved = Resolve(Ini("[wallnote]\nbbs_name = " + std::string(190, 'x') + "\n"));
  ASSERT_EQ(resolved.problems.size(), 1U);
  EXPECT_EQ(resolved.problems.front(), "wall.ini:6: a line of 201 bytes: a line holds at most 198");
}

// Nobody writes to this FIFO, so a plain blocking open for reading would wait for ever and the
// test would hang. A missing file has an outcome of its own, so that a caller can tell it from one
// that is refused.
TEST(SettingsFileRead, AFolderAndAFifoAreRefusedWithoutWaiting) {
  testing_support::TempFolder folder;
  const std::string fifo = (folder.path() / "fifo.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const FileRead from_fifo = ReadSettingsBytes(fifo);
  EXPECT_EQ(from_fifo.outcome, FileRead::Outcome::kRefused);
  EXPECT_EQ(from_fifo.failure, "is a FIFO, not a settings file");
  const FileRead from_folder = ReadSettingsBytes(folder.path().string());
  EXPECT_EQ(from_folder.outcome, FileRead::Outcome::kRefused);
  EXPECT_EQ(from_folder.failure, "is a folder, not a settings file");
  EXPECT_EQ(ReadSettingsBytes((folder.path() / "none.ini").string()).outcome, FileRead::Outcome::kMissing);
  folder.Write("wall.ini", "[wallnote]\n");
  const FileRead read = ReadSettingsBytes((folder.path() / "wall.ini").string());
  EXPECT_EQ(read.outcome, FileRead::Outcome::kRead);
  EXPECT_EQ(read.bytes, "[wallnote]\n");
}

TEST(SettingsFileRead, AnUnreadableFileIsRefused) {
  // Permission bits do not stop root from reading, so the refusal could not be seen there.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000";
  testing_support::TempFolder folder;
  const std::string locked = (folder.path() / "locked.ini").string();
  folder.Write("locked.ini", "[wallnote]\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const FileRead unreadable = ReadSettingsBytes(locked);
  EXPECT_EQ(unreadable.outcome, FileRead::Outcome::kRefused);
  EXPECT_EQ(unreadable.failure, "cannot be read: Permission denied");
}

// Reads a file of the source tree under WALLNOTE_SOURCE_ROOT, byte for byte. A file that does not
// open is recorded as a failure and gives an empty text, so the caller's comparisons go on.
std::string SourceFile(const std::string& name) {
  std::ifstream file(std::string(WALLNOTE_SOURCE_ROOT) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The example is compared whole with what the list of keys produces, so a change to the list needs
// the example made again. It is then turned into live settings and resolved.
TEST(SettingKeys, TheExampleSettingsFileIsTheOneTheListMakesAndNamesEveryKey) {
  const std::string example = SourceFile("examples/wallnote.ini");
  EXPECT_EQ(example, ExampleSettingsFile()) << "examples/wallnote.ini is not what the list of settings makes";
  for (const SettingKey& key : SettingKeys()) {
    // A family's name is just the start of its members' names, so the letter c is added to it: a
    // family drive_ would be looked for as ";drive_c =". The newline in front ties the match to
    // the start of a line.
    const std::string written = ";" + std::string(key.name) + (key.family ? "c" : "") + " =";
    EXPECT_NE(example.find("\n" + written), std::string::npos) << key.name;
  }
  // every value the example shows is the default: read as it is with the ; taken off, it
  // is a settings file the door takes
  std::string uncommented;
  std::istringstream lines(example);
  for (std::string line; std::getline(lines, line);) {
    // A setting has its name right after the ; so its first blank comes later than position 1:
    // ";wrap = auto" has it at 5. Prose written as "; text" has it at 1 and stays a comment. Lines
    // that speak of a node stay comments as well, since no node is given here and %N without one
    // is a problem.
    if (line.size() > 1 && line[0] == ';' && line.find(" =") != std::string::npos && line.find(' ') > 1 &&
        line.find("node") == std::string::npos && line.find("com1 = connect") == std::string::npos) {
      line.erase(0, 1);
    }
    // getline took the newline off, so it is put back to keep the lines apart.
    uncommented += line + "\n";
  }
  const Resolved resolved = Resolve(uncommented);
  EXPECT_TRUE(resolved.problems.empty()) << resolved.problems.front();
}

TEST(SettingKeys, TheManPageAndTheReadmeNameEveryKey) {
  const std::string man = SourceFile("man/wallnote.1");
  const std::string readme = SourceFile("README.md");
  for (const SettingKey& key : SettingKeys()) {
    // In the README a family stands once, with <letter> in the place of its last character; the
    // man page is searched for the bare start of the name.
    const std::string name = std::string(key.name) + (key.family ? "<letter>" : "");
    EXPECT_NE(man.find(".B " + std::string(key.name)), std::string::npos) << "man page: " << name;
    EXPECT_NE(readme.find("| `" + name + "` |"), std::string::npos) << "README: " << name;
  }
}

// NearestKey forgives a spelling, KeyNamed does not. drive_1 gets the suggestion drive_c but is
// itself no key, because the family takes exactly one letter; drive_dd fails for the same reason.
// Case does not matter, and a word near to nothing gives an empty suggestion.
TEST(SettingKeys, ATypoFindsTheNearestKeyAndAFamilyItsMember) {
  EXPECT_EQ(NearestKey("frame_colour"), "frame_color");
  EXPECT_EQ(NearestKey("drive-d"), "drive_d");
  EXPECT_EQ(NearestKey("drive_1"), "drive_c");
  EXPECT_EQ(KeyNamed("drive_1"), nullptr);
  EXPECT_EQ(NearestKey("something"), "");
  ASSERT_NE(KeyNamed("DRIVE_D"), nullptr);
  EXPECT_EQ(KeyNamed("drive_dd"), nullptr);
  EXPECT_EQ(VariableOfKey("drive_d"), "WALLNOTE_DRIVE_D");
}

TEST(MigratedSettings, TheOldLinesAndTheEnvironmentBecomeASettingsFileThatResolvesToTheSameLines) {
  const std::vector<std::string> old = {"GAP",  "C:\\BBS\\NODE1", "Demo BBS", "line 4", "0  locked", "in", "out", "net",
                                        "10", "9", "11", "14", "15", "20  posts", "Yes"};
  const std::string text = MigratedSettingsFile("old.cfg", old, {{"WALLNOTE_CHARSET", "utf8"}, {"WALLNOTE_DROP_DIR", "/srv/n1"}});
  const Resolved resolved = Resolve(Ini(text));
  ASSERT_TRUE(resolved.problems.empty()) << resolved.problems.front();
  EXPECT_EQ(resolved.configuration,
            "GAP\r\n/srv/n1\r\nDemo BBS\r\n\r\n0\r\nin\r\nout\r\nnet\r\n10\r\n9\r\n11\r\n14\r\n15\r\n20\r\nY\r\n");
  EXPECT_EQ(resolved.environment.at("WALLNOTE_CHARSET"), "utf8");
  EXPECT_NE(text.find("; from WALLNOTE_DROP_DIR, which stood for line 2\n"), std::string::npos);
}

TEST(MigratedSettings, AValueTheFileWouldNotKeepWholeIsPointedOut) {
  std::vector<std::string> old(15, "0");
  old[2] = "Joe's BBS ; the best";
  old[5] = "inbound";
  const std::string text = MigratedSettingsFile("old.cfg", old, {});
  EXPECT_NE(text.find("; line 3 has blanks at an end or a ; after a blank"), std::string::npos) << text;
  EXPECT_EQ(text.find("; line 6 has"), std::string::npos) << text;
}

}  // namespace
}  // namespace host::settings

namespace host::settings {
namespace {

// The Linux binding's checks and the list agree: each check's setting is a key of the list,
// and each WALLNOTE_ key is checked (those read above the host are checked by the composition).
TEST(SettingKeys, EachCheckOfTheLinuxBindingIsAKeyAndEachKeyOfItsIsChecked) {
  const SettingChecks checks = LinuxSettingChecks();
  for (const SettingCheck& check : checks) {
    // A family's check name needs one more character to be a key, and some families take a digit
    // where others take a letter. Both forms are tried and one match is enough; for a single
    // setting the two are the same. The names are in capitals here, so this relies on KeyNamed
    // ignoring case.
    const std::string key = check.name.substr(kSettingPrefix.size()) + (check.family ? "1" : "");
    const std::string letter_key = check.name.substr(kSettingPrefix.size()) + (check.family ? "c" : "");
    EXPECT_TRUE(KeyNamed(key) != nullptr || KeyNamed(letter_key) != nullptr) << check.name << " has no key";
  }
  for (const SettingKey& key : SettingKeys()) {
    // Keys without a variable have nothing to check here. The three named are the ones checked by
    // the composition; another key of that kind has to be added to this line or the test fails.
    if (!key.variable || key.name == "drop_dir" || key.name == "export" || key.name == "shell") continue;
    const std::string variable = VariableOfKey(std::string(key.name) + (key.family ? "c" : ""));
    const bool checked = std::any_of(checks.begin(), checks.end(), [&](const SettingCheck& check) {
      // A family's check matches by the start of the name, so one member, made with the letter c,
      // stands for the family; a single setting must match whole.
      return check.family ? variable.compare(0, check.name.size(), check.name) == 0 : variable == check.name;
    });
    EXPECT_TRUE(checked) << variable << " has no check";
  }
}

}  // namespace
}  // namespace host::settings
