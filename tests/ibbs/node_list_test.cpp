// NODE.DAT: taking a node line apart, which lines make a usable list, and the start-up read
// with its messages to the sysop.
#include "ibbs/node_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/door_test.h"
#include "harness/temp_folder.h"

namespace {

using testing_support::DosLines;

// ---------------------------------------------------------------- numbers

struct NumberCase {
  const char* name;
  std::string text;
  // Empty for text that does not convert, which keeps it apart from a real 0.
  std::optional<std::int16_t> value;
};
std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << c.name; }

class ConvertNodeNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ConvertNodeNumberTest, TakesBlanksSignAndDigitsToTheEnd) {
  EXPECT_EQ(ibbs::ConvertNodeNumber(GetParam().text), GetParam().value);
}

// Blanks are allowed in front, but the digits must run to the end, so "12 " and "12;hub" give
// nothing, and a tab does not count as a blank. The range is that of 16 signed bits and is not
// symmetric: -32768 converts while 32768 does not.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ConvertNodeNumberTest,
    ::testing::Values(NumberCase{"Plain", "870", 870}, NumberCase{"LeadingZeros", "0870", 870},
                      NumberCase{"LeadingBlanks", "  12", 12}, NumberCase{"Plus", "+5", 5},
                      NumberCase{"Minus", "-5", -5}, NumberCase{"Largest", "32767", 32767},
                      NumberCase{"Smallest", "-32768", -32768}, NumberCase{"PastSixteenBits", "32768", std::nullopt},
                      NumberCase{"FarPastSixteenBits", "99999999999", std::nullopt},
                      NumberCase{"BelowSixteenBits", "-32769", std::nullopt}, NumberCase{"Empty", "", std::nullopt},
                      NumberCase{"SignAlone", "-", std::nullopt}, NumberCase{"TrailingBlank", "12 ", std::nullopt},
                      NumberCase{"PointNumber", "12.1", std::nullopt}, NumberCase{"Comment", "12;hub", std::nullopt},
                      NumberCase{"Tab", "\t12", std::nullopt}),
    [](const ::testing::TestParamInfo<NumberCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- taking a line apart

struct ParseCase {
  const char* name;
  std::string line;
  std::string zone;
  std::int16_t net;
  std::int16_t node;
  ibbs::NodeLineKind kind;
};
std::ostream& operator<<(std::ostream& out, const ParseCase& c) { return out << c.name; }

class ParseNodeAddressTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNodeAddressTest, SplitsAtTheColonAndTheSlash) {
  const ParseCase& c = GetParam();
  // Parsing reports no failure of its own: "9:870/12.1" gives zone 9, net 870 and node 0, since
  // 12.1 is no number. The kind from ClassifyNodeLine is checked on the same line because it tells
  // such a 0 from an address that can be used.
  const ibbs::NodeAddress address = ibbs::ParseNodeAddress(c.line);
  EXPECT_EQ(address.ZoneText.str(), c.zone);
  EXPECT_EQ(address.Net, c.net);
  EXPECT_EQ(address.Node, c.node);
  EXPECT_EQ(ibbs::ClassifyNodeLine(c.line), c.kind);
}

using K = ibbs::NodeLineKind;
// The zone ends at the first colon from the second character on, so ":9:870/1" has the zone ":9";
// without a colon the whole text becomes the zone. The blank in "9: 870/12" does no harm because
// the number conversion skips blanks in front, whereas one after the node spoils it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseNodeAddressTest,
    ::testing::Values(
        ParseCase{"Plain", "9:870/12", "9", 870, 12, K::kAddress},
        ParseCase{"ZoneKeptAsWritten", "09:0870/012", "09", 870, 12, K::kAddress},
        ParseCase{"BlankAfterTheColon", "9: 870/12", "9", 870, 12, K::kAddress},
        // converts to node 0, which is another system: such a line is not sent to
        ParseCase{"BlankAfterTheNode", "9:870/12 ", "9", 870, 0, K::kNotAnAddress},
        ParseCase{"PointAddress", "9:870/12.1", "9", 870, 0, K::kNotAnAddress},
        ParseCase{"NodePastSixteenBits", "9:870/40000", "9", 870, 0, K::kNotAnAddress},
        ParseCase{"NetPastSixteenBits", "9:70000/1", "9", 0, 1, K::kNotAnAddress},
        ParseCase{"NoColon", "870/12", "870/12", 0, 0, K::kNotAnAddress},
        ParseCase{"NoSlash", "9:870", "9", 870, 0, K::kNotAnAddress},
        ParseCase{"TheFirstCharacterIsAlwaysZone", ":9:870/1", ":9", 870, 1, K::kNotAnAddress},
        ParseCase{"ZoneNotDigits", "z:870/1", "z", 870, 1, K::kNotAnAddress},
        ParseCase{"Empty", "", "", 0, 0, K::kBlank}, ParseCase{"Blanks", " \t ", " \t ", 0, 0, K::kBlank}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- which lines make a list

struct ListCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> kept;  // the list's lines when there is no problem
  ibbs::NodeListProblem problem;
  // Counts from 1 and includes blank lines, so it is the line's place in the file. It is not
  // looked at when there is no problem.
  int problem_line;
};
std::ostream& operator<<(std::ostream& out, const ListCase& c) { return out << c.name; }

// Gives the own address and then the asked number of others, counted from 2, so the result has one
// line more than count: Nodes(49) has 50 lines and ends with 9:870/50.
std::vector<std::string> Nodes(int count) {
  std::vector<std::string> lines{"9:870/1"};
  for (int n = 2; n <= count + 1; ++n) lines.push_back("9:870/" + std::to_string(n));
  return lines;
}

// Takes and returns the lines by value, so calls can be nested. The position counts from 0 and may
// be at most the number of lines; 50 on the 51 lines of an inner call puts the blank just before
// the last address.
std::vector<std::string> With(std::vector<std::string> lines, std::size_t at, const std::string& line) {
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
  return lines;
}

class NodeListReaderTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(NodeListReaderTest, KeepsTheAddressesOrNamesTheFirstProblem) {
  const ListCase& c = GetParam();
  ibbs::NodeList list;
  ibbs::NodeListReader reader(list);
  for (const std::string& line : c.lines) reader.Add(line);
  EXPECT_EQ(reader.Finish(), c.problem);
  if (c.problem != ibbs::NodeListProblem::kNone) {
    EXPECT_EQ(reader.ProblemLine(), c.problem_line);
    return;
  }
  ASSERT_EQ(list.Count, static_cast<std::int16_t>(c.kept.size()));
  for (std::size_t n = 0; n < c.kept.size(); ++n) EXPECT_EQ(list.Lines[n].str(), c.kept[n]) << "line " << n + 1;
}

using P = ibbs::NodeListProblem;
INSTANTIATE_TEST_SUITE_P(
    Lists, NodeListReaderTest,
    ::testing::Values(
        ListCase{"Empty", {}, {}, P::kNone, 0},
        ListCase{"OwnAddressAlone", {"9:870/1"}, {"9:870/1"}, P::kNone, 0},
        ListCase{"ThreeLines", {"9:870/1", "9:870/12", "9:871/3"}, {"9:870/1", "9:870/12", "9:871/3"}, P::kNone, 0},
        ListCase{"BlankLinesNameNoSystem", {"9:870/1", "", "9:870/12", "  ", "9:871/3", ""},
                 {"9:870/1", "9:870/12", "9:871/3"}, P::kNone, 0},
        // the own address is only text in the origin line while nothing is sent from it
        ListCase{"AnyOwnLineWithoutOthers", {"my BBS"}, {"my BBS"}, P::kNone, 0},
        ListCase{"BlankOwnLineWithoutOthers", {"", ""}, {""}, P::kNone, 0},
        ListCase{"OwnLineNoAddressWithOthers", {"my BBS", "9:870/12"}, {}, P::kNotAnAddress, 1},
        ListCase{"BlankOwnLineWithOthers", {"", "9:870/12"}, {}, P::kNotAnAddress, 1},
        ListCase{"NoSlash", {"9:870/1", "9:870/2", "9:870"}, {}, P::kNotAnAddress, 3},
        ListCase{"NoColon", {"9:870/1", "", "870/2"}, {}, P::kNotAnAddress, 3},
        ListCase{"NumberAbove32767", {"9:870/1", "9:870/32768"}, {}, P::kNotAnAddress, 2},
        ListCase{"FortyNineOthers", Nodes(49), Nodes(49), P::kNone, 0},
        ListCase{"FortyNineOthersAndBlanks", With(With(Nodes(49), 3, ""), 50, ""), Nodes(49), P::kNone, 0},
        ListCase{"FiftyOthers", Nodes(50), {}, P::kTooManyNodes, 51}),
    [](const ::testing::TestParamInfo<ListCase>& param) { return std::string(param.param.name); });

TEST(NodeListProblemMessage, NamesTheLineOrTheLimit) {
  EXPECT_EQ(ibbs::NodeListProblemMessage(P::kNotAnAddress, 3),
            "The SysOp's NODE.DAT has no zone:net/node address on line 3!");
  EXPECT_EQ(ibbs::NodeListProblemMessage(P::kTooManyNodes, 51), "The SysOp's NODE.DAT names more than 49 other systems!");
  EXPECT_EQ(ibbs::NodeListProblemMessage(P::kLineTooLong, 7),
            "The SysOp's NODE.DAT has a line longer than 255 characters on line 7!");
}

// ---------------------------------------------------------------- reading NODE.DAT

class LoadNodeListTest : public testing_support::DoorTest {
 protected:
  LoadNodeListTest() { pc->console.Window(1, 1, 80, 23); }
  // Reads the list; the exit code when that ended the program, else -1.
  int Load() {
    // Reset first, so that a code from an earlier load in the same test cannot pass for this
    // one's.
    halt_code = -1;
    Halts([&] { ibbs::LoadNodeList(*door, list); });
    return halt_code;
  }
  // The three lines of a set-up error, then the screen's empty rest.
  void ExpectTold(const std::string& message) {
    EXPECT_EQ(ScreenText(1, 4), "\n" + message + "\n\n");
    EXPECT_EQ(pc->runtime.Notice(), message);
    // The elapsed time is taken as it stands, with no start value, so this check fits a test's
    // first load. A test that loads several times has to measure the difference instead.
    EXPECT_GE(host.ElapsedUs(), 3'000'000) << "the message is shown for three seconds";
    EXPECT_LT(host.ElapsedUs(), 3'100'000);
  }
  ibbs::NodeList list;
};

TEST_F(LoadNodeListTest, ReadsLinesWithEitherLineEndAndALastLineWithout) {
  // The name is in small letters here and in capitals in other tests; both must be found. The
  // three lines end in CR LF, in LF alone and with the file.
  folder.Write("node.dat", "9:870/1\r\n9:870/12\n9:871/3");
  EXPECT_EQ(Load(), -1);
  ASSERT_EQ(list.Count, 3);
  EXPECT_EQ(list.OwnAddress(), "9:870/1");
  EXPECT_EQ(list.Lines[2].str(), "9:871/3");
}

TEST_F(LoadNodeListTest, AnEmptyFileGivesAnEmptyList) {
  folder.Write("NODE.DAT", "");
  EXPECT_EQ(Load(), -1);
  // A file without lines differs from one with a blank first line, which would count as 1.
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.OwnAddress(), "");
}

TEST_F(LoadNodeListTest, ALineOf255IsKeptWholeAndTheFileEndsAtCtrlZ) {
  // Eight characters and 247 more make exactly 255. The line is no address and passes just because
  // no other system follows, which also shows that 9:870/2 behind the Ctrl-Z was not read. The
  // literal is split there since the 9 would otherwise become part of the hex escape.
  folder.Write("NODE.DAT", "9:870/1 " + std::string(247, 'x') + "\r\n\x1a" + "9:870/2\r\n");
  EXPECT_EQ(Load(), -1);
  ASSERT_EQ(list.Count, 1);
  EXPECT_EQ(list.Lines[0].size(), 255u);
}

TEST_F(LoadNodeListTest, ALineLongerThan255IsToldWithItsNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int line;
  };
  const std::string ten_kb(10 * 1024, '7');
  // The length matters even where the content does not: an own address alone may be any text, but
  // not one of 256 characters. Blanks count too, so 7 + 300 is over the limit.
  for (const Case& c : {Case{"own address of 10 KB, alone", {"9:870/" + ten_kb}, 1},
                        Case{"own address of 256", {std::string(256, '9')}, 1},
                        Case{"10 KB node number", {"9:870/1", "9:870/2", "", "9:870/" + ten_kb, "9:870/4"}, 4},
                        Case{"blanks after a node", {"9:870/1", "9:870/2" + std::string(300, ' ')}, 2}}) {
    SCOPED_TRACE(c.name);
    folder.Write("NODE.DAT", DosLines(c.lines));
    // The clock runs on from case to case, so each wait is measured from here.
    const std::int64_t before_us = host.ElapsedUs();
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(pc->runtime.Notice(),
              "The SysOp's NODE.DAT has a line longer than 255 characters on line " + std::to_string(c.line) + "!");
    EXPECT_GE(host.ElapsedUs() - before_us, 3'000'000) << "the message is shown for three seconds";
  }
}

TEST_F(LoadNodeListTest, AMissingFileIsToldForThreeSecondsAndEndsWithCodeOne) {
  EXPECT_EQ(Load(), 1);
  ExpectTold("The SysOp needs to create the NODE.DAT file for Inter-BBS Support!");
}

TEST_F(LoadNodeListTest, ALineThatIsNoAddressIsToldWithItsNumber) {
  // The blank third line counts in the number told, and "3 hub" fails because a node number must
  // reach the end of the line.
  folder.Write("NODE.DAT", DosLines({"9:870/1", "9:870/2", "", "9:870/3 hub"}));
  EXPECT_EQ(Load(), 1);
  ExpectTold("The SysOp's NODE.DAT has no zone:net/node address on line 4!");
}

TEST_F(LoadNodeListTest, MoreThanFortyNineOtherSystemsAreTold) {
  folder.Write("NODE.DAT", DosLines(Nodes(50)));
  EXPECT_EQ(Load(), 1);
  ExpectTold("The SysOp's NODE.DAT names more than 49 other systems!");
}

}  // namespace

namespace {

struct KeyCase {
  const char* text;
  // Empty when the text ends in no usable address.
  const char* key;
};

// The address that a post's origin line ends in, as the status matches it against NODE.DAT.
TEST(OriginAddressKey, IsTheAddressAtTheEndInPlainDecimal) {
  // A blank after the address and a pair of brackets around it are allowed, but an opening bracket
  // alone gives no key. Leading zeros go from the zone too, unlike in ParseNodeAddress, which
  // keeps it as written, so 09:0870/012 and 9:870/12 meet in one key.
  for (const KeyCase& c : {KeyCase{"*Origin: Far BBS 9:870/12", "9:870/12"}, KeyCase{"*Origin: Far BBS 09:0870/012 ", "9:870/12"},
                           KeyCase{" * Origin: Far BBS (9:870/12)", "9:870/12"}, KeyCase{"*Origin: 1:2/3", "1:2/3"},
                           KeyCase{"*Origin: Far BBS 9:870/12.1", ""}, KeyCase{"*Origin: Far BBS", ""},
                           KeyCase{"", ""}, KeyCase{"*Origin: x (9:870/12", ""}, KeyCase{"*Origin: x 9:870/99999", ""}}) {
    EXPECT_EQ(ibbs::OriginAddressKey(c.text), c.key) << c.text;
  }
  EXPECT_EQ(ibbs::AddressKey("9: 0870/12"), "9:870/12");
  // Dropping leading zeros must leave one digit, so a zone of 0 stays 0 and does not become an
  // empty text.
  EXPECT_EQ(ibbs::AddressKey("0:1/2"), "0:1/2");
  EXPECT_EQ(ibbs::AddressKey("not an address"), "");
}

}  // namespace
