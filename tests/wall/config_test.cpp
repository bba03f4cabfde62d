/*
 * Runs wall::ReadWallConfig on small configuration files and checks the settings, the security
 * flag, the halt code or the text that comes of each. The parameterized suites build a file with
 * ConfigFile, start a session on it with StartWith, then call Read, which tells whether the
 * program halted. After a clean read the results are in wall->config and wall->LevelTooLow; after
 * a halt they are in halt_code and the runtime's error line. StartWith has to come before Read,
 * because it writes the file and makes the records that the reader fills. The last two tests stand
 * apart: one names a file that does not exist, the other reads the example configuration from the
 * examples folder.
 */
#include "wall/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "harness/session.h"

namespace {

namespace re = pc::runtime_error;
using testing_support::DosLines;

// Lines 1-5, the door layer's.
const std::vector<std::string> kDoorLines = {"GAP", ".", "Test BBS", "unused", "0"};

std::string ConfigFile(const std::vector<std::string>& application_lines) {
  std::vector<std::string> lines = kDoorLines;
  lines.insert(lines.end(), application_lines.begin(), application_lines.end());
  return DosLines(lines);
}

class ConfigTest : public testing_support::WallTest {
 protected:
  // Fresh records for a run whose command line names the configuration file `name`.
  void StartWith(const std::string& name, const std::string& bytes, std::int16_t level = 0) {
    // The file is stored as wall.cfg whatever `name` says. BadSettings passes "Wall.CFG", so the
    // reader has to find the file in spite of the different case and still quote the name as the
    // command line gave it.
    folder.Write("wall.cfg", bytes);
    Start({name, "/L"});
    // Start makes the records afresh, so the caller's level has to be set after it and before
    // Read.
    door->session.SecurityLevel = level;
  }
  // True means that reading ended the program, so a good file is asserted with
  // ASSERT_FALSE(Read()). The exit code is then in halt_code.
  bool Read() {
    return Halts([&] { wall::ReadWallConfig(*wall); });
  }
};

// ---------------------------------------------------------------- settings read

struct SettingsCase {
  // Becomes part of the test's name through the generator at the end of the suite, so it may hold
  // only letters, digits and underscores and must be unique within the suite.
  const char* name;
  std::string file;
  wall::WallConfig expected;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SettingsCase& c) { return out << c.name; }

wall::WallConfig Settings(std::string in, std::string out, std::string net, std::int16_t level, std::int16_t box,
                          std::int16_t label, std::int16_t author, std::int16_t message, std::int16_t max_posts,
                          bool handles) {
  wall::WallConfig config;
  config.InboundDir.Assign(in);
  config.OutboundDir.Assign(out);
  config.NetmailDir.Assign(net);
  config.MinSecurityLevel = level;
  config.BoxColor = box;
  config.FromLabelColor = label;
  config.AuthorColor = author;
  config.MessageColor = message;
  config.MaxPosts = max_posts;
  config.AllowHandles = handles;
  return config;
}

// Lines 6-15 with line 15 (handles) and line 14 (MaxPosts) as given.
std::string WithHandles(const std::string& line15) {
  // The six numbers 0 to 5 all differ, so a setting taken from a neighbouring line would fail the
  // comparison.
  return ConfigFile({"IN", "OUT", "NET", "0", "1", "2", "3", "4", "5", line15});
}

// Two cases expect this same result: the plain file and the one with words behind each number.
// Together they show that text after a blank or a tab does not change the number before it.
const wall::WallConfig kUsual = Settings("C:\\FD\\IN", "C:\\FD\\OUT", "C:\\FD\\NET", 30, 9, 11, 14, 15, 20, true);

class ConfigSettings : public ConfigTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(ConfigSettings, AreReadFromLinesSixToFifteen) {
  StartWith("wall.cfg", GetParam().file);
  // Prints the runtime's error line on failure, since a halted read leaves no settings worth
  // comparing.
  ASSERT_FALSE(Read()) << pc->runtime.ErrorLine();
  const wall::WallConfig& got = wall->config;
  const wall::WallConfig& want = GetParam().expected;
  // The fields are compared one by one, so that a failure names the setting that went wrong.
  EXPECT_EQ(got.InboundDir.str(), want.InboundDir.str());
  EXPECT_EQ(got.OutboundDir.str(), want.OutboundDir.str());
  EXPECT_EQ(got.NetmailDir.str(), want.NetmailDir.str());
  EXPECT_EQ(got.MinSecurityLevel, want.MinSecurityLevel);
  EXPECT_EQ(got.BoxColor, want.BoxColor);
  EXPECT_EQ(got.FromLabelColor, want.FromLabelColor);
  EXPECT_EQ(got.AuthorColor, want.AuthorColor);
  EXPECT_EQ(got.MessageColor, want.MessageColor);
  EXPECT_EQ(got.MaxPosts, want.MaxPosts);
  EXPECT_EQ(got.AllowHandles, want.AllowHandles);
}

INSTANTIATE_TEST_SUITE_P(
    Config, ConfigSettings,
    ::testing::Values(
        SettingsCase{"AllSettings",
                     ConfigFile({"C:\\FD\\IN", "C:\\FD\\OUT", "C:\\FD\\NET", "30", "9", "11", "14", "15", "20", "Y"}),
                     kUsual},
        SettingsCase{"NumbersFollowedByWords",
                     ConfigFile({"C:\\FD\\IN", "C:\\FD\\OUT", "C:\\FD\\NET", "30 followed by words", "9 box", "11\tlabel",
                                 "14 author", "15 message", "20 posts", "Yes please"}),
                     kUsual},
        SettingsCase{"HexadecimalWithAndWithoutSign",
                     ConfigFile({"C:\\FD\\IN", "C:\\FD\\OUT", "C:\\FD\\NET", "$1E", "+$9", "$b", "$0E", "-$1", "$14", "y"}),
                     Settings("C:\\FD\\IN", "C:\\FD\\OUT", "C:\\FD\\NET", 30, 9, 11, 14, -1, 20, true)},
        SettingsCase{"BlanksAndTabsBeforeANumber",
                     ConfigFile({"I", "O", "N", "   30", "\t9", " \t 11", "14", "15", "20", "Y"}),
                     Settings("I", "O", "N", 30, 9, 11, 14, 15, 20, true)},
        // A number is the first 32 characters of its run; the 33rd and on go with the line.
        SettingsCase{"ANumberIsAtMost32Characters",
                     ConfigFile({"I", "O", "N", std::string(32, '0') + "7", std::string(30, '0') + "11", "2", "3", "4",
                                 "5", "Y"}),
                     Settings("I", "O", "N", 0, 11, 2, 3, 4, 5, true)},
        // An empty line where a number belongs is passed over: every later setting comes
        // from the line after its own, and line 15 is read from line 16.
        SettingsCase{"EmptyLineShiftsTheLaterSettings",
                     ConfigFile({"I", "O", "N", "", "30", "9", "11", "14", "15", "20", "y"}),
                     Settings("I", "O", "N", 30, 9, 11, 14, 15, 20, true)},
        SettingsCase{"DirectoriesKeepTheirBlanks", ConfigFile({"  C:\\IN ", "", " ", "0", "0", "0", "0", "0", "0", "N"}),
                     Settings("  C:\\IN ", "", " ", 0, 0, 0, 0, 0, 0, false)},
        SettingsCase{"LongDirectoryIsCutTo255", ConfigFile({std::string(300, 'd'), "O", "N", "1", "2", "3", "4", "5", "6"}),
                     Settings(std::string(255, 'd'), "O", "N", 1, 2, 3, 4, 5, 6, false)},
        SettingsCase{"MaxPostsAbove100Becomes100", ConfigFile({"I", "O", "N", "0", "1", "2", "3", "4", "250", "N"}),
                     Settings("I", "O", "N", 0, 1, 2, 3, 4, 100, false)},
        SettingsCase{"MaxPostsZeroAndNegativeStay", ConfigFile({"I", "O", "N", "-32768", "1", "2", "3", "32767", "-3", "N"}),
                     Settings("I", "O", "N", -32768, 1, 2, 3, 32767, -3, false)},
        SettingsCase{"HandlesLowerCaseY", WithHandles("y"), Settings("IN", "OUT", "NET", 0, 1, 2, 3, 4, 5, true)},
        SettingsCase{"HandlesYes", WithHandles("Yes"), Settings("IN", "OUT", "NET", 0, 1, 2, 3, 4, 5, true)},
        SettingsCase{"HandlesNo", WithHandles("N"), Settings("IN", "OUT", "NET", 0, 1, 2, 3, 4, 5, false)},
        SettingsCase{"HandlesLineStartsWithABlank", WithHandles(" Y"), Settings("IN", "OUT", "NET", 0, 1, 2, 3, 4, 5, false)},
        SettingsCase{"HandlesLineEmpty", WithHandles(""), Settings("IN", "OUT", "NET", 0, 1, 2, 3, 4, 5, false)},
        SettingsCase{"HandlesLineMissing", ConfigFile({"IN", "OUT", "NET", "0", "1", "2", "3", "4", "5"}),
                     Settings("IN", "OUT", "NET", 0, 1, 2, 3, 4, 5, false)},
        SettingsCase{"LinesAfterFifteenAreNotRead",
                     ConfigFile({"I", "O", "N", "0", "1", "2", "3", "4", "5", "Y", "not a number", "$$$"}),
                     Settings("I", "O", "N", 0, 1, 2, 3, 4, 5, true)},
        SettingsCase{"MissingLinesReadAsZeroAndEmpty", ConfigFile({"C:\\IN", "C:\\OUT", "", "12"}),
                     Settings("C:\\IN", "C:\\OUT", "", 12, 0, 0, 0, 0, 0, false)},
        SettingsCase{"FiveLineFileLeavesEverythingZero", ConfigFile({}), wall::WallConfig{}},
        SettingsCase{"CtrlZEndsTheFile", ConfigFile({"I", "O", "N", "7"}) + "\x1A" + "8\r\n9\r\n",
                     Settings("I", "O", "N", 7, 0, 0, 0, 0, 0, false)}),
    [](const ::testing::TestParamInfo<SettingsCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- the security gate

struct GateCase {
  const char* name;
  std::int16_t level;
  std::string minimum;
  bool too_low;
};

std::ostream& operator<<(std::ostream& out, const GateCase& c) { return out << c.name; }

class SecurityGate : public ConfigTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(SecurityGate, BarsOnlyCallersBelowTheMinimum) {
  StartWith("wall.cfg", ConfigFile({"I", "O", "N", GetParam().minimum}), GetParam().level);
  // A level that is too low does not end the program here. Reading finishes as usual and only the
  // flag tells the result.
  ASSERT_FALSE(Read());
  EXPECT_EQ(wall->LevelTooLow, GetParam().too_low);
}

INSTANTIATE_TEST_SUITE_P(Config, SecurityGate,
                         ::testing::Values(GateCase{"EqualMayPost", 10, "10", false},
                                           GateCase{"OneLowerMayNot", 10, "11", true},
                                           GateCase{"LocalLogonAtZero", 0, "0", false},
                                           GateCase{"LocalLogonBelowOne", 0, "1", true},
                                           GateCase{"NegativeLevelsCompareSigned", -5, "-4", true},
                                           GateCase{"NegativeMinimum", -5, "-6", false},
                                           GateCase{"NoMinimumLine", 0, "", false}),
                         [](const ::testing::TestParamInfo<GateCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- bad settings

struct BadCase {
  const char* name;
  std::vector<std::string> lines;  // lines 6 and after
  int code;
  // Only the end is compared, so whatever the runtime puts in front of this text is left open.
  std::string what;  // the end of the error line
};

std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << c.name; }

class BadSettings : public ConfigTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSettings, EndTheProgramWithARunTimeError) {
  StartWith("Wall.CFG", ConfigFile(GetParam().lines));
  ASSERT_TRUE(Read());
  EXPECT_EQ(halt_code, GetParam().code);
  const std::string& line = pc->runtime.ErrorLine();
  // Has to stop the test when the line is too short: the subtraction below is unsigned and would
  // wrap round, and substr would then throw.
  ASSERT_GE(line.size(), GetParam().what.size()) << line;
  EXPECT_EQ(line.substr(line.size() - GetParam().what.size()), GetParam().what) << line;
}

const std::string kNotANumber = "is not a number";
const std::string kOutOfRange = "is outside -32768..32767";

INSTANTIATE_TEST_SUITE_P(
    Config, BadSettings,
    ::testing::Values(
        BadCase{"Words", {"I", "O", "N", "thirty"}, re::kInvalidNumericFormat, "line 9 of Wall.CFG " + kNotANumber},
        BadCase{"DigitsRunIntoLetters", {"I", "O", "N", "0", "0", "0", "12x"}, re::kInvalidNumericFormat,
                "line 12 of Wall.CFG " + kNotANumber},
        BadCase{"DecimalPoint", {"I", "O", "N", "0", "0", "0", "0", "0", "2.5"}, re::kInvalidNumericFormat,
                "line 14 of Wall.CFG " + kNotANumber},
        BadCase{"BadHexDigit", {"I", "O", "N", "$1G"}, re::kInvalidNumericFormat, "line 9 of Wall.CFG " + kNotANumber},
        BadCase{"TextFoundAfterAnEmptyLine", {"I", "O", "N", "", "Y"}, re::kInvalidNumericFormat,
                "line 10 of Wall.CFG " + kNotANumber},
        BadCase{"AboveSixteenBits", {"I", "O", "N", "32768"}, re::kRangeCheck, "line 9 of Wall.CFG " + kOutOfRange},
        BadCase{"BelowSixteenBits", {"I", "O", "N", "0", "-32769"}, re::kRangeCheck,
                "line 10 of Wall.CFG " + kOutOfRange},
        BadCase{"HexAboveSixteenBits", {"I", "O", "N", "$8000"}, re::kRangeCheck, "line 9 of Wall.CFG " + kOutOfRange},
        BadCase{"BeyondThirtyTwoBits", {"I", "O", "N", "99999999999"}, re::kRangeCheck,
                "line 9 of Wall.CFG " + kOutOfRange}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- no configuration file

TEST_F(ConfigTest, AMissingFileShowsTheBlankConfigurationMessageAndEndsWithCodeOne) {
  Start({"nowhere.cfg", "/L"});
  door->session.Graphics = false;
  // Taken just before the call, so that only the time spent inside ReadWallConfig counts towards
  // the three seconds (3,000,000 microseconds) expected below.
  const std::int64_t before_us = host.ElapsedUs();
  EXPECT_EQ(RunToEnd([&] { wall::ReadWallConfig(*wall); }), 1);
  EXPECT_EQ(ScreenText(1, 4), "\nThe SysOp has a blank configuration file!\n\n");
  EXPECT_GE(host.ElapsedUs() - before_us, 3'000'000);
  // An empty error line shows that this is an ordinary end with code 1, not a run-time error.
  EXPECT_EQ(pc->runtime.ErrorLine(), "");
}

// ---------------------------------------------------------------- the example to copy

std::string ExampleFile(const std::string& name) {
  // Goes from this source file's folder up two levels and into examples. If the compiler was given
  // a relative path, __FILE__ is relative too and depends on the working directory.
  const std::filesystem::path examples = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples";
  // Binary mode keeps the line ends as they are in the file. If it cannot be opened, the iterators
  // yield nothing and the result is an empty string.
  std::ifstream in(examples / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ConfigTest, TheExampleConfigurationLetsALocalLogonPostWithHandles) {
  const std::string example = ExampleFile("wallnote.cfg");
  // Tells a file that was not found apart from one with wrong settings.
  ASSERT_FALSE(example.empty());
  // With level 0, LevelTooLow can only stay false if the example's minimum is 0 or less.
  StartWith("wall.cfg", example, 0);
  ASSERT_FALSE(Read()) << pc->runtime.ErrorLine();
  EXPECT_FALSE(wall->LevelTooLow);
  EXPECT_EQ(wall->config.InboundDir.str(), "inbound");
  EXPECT_EQ(wall->config.OutboundDir.str(), "outbound");
  EXPECT_EQ(wall->config.NetmailDir.str(), "netmail");
  EXPECT_EQ(wall->config.BoxColor, 9);
  EXPECT_EQ(wall->config.FromLabelColor, 11);
  EXPECT_EQ(wall->config.AuthorColor, 14);
  EXPECT_EQ(wall->config.MessageColor, 15);
  EXPECT_EQ(wall->config.MaxPosts, 20);
  EXPECT_TRUE(wall->config.AllowHandles);
}

}  // namespace
