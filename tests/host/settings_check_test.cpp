// The check of every WALLNOTE_ setting before the door starts: each given junk is refused
// with a line that names it and what it takes; good values and other names pass.
#include "host/system/settings_check.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/line/utf8_line.h"

namespace {

using Environment = std::map<std::string, std::string>;

struct Junk {
  std::string name;   // the setting
  std::string value;  // what it is given
  std::string says;   // part of the line: what the setting takes
};

// googletest finds this by its name and argument type, and so prints a failing case as NAME=value
// and not as the raw bytes of the struct.
void PrintTo(const Junk& c, std::ostream* out) { *out << c.name << "=" << c.value; }

// The table is built on the first call and shared by reference, as both the parameterised test and
// the test that every check has a case read it. The last row sits on a limit: a slash and 107
// letters make 108 bytes, one more than a socket's path may have, since Linux keeps 108 bytes for
// the path with its closing NUL.
const std::vector<Junk>& JunkCases() {
  static const std::vector<Junk> cases = {
      {"WALLNOTE_CHARSET", "utf-16", "WALLNOTE_CHARSET is \"utf-16\": it takes cp437, utf8 or auto"},
      {"WALLNOTE_CHARSET", "", "WALLNOTE_CHARSET is empty: it takes cp437, utf8 or auto"},
      {"WALLNOTE_WRAP", "yes", "WALLNOTE_WRAP is \"yes\": it takes bbs, vt or auto"},
      {"WALLNOTE_WRAP", "bbs ", "WALLNOTE_WRAP is \"bbs \": it takes bbs, vt or auto"},
      {"WALLNOTE_UART1", "16550", "WALLNOTE_UART1 is \"16550\": it takes 8250, 16450 or 16550a"},
      {"WALLNOTE_UART2", "", "WALLNOTE_UART2 is empty: it takes 8250, 16450 or 16550a"},
      {"WALLNOTE_UART3", "16550A-x", "WALLNOTE_UART3 is \"16550A-x\": it takes 8250, 16450 or 16550a"},
      {"WALLNOTE_UART4", "8251", "WALLNOTE_UART4 is \"8251\": it takes 8250, 16450 or 16550a"},
      {"WALLNOTE_COM1", "junk", "WALLNOTE_COM1 is \"junk\": it is none of stdio, fd:N, fd:N:raw, tcp:ADDRESS:PORT"},
      {"WALLNOTE_COM4", "fd:x", "WALLNOTE_COM4 is \"fd:x\": \"x\" is not a descriptor number"},
      {"WALLNOTE_COM2", "tcp:1.2.3.4:99999", "\"99999\" is not a port number (0-65535)"},
      {"WALLNOTE_COM5", "stdio", "WALLNOTE_COM5 names no serial port: the settings are WALLNOTE_COM1 to WALLNOTE_COM4"},
      {"WALLNOTE_DRIVE_C", "relative", "WALLNOTE_DRIVE_C is \"relative\": it takes a host folder's full path"},
      {"WALLNOTE_DRIVE_D", "", "WALLNOTE_DRIVE_D is empty: it takes a host folder's full path"},
      {"WALLNOTE_DRIVE_1", "/srv", "WALLNOTE_DRIVE_1 names no drive: write WALLNOTE_DRIVE_ and one letter A-Z"},
      {"WALLNOTE_LOG", "", "WALLNOTE_LOG is empty: it takes the path of the log file (unset it for no log)"},
      {"WALLNOTE_CONSOLE", "", "WALLNOTE_CONSOLE is empty: it takes the path of a Unix socket"},
      {"WALLNOTE_CONSOLE", "/" + std::string(200, 'x'), "it takes the path of a Unix socket, at most 107 bytes long"},
      {"WALLNOTE_CONSOLE", "/" + std::string(107, 'x'), "it takes the path of a Unix socket, at most 107 bytes long"},
  };
  return cases;
}

class SettingGivenJunk : public ::testing::TestWithParam<Junk> {};

TEST_P(SettingGivenJunk, IsRefusedWithOneLineNamingItAndWhatItTakes) {
  const Junk& c = GetParam();
  // HOME goes in beside the bad setting, so the single failure expected below also shows that a
  // name without the prefix draws no line.
  const std::vector<std::string> failures =
      host::SettingFailures({{c.name, c.value}, {"HOME", "/root"}}, host::LinuxSettingChecks());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find(c.says), std::string::npos) << failures[0];
  // rfind from position 0 can match at the start and nowhere else, so this asks whether the line
  // begins with the name.
  EXPECT_EQ(failures[0].rfind(c.name, 0), 0u) << "the line starts with the setting: " << failures[0];
  EXPECT_EQ(failures[0].find('\n'), std::string::npos) << "one line";
}

INSTANTIATE_TEST_SUITE_P(Table, SettingGivenJunk, ::testing::ValuesIn(JunkCases()),
                         [](const ::testing::TestParamInfo<Junk>& param) {
                           // The first 9 characters are WALLNOTE_ and are cut. The index keeps the
                           // names apart, as googletest needs, where a setting has several rows:
                           // the first two become CHARSET_0 and CHARSET_1.
                           std::string name = param.param.name.substr(9) + "_" + std::to_string(param.index);
                           return name;
                         });

// A check added to LinuxSettingChecks without a row in JunkCases fails here, so the table has to
// grow with the list.
TEST(SettingChecks, EveryCheckHasItsJunkCase) {
  std::set<std::string> covered;
  for (const Junk& c : JunkCases()) {
    for (const host::SettingCheck& check : host::LinuxSettingChecks()) {
      // A family's check holds just the start that its settings share, so a prefix match counts;
      // one row is then enough for the whole family.
      if (check.family ? c.name.rfind(check.name, 0) == 0 : c.name == check.name) covered.insert(check.name);
    }
  }
  for (const host::SettingCheck& check : host::LinuxSettingChecks()) {
    EXPECT_TRUE(covered.count(check.name) == 1) << check.name << " has no case of junk in the table";
  }
}

// Good values include ones that differ in case, such as UTF-8, Auto and 16550A, and a drive letter
// in lower case. An empty COM port passes, though an empty charset or drive is refused. PATH and
// the bare WALLNOTE lack the prefix with its underscore, so neither is checked nor warned about.
TEST(SettingChecks, GoodValuesPass) {
  const Environment good = {
      {"WALLNOTE_CHARSET", "UTF-8"},     {"WALLNOTE_WRAP", "Auto"},
      {"WALLNOTE_COM1", "stdio"},        {"WALLNOTE_COM2", ""},
      {"WALLNOTE_COM3", "tcp:[::1]:0"},  {"WALLNOTE_COM4", "/dev/ttyUSB0"},
      {"WALLNOTE_DRIVE_C", "/"},         {"WALLNOTE_DRIVE_d", "/srv/bbs"},
      {"WALLNOTE_LOG", "wallnote.log"},  {"WALLNOTE_CONSOLE", "/run/wallnote/node1.sock"},
      {"WALLNOTE_UART1", "8250"},        {"WALLNOTE_UART2", "16450"},
      {"WALLNOTE_UART3", "16550A"},      {"WALLNOTE_UART4", "16550a"},
      {"PATH", "junk"},                  {"WALLNOTE", "x"},
  };
  EXPECT_TRUE(host::SettingFailures(good, host::LinuxSettingChecks()).empty());
  EXPECT_TRUE(host::UnknownSettingWarnings(good, host::LinuxSettingChecks()).empty());
  // A slash and 106 letters make 107 bytes, the longest path taken; the table of junk holds the
  // same path with one letter more.
  const Environment longest_socket = {{"WALLNOTE_CONSOLE", "/" + std::string(106, 'x')}};
  EXPECT_TRUE(host::SettingFailures(longest_socket, host::LinuxSettingChecks()).empty()) << "107 bytes";
}

// The settings are given with WRAP before CHARSET, yet CHARSET must be reported first. The good
// WALLNOTE_LOG adds no line, which leaves two.
TEST(SettingChecks, EachBadSettingGetsItsOwnLineInNameOrder) {
  const std::vector<std::string> failures = host::SettingFailures(
      {{"WALLNOTE_WRAP", "yes"}, {"WALLNOTE_CHARSET", "utf-16"}, {"WALLNOTE_LOG", "x.log"}},
      host::LinuxSettingChecks());
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].rfind("WALLNOTE_CHARSET", 0), 0u);
  EXPECT_EQ(failures[1].rfind("WALLNOTE_WRAP", 0), 0u);
}

// The settings check and the charset parser are separate functions, so a spelling that the check
// lets through must also mean something to ParseCharsetSetting, whatever its case.
TEST(SettingChecks, EveryWordTheCheckTakesIsACharsetTheLineKnows) {
  EXPECT_EQ(host::ParseCharsetSetting("cp437"), host::CharsetSetting::kCp437);
  for (const char* word : {"utf8", "UTF-8", "utf-8"}) {
    EXPECT_EQ(host::ParseCharsetSetting(word), host::CharsetSetting::kUtf8) << word;
  }
  EXPECT_EQ(host::ParseCharsetSetting("AUTO"), host::CharsetSetting::kAuto);
}

TEST(SettingChecks, AnUnknownNameIsSaidAndNotRefused) {
  // The right name stands beside the misspelt one, so the single warning below also shows that a
  // known name draws none.
  const Environment typo = {{"WALLNOTE_CHARSTE", "utf8"}, {"WALLNOTE_CHARSET", "utf8"}};
  EXPECT_TRUE(host::SettingFailures(typo, host::LinuxSettingChecks()).empty());
  const std::vector<std::string> warnings = host::UnknownSettingWarnings(typo, host::LinuxSettingChecks());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "WALLNOTE_CHARSTE is no setting of this door (see wallnote --help); it is ignored");
}

// A refused value is quoted with nothing a terminal acts on and on one line: a newline, a
// clear screen, an OSC title, DEL and bytes that are not UTF-8 are written out, a long value
// cut with its length.
TEST(SettingChecks, ARefusedValueIsShownEscapedAndCut) {
  struct Case {
    const char* name;
    std::string setting;
    std::string value;
    std::string shown;
  };
  // In the first row an unescaped newline would start a second line that seems to approve the
  // setting. The expected texts double the backslash because the escape itself, such as the four
  // characters \x1b, must be in the message.
  const Case cases[] = {
      {"a newline", "WALLNOTE_WRAP", "bbs\nWALLNOTE_WRAP is fine", "WALLNOTE_WRAP is \"bbs\\nWALLNOTE_WRAP is fine\""},
      {"a clear screen", "WALLNOTE_CHARSET", "\x1b[2Jutf8", "WALLNOTE_CHARSET is \"\\x1b[2Jutf8\""},
      {"an OSC title", "WALLNOTE_UART1", "\x1b]0;owned\x07", "WALLNOTE_UART1 is \"\\x1b]0;owned\\x07\""},
      {"DEL and not UTF-8", "WALLNOTE_DRIVE_D", "rel\x7f\xff", "WALLNOTE_DRIVE_D is \"rel\\x7f\\xff\""},
      {"a part of the value", "WALLNOTE_COM4", "fd:\x1b[2J", "\"\\x1b[2J\" is not a descriptor number"},
      {"a long value", "WALLNOTE_DRIVE_C", std::string(5000, 'r'),
       "WALLNOTE_DRIVE_C is \"" + std::string(80, 'r') + "... (5000 bytes)\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> failures = host::SettingFailures({{c.setting, c.value}}, host::LinuxSettingChecks());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(c.shown), std::string::npos) << failures[0];
    // The bound holds for the value of 5000 bytes too, because 80 of them are shown and the rest
    // is replaced by the length.
    EXPECT_LT(failures[0].size(), 300u) << failures[0];
    for (const char byte : failures[0]) {
      // Where char is signed, 0xFF would be reported as byte -1; the cast makes it 255. The range
      // accepted is 0x20 to 0x7E, which leaves out DEL.
      const auto code = static_cast<unsigned char>(byte);
      EXPECT_TRUE(code >= 0x20 && code < 0x7F) << "byte " << static_cast<int>(code) << " in " << failures[0];
    }
  }
  // The name comes from the environment as much as the value does, so an unknown name has to be
  // escaped in its warning as well.
  const std::vector<std::string> warnings =
      host::UnknownSettingWarnings({{"WALLNOTE_\x1b[2J", "x"}}, host::LinuxSettingChecks());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("WALLNOTE_\\x1b[2J is no setting", 0), 0u) << warnings[0];
}

TEST(SettingChecks, ASettingAddedToTheListIsCheckedAndKnown) {
  // This is a copy, so the added check stays within this test.
  host::SettingChecks checks = host::LinuxSettingChecks();
  // The entry is a name, whether it is a family, and a function that returns an empty string for a
  // good value or else the line to report.
  checks.push_back({"WALLNOTE_EXTRA", false, [](const std::string& name, std::string_view value) {
                      return value == "on" ? std::string() : name + " takes on";
                    }});
  const Environment environment = {{"WALLNOTE_EXTRA", "off"}};
  EXPECT_EQ(host::SettingFailures(environment, checks), std::vector<std::string>{"WALLNOTE_EXTRA takes on"});
  // Being on the list makes a name known even while its value is refused, so the one setting is
  // not reported twice.
  EXPECT_TRUE(host::UnknownSettingWarnings(environment, checks).empty());
  EXPECT_TRUE(host::SettingFailures({{"WALLNOTE_EXTRA", "on"}}, checks).empty());
}

}  // namespace
