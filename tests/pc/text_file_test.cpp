/*
 * Exercises pc::TextFile and pc::ParseInteger by writing exact bytes to disk, running the calls,
 * and comparing results, line numbers, sticky errors and the bytes left behind. Read rules sit in
 * a table: each row is a byte string plus a script of steps, which ReadByScript replays on a newly
 * opened file and turns into a list of strings. Write tests go the other way, closing the file
 * before they look at the error and the contents, so failures that surface at close are included.
 * The last test swaps in its own host to deliver a signal during a read.
 */
#include "pc/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"
#include "pc/runtime.h"

namespace {

namespace fs = std::filesystem;
namespace re = pc::runtime_error;

// A fresh folder of real files per test, with a Pc whose current directory it is.
class TextFileTest : public ::testing::Test {
 protected:
  TextFileTest() : folder_(MakeFolder()), machine_(fake_, Settings(folder_)) {}
  // The error_code overload keeps a failed removal from throwing; an exception leaving a
  // destructor would end the whole test program.
  ~TextFileTest() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Static, like Settings, because both run in the constructor's initialiser list, before the
  // fixture is complete. Two random numbers keep test processes running side by side out of each
  // other's folders.
  static fs::path MakeFolder() {
    std::random_device random;
    fs::path folder = fs::temp_directory_path() /
                      ("wallnote-text-" + std::to_string(random()) + "-" + std::to_string(random()));
    fs::create_directories(folder);
    return folder;
  }
  static pc::PcSettings Settings(const fs::path& folder) {
    pc::PcSettings settings;
    settings.working_directory = folder.string();
    return settings;
  }
  // Replaces earlier contents. The temporary stream closes at the end of the statement, so the
  // bytes are in the file before the next call opens it. Binary mode keeps CR, LF and Ctrl-Z as
  // given.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  // A missing file also reads as an empty string, so absence has to be checked with fs::exists.
  std::string Get(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Members are built in this order, and machine_ takes both the folder and the host, so it must
  // stay last.
  fs::path folder_;
  host::FakeHost fake_;
  pc::Pc machine_;
};

// What a file reads as, by one script of reads: L = ReadLine, N = ReadInteger, S = SkipLine.
// Each result is written as "text", a number, or "!code" once the sticky error is taken.
std::vector<std::string> ReadByScript(pc::TextFile& file, const std::string& script) {
  std::vector<std::string> results;
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void.
  EXPECT_EQ(file.Reset(), 0);
  for (char step : script) {
    if (step == 'L') {
      pc::ShortString line;
      file.ReadLine(line);
      results.push_back(line.str());
    } else if (step == 'N') {
      results.push_back(std::to_string(file.ReadInteger()));
    } else if (step == 'S') {
      file.SkipLine();
    } else if (step == 'E') {
      // E records "eof" or "more" without reading anything into the results. S adds no entry, and
      // a letter outside L, N, S and E is ignored.
      results.push_back(file.Eof() ? "eof" : "more");
    }
  }
  file.Close();
  // Taken after Close, so an error raised by closing counts too. The code comes last whichever
  // step failed: script NLN on "x" gives 0, an empty line, 0, then !106.
  const int error = file.TakeError();
  if (error != 0) results.push_back("!" + std::to_string(error));
  return results;
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct ReadCase {
  std::string name;
  std::string bytes;
  std::string script;
  std::vector<std::string> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class TextFileReadTest : public TextFileTest, public ::testing::WithParamInterface<ReadCase> {};

// Must stay above kReadCases, which copies it during start-up; globals in one source file are
// initialised in order of definition.
const std::string kLong300(300, 'x');

// After CR LF, one LF is text and the next LF ends the line: "a\r\n\n\nb" gives "a", "\n", "b".
// Literals such as "\x1A" "cd" are split because a hex escape would swallow the following c and d.
// The row with control bytes passes its length, 17, since a leading zero byte would otherwise end
// the string at once. In the 32-byte row, the first number takes the 32 zeros and the second
// starts at the 1.
const ReadCase kReadCases[] = {
    {"CrLf", "one\r\ntwo\r\n", "LLLE", {"one", "two", "", "eof"}},
    {"BareLf", "one\ntwo\n", "LLE", {"one", "two", "eof"}},
    {"CrOnly", "one\rtwo\r", "LLE", {"one", "two", "eof"}},
    {"Mixed", "a\r\nb\nc\rd", "LLLLE", {"a", "b", "c", "d", "eof"}},
    {"LfOnlyWithEmptyLines", "a\n\nb\n", "LLLE", {"a", "", "b", "eof"}},
    // The LF that line input leaves at the start of a line stays a character of that line.
    {"LfRightAfterCrLfIsACharacter", "a\r\n\nb\r\nc\r\n", "LLLE", {"a", "\nb", "c", "eof"}},
    {"MixedCrLfAndLfFile", "a\r\nb\nc\r\n\nd\ne\r\n", "LLLLLE", {"a", "b", "c", "\nd", "e", "eof"}},
    {"ASecondLfAfterCrLfEndsALine", "a\r\n\n\nb", "LLLE", {"a", "\n", "b", "eof"}},
    {"LfAfterCrCrLfIsACharacter", "a\r\r\n\nb", "LLLE", {"a", "", "\nb", "eof"}},
    {"ALastLineOfOneLf", "a\r\n\n", "LELE", {"a", "more", "\n", "eof"}},
    {"LfAfterCrLfBeforeANumber", "1\r\n\n 2\r\n", "NN", {"1", "2"}},
    {"LfCrIsTwoLineEnds", "a\n\rb", "LLL", {"a", "", "b"}},
    {"CrThenEndOfFile", "last\r", "LE", {"last", "eof"}},
    {"NoFinalLineEnd", "one\r\ntwo", "LLE", {"one", "two", "eof"}},
    {"CtrlZEndsTheFileMidLine", "ab\x1A" "cd\r\nef\r\n", "LLE", {"ab", "", "eof"}},
    {"CtrlZAtLineStart", "ab\r\n\x1A" "cd\r\n", "LEL", {"ab", "eof", ""}},
    {"EmptyLines", "\r\n\r\nthird\r\n", "LLL", {"", "", "third"}},
    {"LongLineCutAndRestSkipped", kLong300 + "\r\nnext\r\n", "LL", {std::string(255, 'x'), "next"}},
    {"SkipLinePassesAWholeLine", "skip me 12\r\n7\r\n", "SN", {"7"}},
    {"NumbersAcrossEmptyLines", "\r\n\r\n  42\r\n\t-7 rest\r\n", "NN", {"42", "-7"}},
    {"ControlBytesBeforeANumberAreSkipped", std::string("\x00\x01\x1F\r\n\x00\x1B 42 x\r\n7\r\n", 17), "NSN",
     {"42", "7"}},
    {"BytesAbove7FBelongToTheNumbersText", "4\xFF" "2\r\n", "N", {"0", "!106"}},
    {"NumberThenRestOfLine", "38400 baud\r\nname\r\n", "NSL", {"38400", "name"}},
    {"HexNumber", "$1E\r\n", "N", {"30"}},
    {"NegativeHexNumber", "-$10\r\n", "N", {"-16"}},
    {"NumberAtEndOfFileIsZero", "\r\n  \r\n", "N", {"0"}},
    {"NumberAfterCtrlZIsZero", "\x1A" "5\r\n", "N", {"0"}},
    {"FortyDigitsFail", std::string(40, '9') + "\r\n", "N", {"0", "!106"}},
    {"TextWhereNumberIsFails", "abc\r\n", "N", {"0", "!106"}},
    {"StickyErrorSilencesLaterReads", "x\r\nline\r\n5\r\n", "NLN", {"0", "", "0", "!106"}},
    {"ATokenTakesAtMost32Bytes", std::string(32, '0') + "1\r\n", "NN", {"0", "1"}},
};

INSTANTIATE_TEST_SUITE_P(Rules, TextFileReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param) { return param.param.name; });

// Fed one byte per read or in one large read, a file reads the same.
TEST_P(TextFileReadTest, ReadsAsTheRulesSayWithAnyChunkSize) {
  const ReadCase& c = GetParam();
  Put("IN.TXT", c.bytes);
  // With a chunk of 1, CR and LF, and the digits of a number, arrive in separate reads; 4096 holds
  // the whole of each row's input.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
    pc::TextFile file(machine_.dos, "in.txt", chunk);
    EXPECT_EQ(ReadByScript(file, c.script), c.expected) << "chunk " << chunk;
  }
}

// For rows with ok false, value is only a filler and is not compared.
struct ParseCase {
  std::string text;
  bool ok;
  std::int32_t value;
};

TEST(ParseInteger, TakesSignedDecimalAndHexOnly) {
  // Hex is limited by significant digits, not by length: $00000000FFFFFFFF fits in 32 bits and
  // reads as -1, while $0100000000 needs a 33rd bit and fails.
  const ParseCase cases[] = {
      {"0", true, 0},
      {"+17", true, 17},
      {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$FFFFFFFF", true, -1},
      {"$7fffffff", true, INT32_MAX},
      {"$123456789", false, 0},
      {"$000000001", true, 1},
      {"$00000000FFFFFFFF", true, -1},
      {"$0000000000", true, 0},
      {"$0100000000", false, 0},
      {"$", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"12x", false, 0},
      {" 12", false, 0},
      {"1 2", false, 0},
      {"$1G", false, 0},
      {"--1", false, 0},
  };
  for (const ParseCase& c : cases) {
    // No row expects 12345, so a parse that reports success without storing a value is caught.
    std::int32_t value = 12345;
    EXPECT_EQ(pc::ParseInteger(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

// Line 2 is an LF character; lines 3 and 4 end at bare LFs.
TEST_F(TextFileTest, LineNumbersCountLineEndsAndTokenLineIsWhereTheNumberStarted) {
  Put("N.TXT", "a\r\n\n\r\n \n\n  12\r\n");
  pc::TextFile file(machine_.dos, "N.TXT");
  ASSERT_EQ(file.Reset(), 0);
  pc::ShortString line;
  file.ReadLine(line);
  EXPECT_EQ(file.LineNumber(), 2);
  EXPECT_EQ(file.ReadInteger(), 12);
  EXPECT_EQ(file.TokenLine(), 5);
  EXPECT_EQ(file.LineNumber(), 5);
  file.SkipLine();
  EXPECT_EQ(file.LineNumber(), 6);
  EXPECT_TRUE(file.Eof());
}

TEST_F(TextFileTest, ReadCharHandsOutLineEndsAndCtrlZAtTheEnd) {
  Put("C.TXT", "a\r\nb");
  pc::TextFile file(machine_.dos, "C.TXT", 1);
  ASSERT_EQ(file.Reset(), 0);
  std::string read;
  // The file has four bytes, so the fifth read gives the Ctrl-Z. CR and LF come from separate
  // calls but count as one line end.
  for (int i = 0; i < 5; ++i) read += static_cast<char>(file.ReadChar());
  EXPECT_EQ(read, "a\r\nb\x1A");
  EXPECT_EQ(file.LineNumber(), 2);
}

TEST_F(TextFileTest, ReadingAFileNotOpenSetsFileNotOpen) {
  pc::TextFile file(machine_.dos, "ANY.TXT");
  pc::ShortString line;
  file.ReadLine(line);
  EXPECT_EQ(file.TakeError(), re::kFileNotOpen);
  // Taking the error clears it.
  EXPECT_EQ(file.TakeError(), 0);
}

TEST_F(TextFileTest, OpeningAMissingFileFailsWithFileNotFound) {
  pc::TextFile reader(machine_.dos, "MISSING.TXT");
  EXPECT_EQ(reader.Reset(), re::kFileNotFound);
  EXPECT_FALSE(reader.IsOpen());
  // Reset both returns the code and leaves it as the sticky error.
  EXPECT_EQ(reader.TakeError(), re::kFileNotFound);
  pc::TextFile appender(machine_.dos, "MISSING.TXT");
  EXPECT_EQ(appender.Append(), re::kFileNotFound);
  EXPECT_FALSE(fs::exists(folder_ / "MISSING.TXT"));
}

TEST_F(TextFileTest, RewriteWritesCrLfLinesWithoutCtrlZ) {
  // At 30 bytes this is longer than the 15 written below, so a rewrite that did not truncate would
  // leave a visible tail.
  Put("OUT.TXT", "old contents that are longer\r\n");
  pc::TextFile file(machine_.dos, "out.txt");
  ASSERT_EQ(file.Rewrite(), 0);
  file.WriteLine("first");
  file.Write("sec");
  file.WriteLine("ond");
  file.Close();
  EXPECT_EQ(file.TakeError(), 0);
  EXPECT_EQ(Get("OUT.TXT"), "first\r\nsecond\r\n");
}

struct AppendCase {
  std::string name;
  std::string before;
  std::string after;
};

// A Ctrl-Z in the last 128 bytes is cut at the first one there; one further back stays.
TEST_F(TextFileTest, AppendCutsACtrlZNearTheEnd) {
  // The early Ctrl-Z is at offset 1 of a 204-byte file, outside the last 128 bytes, which start at
  // offset 76. The later one, at offset 202, is where the cut falls.
  const std::string far_back = "a\x1A" + std::string(200, 'b');
  const AppendCase cases[] = {
      {"NoCtrlZ", "one\r\n", "one\r\nnew\r\n"},
      {"CtrlZAtEnd", "one\r\n\x1A", "one\r\nnew\r\n"},
      {"FirstOfTwoInLastBlock", "one\x1Atwo\x1A", "onenew\r\n"},
      {"OnlyTheLastBlockIsLookedAt", far_back + "\x1A" "c", far_back + "new\r\n"},
      {"EmptyFile", "", "new\r\n"},
  };
  for (const AppendCase& c : cases) {
    Put("WALL.DAT", c.before);
    pc::TextFile file(machine_.dos, "wall.dat");
    ASSERT_EQ(file.Append(), 0) << c.name;
    file.WriteLine("new");
    file.Close();
    EXPECT_EQ(file.TakeError(), 0) << c.name;
    EXPECT_EQ(Get("WALL.DAT"), c.after) << c.name;
  }
}

TEST_F(TextFileTest, AWriteToAFullDiskFailsWithDiskWriteErrorByClose) {
  // On Linux this device opens normally and refuses every write for lack of space, so Rewrite
  // succeeds and the failure comes later, at the latest in Close.
  pc::TextFile file(machine_.dos, "/dev/full");
  ASSERT_EQ(file.Rewrite(), 0);
  file.WriteLine("will not fit");
  file.Close();
  EXPECT_EQ(file.TakeError(), re::kDiskWriteError);
}

TEST_F(TextFileTest, WritesAfterAnErrorDoNothingUntilTheErrorIsTaken) {
  pc::TextFile file(machine_.dos, "OUT.TXT");
  ASSERT_EQ(file.Rewrite(), 0);
  file.SetError(re::kDiskWriteError);
  // Dropped for good rather than held back: it does not appear once the error is taken, though the
  // file is still open.
  file.WriteLine("lost");
  EXPECT_EQ(file.TakeError(), re::kDiskWriteError);
  file.WriteLine("kept");
  file.Close();
  EXPECT_EQ(file.TakeError(), 0);
  EXPECT_EQ(Get("OUT.TXT"), "kept\r\n");
}

TEST_F(TextFileTest, RewriteOfAReadOnlyFileIsDenied) {
  Put("RO.TXT", "keep\r\n");
  fs::permissions(folder_ / "RO.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  pc::TextFile file(machine_.dos, "RO.TXT");
  EXPECT_EQ(file.Rewrite(), re::kAccessDenied);
  // The refusal must come before any truncation.
  EXPECT_EQ(Get("RO.TXT"), "keep\r\n");
}

// A drop file that names an endless device: every kind of read runs on for ever, so a
// termination signal must end it through the usual end path.
TEST_F(TextFileTest, ASignalEndsAReadOfAnEndlessDevice) {
  constexpr int kGuard_s = 60;  // a read that ignores the signal fails the test instead of hanging it
  // The device supplies zero bytes without end: no line end or Ctrl-Z for L and S, and for N just
  // control bytes to skip before a number.
  ASSERT_EQ(::symlink("/dev/zero", (folder_ / "DOOR.SYS").c_str()), 0);
  for (const char step : std::string("LSN")) {
    SCOPED_TRACE(std::string("read ") + step);
    // Each step gets a new host and machine, so a signal or halt from the previous step cannot
    // carry over.
    host::FakeHost host;
    pc::Pc machine(host, Settings(folder_));
    pc::TextFile file(machine.dos, "door.sys");
    ASSERT_EQ(file.Reset(), 0);
    // Due immediately, but set after Reset, so it is the read that has to notice it.
    host.SignalAt(host.ElapsedUs(), SIGTERM);
    ::alarm(kGuard_s);
    // Stays -1 if the read returns without a halt, which cannot match the expected 128 + 15 = 143.
    int exit_code = -1;
    try {
      pc::ShortString line;
      if (step == 'L') file.ReadLine(line);
      if (step == 'S') file.SkipLine();
      if (step == 'N') (void)file.ReadInteger();
    } catch (const pc::ProgramHalt& halt) {
      exit_code = halt.exit_code;
    }
    ::alarm(0);
    EXPECT_EQ(exit_code, 128 + SIGTERM);
  }
}

}  // namespace
