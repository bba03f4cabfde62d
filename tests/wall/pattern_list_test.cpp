// The sysop's lists in the .can form: what each line is, and the reading of whole files with
// their bounds (real files in the test's folder, read through the DOS services).
#include "wall/pattern_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness/door_test.h"
#include "harness/temp_folder.h"

namespace {

using testing_support::DosLines;
using wall::ListKind;
using wall::ListProblem;

// One line of a list and what the parser should make of it. The core and the four flags count only
// when is_entry is true, so the rows for ignored and refused lines leave them empty and false.
struct LineCase {
  const char* name;
  ListKind kind;
  // A std::string rather than a C string, because one case holds a zero byte in its middle.
  std::string line;
  bool is_entry;
  ListProblem problem;
  std::string core;
  bool any_start, any_end, exception, masks;
};

// Failure messages then show the case's name instead of the raw bytes of its fields.
std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.name; }

class Line : public ::testing::TestWithParam<LineCase> {};

// Three outcomes are told apart: an entry, a line that is skipped without a problem (blank or
// comment), and a refused line with its problem. That is why is_entry and problem are checked
// separately.
TEST_P(Line, IsTakenAsItsFormSays) {
  const LineCase& c = GetParam();
  const wall::ListLine parsed = wall::ParseListLine(c.line, c.kind);
  EXPECT_EQ(parsed.problem, c.problem);
  EXPECT_EQ(parsed.is_entry, c.is_entry);
  if (!parsed.is_entry) return;
  EXPECT_EQ(parsed.entry.pattern.core, c.core);
  EXPECT_EQ(parsed.entry.pattern.any_start, c.any_start);
  EXPECT_EQ(parsed.entry.pattern.any_end, c.any_end);
  EXPECT_EQ(parsed.entry.exception, c.exception);
  EXPECT_EQ(parsed.entry.masks, c.masks);
}

// In a word list a dash in front sets masks, and it comes after the exception mark: "!-darn" gives
// exception, masks and the core "darn".
constexpr ListKind kW = ListKind::kWords;
// In a caller list the dash belongs to the name: "-Bob" becomes the core "-bob" and sets no mask.
constexpr ListKind kC = ListKind::kCallers;
// A system list takes addresses or a star. Leading zeros go, so "09:0870/012" has the core
// "9:870/12" and compares equal to the plain form. A dash in front makes the line no address.
constexpr ListKind kS = ListKind::kSystems;
// Also the result for blank lines and comments, which are skipped without being an error.
constexpr ListProblem kOk = ListProblem::kNone;

// Blanks around a line are dropped before its marks are read, so "  ;darn" is a comment and " - "
// an empty mask. A lone "*" sets any_start and leaves any_end false; "**" sets both; either has an
// empty core. A star elsewhere, as in "da*rn", is refused. A tab counts as a blank and stays
// inside a phrase, while other control bytes are refused. The length limit lies between 80
// characters, taken, and 81, refused.
const LineCase kLineCases[] = {
    {"Empty", kW, "", false, kOk, "", false, false, false, false},
    {"Blanks", kW, " \t ", false, kOk, "", false, false, false, false},
    {"Comment", kW, "; a comment", false, kOk, "", false, false, false, false},
    {"IndentedComment", kW, "  ;darn", false, kOk, "", false, false, false, false},
    {"Word", kW, "darn", true, kOk, "darn", false, false, false, false},
    {"WordInCapitalsFolded", kW, "DaRn", true, kOk, "darn", false, false, false, false},
    {"BlanksAroundIgnored", kW, "  darn\t", true, kOk, "darn", false, false, false, false},
    {"Mask", kW, "-darn", true, kOk, "darn", false, false, false, true},
    {"Exception", kW, "!darn", true, kOk, "darn", false, false, true, false},
    {"ExceptionThenMask", kW, "!-darn", true, kOk, "darn", false, false, true, true},
    {"WildcardInFront", kW, "*darn", true, kOk, "darn", true, false, false, false},
    {"WildcardAtTheEnd", kW, "-darn*", true, kOk, "darn", false, true, false, true},
    {"WildcardsBoth", kW, "*darn*", true, kOk, "darn", true, true, false, false},
    {"Everything", kW, "*", true, kOk, "", true, false, false, false},
    {"EverythingTwoStars", kW, "**", true, kOk, "", true, true, false, false},
    {"Phrase", kW, "bad word", true, kOk, "bad word", false, false, false, false},
    {"EmptyException", kW, "!", false, ListProblem::kEmptyPattern, "", false, false, false, false},
    {"EmptyMask", kW, " - ", false, ListProblem::kEmptyPattern, "", false, false, false, false},
    {"EmptyExceptionAndMask", kW, "!-", false, ListProblem::kEmptyPattern, "", false, false, false, false},
    {"InnerWildcard", kW, "da*rn", false, ListProblem::kInnerWildcard, "", false, false, false, false},
    {"ControlByte", kW, std::string("da\0rn", 5), false, ListProblem::kControlByte, "", false, false, false, false},
    {"Escape", kW, "\x1b[2J", false, ListProblem::kControlByte, "", false, false, false, false},
    {"TabIsABlank", kW, "bad\tword", true, kOk, "bad\tword", false, false, false, false},
    {"LongestLine", kW, std::string(80, 'a'), true, kOk, std::string(80, 'a'), false, false, false, false},
    {"LineTooLong", kW, std::string(81, 'a'), false, ListProblem::kLineTooLong, "", false, false, false, false},
    {"CallerDashIsALetter", kC, "-Bob", true, kOk, "-bob", false, false, false, false},
    {"CallerName", kC, "John Smith", true, kOk, "john smith", false, false, false, false},
    {"CallerWildcard", kC, "darth*", true, kOk, "darth", false, true, false, false},
    {"SystemAddress", kS, "9:870/12", true, kOk, "9:870/12", false, false, false, false},
    {"SystemAddressPlainDecimal", kS, "09:0870/012", true, kOk, "9:870/12", false, false, false, false},
    {"SystemNet", kS, "9:870/*", true, kOk, "9:870/", false, true, false, false},
    {"SystemZone", kS, "9:*", true, kOk, "9:", false, true, false, false},
    {"SystemEveryone", kS, "*", true, kOk, "", true, false, false, false},
    {"SystemException", kS, "!9:870/12", true, kOk, "9:870/12", false, false, true, false},
    {"SystemName", kS, "Far BBS", false, ListProblem::kNotAnAddress, "", false, false, false, false},
    {"SystemNoNode", kS, "9:870", false, ListProblem::kNotAnAddress, "", false, false, false, false},
    {"SystemPoint", kS, "9:870/12.1", false, ListProblem::kNotAnAddress, "", false, false, false, false},
    {"SystemWildZone", kS, "*:870/12", false, ListProblem::kNotAnAddress, "", false, false, false, false},
    {"SystemWildNode", kS, "9:870/1*", false, ListProblem::kNotAnAddress, "", false, false, false, false},
    {"SystemNetTooBig", kS, "9:99999/1", false, ListProblem::kNotAnAddress, "", false, false, false, false},
    {"SystemMaskIsNoMark", kS, "-9:870/12", false, ListProblem::kNotAnAddress, "", false, false, false, false},
};

// The case's name becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(PatternList, Line, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- whole names and addresses

struct WholeCase {
  const char* name;
  ListKind kind;
  // The list's lines in file order, before they are parsed.
  std::vector<std::string> list;
  std::string text;
  bool matches;
};

std::ostream& operator<<(std::ostream& out, const WholeCase& c) { return out << c.name; }

class Whole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(Whole, MatchesTheWholeText) {
  const WholeCase& c = GetParam();
  wall::PatternList list;
  // The parser's problem is not looked at here, so each line in the table below has to be a valid
  // entry of its kind. A refused line would add an entry that stands for nothing.
  for (const std::string& line : c.list) list.entries.push_back(wall::ParseListLine(line, c.kind).entry);
  EXPECT_EQ(wall::ListMatchesWhole(list, c.text), c.matches);
}

const WholeCase kWholeCases[] = {
    {"EmptyListNobody", kC, {}, "Bob", false},
    {"NameAnyCase", kC, {"john smith"}, "JOHN SMITH", true},
    {"NameNotPartOfAnother", kC, {"john"}, "John Smith", false},
    {"NameWildcard", kC, {"john*"}, "John Smith", true},
    {"NameBlanksAroundIgnored", kC, {"bob"}, " Bob ", true},
    {"NameException", kC, {"*", "!Sysop"}, "sysop", false},
    {"NameEveryone", kC, {"*"}, "Anyone", true},
    {"AddressExact", kS, {"9:870/12"}, "9:870/12", true},
    {"AddressOtherNode", kS, {"9:870/12"}, "9:870/1", false},
    {"AddressNet", kS, {"9:870/*"}, "9:870/5", true},
    {"AddressNetNotAnother", kS, {"9:870/*"}, "9:8700/5", false},
    {"AddressZone", kS, {"9:*"}, "9:1/1", true},
    {"AddressZoneNotAnother", kS, {"9:*"}, "99:1/1", false},
    {"AddressNetException", kS, {"9:870/*", "!9:870/1"}, "9:870/1", false},
    {"UnknownAddressOnlyByEveryone", kS, {"9:*"}, "", false},
    {"UnknownAddressByEveryone", kS, {"*"}, "", true},
};

INSTANTIATE_TEST_SUITE_P(PatternList, Whole, ::testing::ValuesIn(kWholeCases),
                         [](const ::testing::TestParamInfo<WholeCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- files

class ListFile : public testing_support::DoorTest {
 protected:
  // Start has to come before Read, which hands the DOS services of the started machine to the
  // reader.
  ListFile() { Start({"wall.cfg", "/L"}); }
  wall::ListReadResult Read(const std::string& name, ListKind kind = ListKind::kWords) {
    return wall::ReadPatternList(pc->dos, name, kind);
  }
};

TEST_F(ListFile, ASynchronetListIsTakenWithItsLineNumbers) {
  folder.Write("words.can", DosLines({"; words not allowed here", "", "darn", "-heck*", "!hecks"}));
  const wall::ListReadResult read = Read("words.can");
  ASSERT_EQ(read.problem, ListProblem::kNone) << wall::ListProblemText(read);
  ASSERT_EQ(read.list.entries.size(), 3u);
  EXPECT_EQ(read.list.entries[0].line, 3);
  // The text keeps the line as the sysop wrote it, marks included, where the pattern's core would
  // be "heck".
  EXPECT_EQ(read.list.entries[1].text, "-heck*");
  EXPECT_EQ(read.list.entries[2].line, 5);
}

TEST_F(ListFile, UnixLineEndsAndACtrlZEndAreTaken) {
  // Reading stops at Ctrl-Z (1A hex), the end mark of DOS text files. The 01 byte after it would
  // otherwise be refused as a control byte, so the lack of a problem shows that the rest was not
  // examined. The "g" is no hex digit, so the escape in the literal ends before it.
  folder.Write("words.can", std::string("darn\nheck\n\x1Agarbage\x01\n"));
  const wall::ListReadResult read = Read("words.can");
  EXPECT_EQ(read.problem, ListProblem::kNone) << wall::ListProblemText(read);
  EXPECT_EQ(read.list.entries.size(), 2u);
}

// A whole file as raw bytes, with the problem it must give and the exact message for the sysop.
struct BadFileCase {
  const char* name;
  std::string bytes;
  ListKind kind;
  ListProblem problem;
  std::string text;
};

std::ostream& operator<<(std::ostream& out, const BadFileCase& c) { return out << c.name; }

class BadFile : public ListFile, public ::testing::WithParamInterface<BadFileCase> {};

// Each bad list is refused whole, with the line that stopped it, and nothing of it is kept.
TEST_P(BadFile, IsRefusedWithAMessage) {
  const BadFileCase& c = GetParam();
  folder.Write("list.can", c.bytes);
  const wall::ListReadResult read = Read("list.can", c.kind);
  EXPECT_EQ(read.problem, c.problem);
  EXPECT_EQ(wall::ListProblemText(read), c.text);
  EXPECT_TRUE(read.list.entries.empty());
}

// Makes the lines w0, w1, w2 and so on, all different and each a valid word, so that nothing but
// their number can be the problem.
std::string ManyLines(std::size_t count) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) text += "w" + std::to_string(n) + "\r\n";
  return text;
}

// Each file breaks one bound and stays inside those checked earlier. The long line makes 1,000,002
// bytes and the 100,000 entries 788,890, both below the 1,048,576 allowed, so neither is refused
// for its size. The file of semicolons is one byte over, and its single line is also too long, but
// the size is what gets reported. In Binary the literal is split after 7F because E would be read
// as another hex digit, and the length 10 keeps the zero bytes.
const BadFileCase kBadFiles[] = {
    {"EmptyPattern", DosLines({"darn", "!"}), ListKind::kWords, ListProblem::kEmptyPattern,
     "line 2 holds an empty pattern"},
    {"Binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), ListKind::kWords, ListProblem::kControlByte,
     "line 1 holds a control byte: the file is no text list"},
    {"OneMegabyteLine", std::string(1000 * 1000, 'a') + "\r\n", ListKind::kWords, ListProblem::kLineTooLong,
     "line 1 is longer than 80 characters"},
    {"HundredThousandEntries", ManyLines(100000), ListKind::kWords, ListProblem::kTooManyEntries,
     "it holds more than 10000 patterns (line 10001)"},
    {"LargerThanTheBound", std::string(1024 * 1024 + 1, ';'), ListKind::kWords, ListProblem::kTooLarge,
     "it is larger than 1024 KB"},
    {"AddressThatIsNone", DosLines({"9:870/12", "Far BBS"}), ListKind::kSystems, ListProblem::kNotAnAddress,
     "line 2 is no FidoNet address: zone:net/node, zone:net/* or zone:*"},
};

INSTANTIATE_TEST_SUITE_P(PatternList, BadFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase>& param) { return std::string(param.param.name); });

TEST_F(ListFile, TheLastEntryWithinTheBoundIsTaken) {
  folder.Write("list.can", ManyLines(wall::kListEntryLimit));
  EXPECT_EQ(Read("list.can").list.entries.size(), wall::kListEntryLimit);
}

TEST_F(ListFile, AFifoIsNeverOpened) {
  // No writer ever comes: opening it for reading would wait for ever.
  ASSERT_EQ(mkfifo((folder.path() / "list.can").c_str(), 0600), 0);
  // That this call returns at all is half of the test: the kind of file has to be found out before
  // any open.
  const wall::ListReadResult read = Read("list.can");
  EXPECT_EQ(read.problem, ListProblem::kNotAFile);
  EXPECT_EQ(wall::ListProblemText(read), "it is no ordinary file (a link, a FIFO, a device or a folder)");
}

TEST_F(ListFile, AMissingFileCannotBeRead) {
  const wall::ListReadResult read = Read("missing.can");
  // A missing file is a different problem from one of the wrong kind, and its message carries the
  // DOS error: 2 is file not found.
  EXPECT_EQ(read.problem, ListProblem::kCannotOpen);
  EXPECT_EQ(wall::ListProblemText(read), "it cannot be read (DOS error 2)");
}

TEST_F(ListFile, AFolderIsNoList) {
  std::filesystem::create_directory(folder.path() / "list.can");
  // A folder gets the same problem as the FIFO, not the one for a file that fails to open.
  EXPECT_EQ(Read("list.can").problem, ListProblem::kNotAFile);
}

TEST_F(ListFile, AHostPathIsTaken) {
  folder.Write("words.can", DosLines({"darn"}));
  // The other tests give a bare name, looked up in the door's folder. Here the name is the full
  // path on the host.
  EXPECT_EQ(Read((folder.path() / "words.can").string()).list.entries.size(), 1u);
}

}  // namespace
