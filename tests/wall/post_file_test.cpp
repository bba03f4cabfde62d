#include "wall/post_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "harness/session.h"
#include "pc/dos.h"
#include "pc/text_file.h"
#include "posts/post_store.h"
#include "wall/wall_screen.h"

namespace {

namespace re = pc::runtime_error;

const std::string kRule(1, '\xCD');

// ScreenText of a screen with nothing on it: 25 empty rows.
const std::string kBlankScreen(24, '\n');

std::string Rule(std::size_t bytes) { return std::string(bytes, '\xCD'); }

// The lines of one record as written: each followed by CR LF.
std::string Record(const std::vector<std::string>& fields) { return testing_support::DosLines(fields); }

wall::PostRecord Post(const std::string& author, const std::string& line1, const std::string& line2,
                      const std::string& origin = "") {
  wall::PostRecord post;
  post.Author.Assign(author);
  post.Line1.Assign(line1);
  post.Line2.Assign(line2);
  post.Origin.Assign(origin);
  return post;
}

// n numbered records "Author k", "first k", "second k", k from `from`.
std::string NumberedRecords(int from, int count) {
  std::string text;
  for (int k = from; k < from + count; ++k) {
    const std::string n = std::to_string(k);
    text += Record({"Author " + n, "first " + n, "second " + n});
  }
  return text;
}

// The wall application on the door layer alone, in a temporary folder.
class PostFileTest : public testing_support::DoorTest {
 protected:
  PostFileTest() { Fresh(); }
  // Fresh records for a new run; text only, so screen rows hold just the characters.
  void Fresh() {
    Start({"wall.cfg", "/L"});
    door->session.Graphics = false;
    wall = std::make_unique<wall::Wall>(*door);
  }
  std::string PostFile() const { return folder.Read(wall::kPostFileName); }

  std::unique_ptr<wall::Wall> wall;
};

// ---------------------------------------------------------------- reading rules

struct ReadCase {
  const char* name;
  std::string bytes;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }

std::string BinaryJunk() {
  std::string junk;
  for (int n = 0; n < 2000; ++n) junk.push_back(static_cast<char>((n * 37 + 11) % 256));
  return junk;
}

class ReadingRules : public PostFileTest, public ::testing::WithParamInterface<ReadCase> {};

// The post file's reader takes records exactly as the text-file reader reads them line by
// line, testing for the end only before a record's first line.
TEST_P(ReadingRules, RecordsAreWhatTheTextFileReaderReads) {
  folder.Write(wall::kPostFileName, GetParam().bytes);
  for (const int lines : {wall::kNormalRecordLines, wall::kInterBbsRecordLines}) {
    std::vector<wall::PostRecord> expected;
    pc::TextFile file(pc->dos, wall::kPostFileName);
    ASSERT_EQ(file.Reset(), 0);
    while (!file.Eof()) {
      wall::PostRecord& record = expected.emplace_back();
      file.ReadLine(record.Author, wall::kAuthorCapacity);
      file.ReadLine(record.Line1, wall::kLineCapacity);
      file.ReadLine(record.Line2, wall::kLineCapacity);
      if (lines == wall::kInterBbsRecordLines) file.ReadLine(record.Origin, wall::kLineCapacity);
    }
    file.Close();
    ASSERT_EQ(file.TakeError(), 0);

    const std::vector<wall::PostRecord> records = wall::ParsePostRecords(GetParam().bytes, lines);
    ASSERT_EQ(records.size(), expected.size()) << lines << " lines a record";
    for (std::size_t n = 0; n < records.size(); ++n) {
      EXPECT_EQ(records[n].Author.str(), expected[n].Author.str()) << "record " << n;
      EXPECT_EQ(records[n].Line1.str(), expected[n].Line1.str()) << "record " << n;
      EXPECT_EQ(records[n].Line2.str(), expected[n].Line2.str()) << "record " << n;
      EXPECT_EQ(records[n].Origin.str(), expected[n].Origin.str()) << "record " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    PostFile, ReadingRules,
    ::testing::Values(
        ReadCase{"Empty", ""},
        ReadCase{"TwoRecords", NumberedRecords(1, 2)},
        ReadCase{"BareLineFeeds", "a\nb\nc\nd\n"},
        ReadCase{"BareCarriageReturns", "a\rb\rc\r"},
        ReadCase{"CarriageReturnTwiceThenLineFeed", "a\r\r\nb\r\n"},
        ReadCase{"LineFeedThenCarriageReturn", "a\n\rb\n\r"},
        ReadCase{"NoFinalLineEnd", "a\r\nb\r\nc"},
        ReadCase{"TrailingEmptyLine", "a\r\nb\r\nc\r\n\r\n"},
        ReadCase{"CutOffMidRecord", "a\r\nb\r\nc\r\nd\r\ne"},
        ReadCase{"CtrlZInTheMiddle", "a\r\nb\r\nc\r\nd\x1A\r\ne\r\nf\r\n"},
        ReadCase{"CtrlZFirst", "\x1A" "a\r\nb\r\nc\r\n"},
        ReadCase{"CtrlZRightAfterCarriageReturn", "a\r\x1A\nb\r\n"},
        ReadCase{"LfAfterCrLfIsACharacter", "a\r\n\nb\r\n\nc\r\nd\r\n"},
        ReadCase{"LfOnlyLines", "a\nb\nc\n\nd\n"},
        ReadCase{"MixedLineEnds", "a\r\nb\nc\r\n\nd\n\ne\r\n\n\nf"},
        ReadCase{"LinesOverCapacity", Record({std::string(300, 'A'), std::string(81, 'b'), std::string(5000, 'c')})},
        ReadCase{"BinaryJunk", BinaryJunk()}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- planned changes

// What a change makes of a file, worked out in memory as it is on disk: the file is read in
// small pieces, so records and line ends fall across them.
struct Outcome {
  bool in_place;
  std::string file;
};

constexpr std::size_t kPieceBytes = 5;

Outcome ChangeOf(const std::string& file, const wall::PostRecord* post, int record_lines, int trim_above) {
  wall::PostRecord scratch;
  wall::PostRecordReader scan(record_lines, &scratch, [](wall::PostRecord& done) { return &done; });
  for (std::size_t at = 0; at < file.size() && scan.Feed(std::string_view(file).substr(at, kPieceBytes));
       at += kPieceBytes) {
  }
  scan.Finish();
  const wall::PostFileShape shape = wall::ShapeOf(scan, file.size());
  const wall::PostFileChange change = wall::PlanPostFileChange(shape, post, record_lines, trim_above);
  switch (change.kind) {
    case wall::PostFileChangeKind::kNone: return {true, file};
    case wall::PostFileChangeKind::kAppendInPlace: return {true, file.substr(0, change.keep_bytes) + change.addition};
    case wall::PostFileChangeKind::kRewrite: break;
  }
  std::size_t at = 0;
  std::string written;
  wall::WriteRewrite(
      change, shape, post, record_lines,
      [&] {
        const std::string_view piece = std::string_view(file).substr(std::min(at, file.size()), kPieceBytes);
        at += kPieceBytes;
        return piece;
      },
      [&](std::string_view bytes) { written += bytes; });
  return {false, written};
}

struct PlanCase {
  const char* name;
  std::string file;
  bool with_post;
  int record_lines;
  int trim_above;
  bool in_place;
  std::string after;
};

std::ostream& operator<<(std::ostream& out, const PlanCase& c) { return out << c.name; }

const std::string kAnn = Record({"Ann", "hi", "there"});
const std::string kAnnOrigin = Record({"Ann", "hi", "there", "*Origin: Here 1:2/3"});
const std::string kThree = Record({"A", "B", "C"});
const std::string kTailJunk = std::string(200, 'j');
// Colour codes, CP437 glyphs below 0x20 (heart, smiley), a tab, DEL and BEL, as walls carried
// over from older installations hold them.
const std::string kColourPost = Record({"X\x1b[1;31mRED\x1b[0m", "\x03 love \x01\tyou", "c\x7f\x07"});

class PostFileChanges : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PostFileChanges, AreDecidedOnTheFileAsItStands) {
  const PlanCase& c = GetParam();
  const wall::PostRecord post = c.record_lines == wall::kInterBbsRecordLines
                                    ? Post("Ann", "hi", "there", "*Origin: Here 1:2/3")
                                    : Post("Ann", "hi", "there");
  const Outcome outcome = ChangeOf(c.file, c.with_post ? &post : nullptr, c.record_lines, c.trim_above);
  EXPECT_EQ(outcome.in_place, c.in_place);
  EXPECT_EQ(outcome.file, c.after);
}

constexpr int kL = wall::kNormalRecordLines;
constexpr int kNever = wall::kNeverTrim;
constexpr int kAlways = wall::kAlwaysTrim;

INSTANTIATE_TEST_SUITE_P(
    PostFile, PostFileChanges,
    ::testing::Values(
        PlanCase{"AppendToEmptyFile", "", true, kL, kNever, true, kAnn},
        PlanCase{"AppendAfterWholeRecords", kThree, true, kL, kNever, true, kThree + kAnn},
        PlanCase{"LastLineWithoutLineEndIsEndedFirst", "A\r\nB\r\nC", true, kL, kNever, true, "A\r\nB\r\nC\r\n" + kAnn},
        PlanCase{"RecordCutShortIsFilledWithEmptyLines", "A\r\nB\r\n", true, kL, kNever, true, "A\r\nB\r\n\r\n" + kAnn},
        PlanCase{"CutShortInTheMiddleOfALine", "A\r\nB", true, kL, kNever, true, "A\r\nB\r\n\r\n" + kAnn},
        PlanCase{"TrailingEmptyLineIsAnEmptyPost", kThree + "\r\n", true, kL, kNever, true,
                 kThree + "\r\n\r\n\r\n" + kAnn},
        PlanCase{"ALastLineOfOneLfIsEndedAndFilled", kThree + "\n", true, kL, kNever, true,
                 kThree + "\n\r\n\r\n\r\n" + kAnn},
        PlanCase{"LfLineEndsCountAsLines", "A\nB\nC\nD\n", true, kL, kNever, true, "A\nB\nC\nD\n\r\n\r\n" + kAnn},
        PlanCase{"InterBbsRecordsAreFourLines", kThree, true, wall::kInterBbsRecordLines, kNever, true,
                 kThree + "\r\n" + kAnnOrigin},
        PlanCase{"CtrlZAtTheEndIsCut", kThree + "\x1A", true, kL, kNever, true, kThree + kAnn},
        PlanCase{"CtrlZ128BytesFromTheEndIsCut", kThree + "\x1A" + std::string(127, 'j'), true, kL, kNever, true,
                 kThree + kAnn},
        PlanCase{"EarlierCtrlZGetsTheRecordInFrontOfIt", kThree + "\x1A" + std::string(128, 'j'), true, kL, kNever,
                 false, kThree + kAnn + "\x1A" + std::string(128, 'j')},
        PlanCase{"EarlierCtrlZAfterACutShortRecord", "A\r\n\x1A" + kTailJunk, true, kL, kNever, false,
                 "A\r\n\r\n\r\n" + kAnn + "\x1A" + kTailJunk},
        PlanCase{"NoPostNoTrimChangesNothing", kThree, false, kL, kNever, true, kThree},
        PlanCase{"TrimWhenMoreThanTheMaximum", kThree, true, kL, 1, false, kAnn},
        PlanCase{"NoTrimAtTheMaximum", kThree, true, kL, 2, true, kThree + kAnn},
        PlanCase{"MaximumZeroOnAnEmptyWallLeavesItEmpty", "", true, kL, 0, false, ""},
        PlanCase{"NegativeMaximumDropsOne", kThree + kThree, true, kL, -5, false, kThree + kAnn},
        PlanCase{"TrimDropsOnlyTheOldestOfALongerWall", NumberedRecords(1, 5), true, kL, 2, false,
                 NumberedRecords(2, 4) + kAnn},
        PlanCase{"TrimWritesNothingAfterTheRecords", kThree + kThree + "\x1A" + kTailJunk, true, kL, 1, false,
                 kThree + kAnn},
        PlanCase{"TrimWithoutANewPostDropsTheOldest", Record({"X", "Y", "Z"}) + kThree, false, kL, kAlways, false,
                 kThree},
        PlanCase{"TrimKeepsOverlongFieldsCut", kThree + Record({std::string(100, 'a'), std::string(90, 'b'), "c"}),
                 false, kL, kAlways, false, Record({std::string(79, 'a'), std::string(80, 'b'), "c"})},
        PlanCase{"TrimFillsACutShortRecord", kThree + "X\r\nY", false, kL, kAlways, false, Record({"X", "Y", ""})},
        PlanCase{"TrimKeepsOtherPostsByteForByte", kThree + kColourPost + kThree, false, kL, kAlways, false,
                 kColourPost + kThree},
        PlanCase{"TrimFiltersOnlyTheNewPost", kThree + kColourPost, true, kL, 1, false, kColourPost + kAnn},
        PlanCase{"TrimKeepsAnLfAfterCrLfInItsLine", kThree + kThree + "Bob\r\n\nhi\r\n\nthere\r\n", false, kL,
                 kAlways, false, kThree + "Bob\r\n\nhi\r\n\nthere\r\n"},
        PlanCase{"TrimTurnsLfLineEndsIntoCrLf", "A\nB\nC\nD\nE\nF\n", false, kL, kAlways, false, "D\r\nE\r\nF\r\n"},
        PlanCase{"TrimOfAMixedFile", "A\r\nB\nC\r\nD\nE\r\n\nF\r\nG\r\nH\nI\r\n", false, kL, kAlways, false,
                 "D\r\nE\r\n\nF\r\nG\r\nH\r\nI\r\n"},
        PlanCase{"AnLfCannotStartTheFile", kThree + "\nBob\r\nx\r\ny\r\n", false, kL, kAlways, false,
                 Record({"Bob", "x", "y"})}),
    [](const ::testing::TestParamInfo<PlanCase>& param) { return std::string(param.param.name); });

// A wall that imports made longer than 100 posts loses only its one oldest post per save.
TEST(PostFileChange, AWallLongerThanTheTableLosesOnlyItsOldestPost) {
  const wall::PostRecord post = Post("Ann", "hi", "there");
  const Outcome outcome = ChangeOf(NumberedRecords(1, 120), &post, wall::kNormalRecordLines, 20);
  ASSERT_FALSE(outcome.in_place);
  EXPECT_EQ(outcome.file, NumberedRecords(2, 119) + kAnn);
}

TEST(PrintableField, KeepsPrintableCodePage437AndDropsControlBytes) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  std::string printable;
  for (int b = 0x20; b < 256; ++b) {
    if (b != 0x7F) printable.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(wall::PrintableField(every_byte), printable);
}

// ---------------------------------------------------------------- the file on disk

TEST_F(PostFileTest, TheFirstSavedPostCreatesTheFile) {
  ASSERT_FALSE(Halts([&] { wall::AppendPost(*wall, "Ann", "hi", "there", ""); }));
  EXPECT_EQ(PostFile(), kAnn);
}

TEST_F(PostFileTest, AppendWritesTheOriginOnlyInInterBbsMode) {
  wall->InterBbsMode = true;
  ASSERT_FALSE(Halts([&] { wall::AppendPost(*wall, "Ann", "hi", "there", "*Origin: Here 1:2/3"); }));
  EXPECT_EQ(PostFile(), kAnnOrigin);
  std::filesystem::remove(folder.path() / wall::kPostFileName);
  wall->InterBbsMode = false;
  ASSERT_FALSE(Halts([&] { wall::AppendPost(*wall, "Bob", "x", "y", "*Origin: never"); }));
  EXPECT_EQ(PostFile(), Record({"Bob", "x", "y"}));
}

// Nothing typed or taken from a drop file can put a line end, an end mark or a terminal
// control into the file.
TEST_F(PostFileTest, ControlBytesNeverReachTheFile) {
  ASSERT_FALSE(Halts([&] {
    wall::AppendPost(*wall, "Eve\x1b[2J", "one\r\ntwo", "\x1A" "three\x7f\xB0\xDB", "");
  }));
  EXPECT_EQ(PostFile(), Record({"Eve[2J", "onetwo", "three\xB0\xDB"}));
}

// A Ctrl-Z early in the file ends the text for every reader: the new post goes in front of it
// and the bytes after it stay.
TEST_F(PostFileTest, APostSavedBeforeAnEarlyCtrlZIsShown) {
  const std::string tail = "\x1A" + std::string(500, 'z');
  folder.Write(wall::kPostFileName, kThree + tail);
  ASSERT_FALSE(Halts([&] { wall::AppendPost(*wall, "Ann", "hi", "there", ""); }));
  EXPECT_EQ(PostFile(), kThree + kAnn + tail);
  EXPECT_FALSE(folder.Exists(wall::kPostTempFileName));

  Fresh();
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  ASSERT_EQ(wall->PostCount, 2);
  EXPECT_EQ(wall->PostTable[1].Author.str(), "Ann");
}

// The trim works on the file as it stands, not on the table loaded at the start.
TEST_F(PostFileTest, TrimDropsTheOldestPostOfTheFileAsItIsNow) {
  folder.Write(wall::kPostFileName, NumberedRecords(1, 3));
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  ASSERT_EQ(wall->PostCount, 3);
  folder.Write(wall::kPostFileName, NumberedRecords(1, 5));  // another line saved two posts meanwhile
  ASSERT_FALSE(Halts([&] { wall::TrimOldestPost(*wall); }));
  EXPECT_EQ(PostFile(), NumberedRecords(2, 4));
  EXPECT_EQ(wall->PostCount, 3);
}

// After a save the wall is shown again from the new post: its last copy in the file, and the
// posts saved after it meanwhile; a wall that no longer holds it shows nothing.
TEST_F(PostFileTest, TheWallAgainStartsAtTheLastCopyOfTheNewPost) {
  folder.Write(wall::kPostFileName, NumberedRecords(1, 1) + Record({"Ann", "hi", "there"}) + NumberedRecords(2, 1) +
                                        Record({"Ann", "hi", "there"}) + NumberedRecords(3, 1));
  bool shown = false;
  ASSERT_FALSE(Halts([&] { shown = wall::ShowWallFromPost(*wall, Post("Ann", "hi", "there")); }));
  EXPECT_TRUE(shown);
  const std::string text = ScreenText();
  EXPECT_NE(text.find("From: Ann"), std::string::npos) << text;
  EXPECT_NE(text.find("first 3"), std::string::npos) << text;
  EXPECT_EQ(text.find("first 2"), std::string::npos) << text;
  EXPECT_EQ(text.find("first 1"), std::string::npos) << text;

  Fresh();
  ASSERT_FALSE(Halts([&] { shown = wall::ShowWallFromPost(*wall, Post("Bob", "gone", "now")); }));
  EXPECT_FALSE(shown);
}

// File names are matched without regard to case: a rewrite replaces WNOTE.DAT itself.
TEST_F(PostFileTest, AnUpperCaseFileNameIsThePostFile) {
  folder.Write("WNOTE.DAT", NumberedRecords(1, 3));
  ASSERT_FALSE(Halts([&] { wall::TrimOldestPost(*wall); }));
  ASSERT_FALSE(Halts([&] { wall::AppendPost(*wall, "Ann", "hi", "there", ""); }));
  EXPECT_EQ(folder.Read("WNOTE.DAT"), NumberedRecords(2, 2) + kAnn);
  EXPECT_FALSE(folder.Exists(wall::kPostFileName));
}

// Copies of the door on other lines may run as other users: a rewrite keeps the
// permissions the sysop gave the post file.
TEST_F(PostFileTest, ARewriteKeepsThePostFilesPermissions) {
  folder.Write(wall::kPostFileName, NumberedRecords(1, 3));
  const auto path = folder.path() / wall::kPostFileName;
  const auto shared = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                      std::filesystem::perms::others_read;
  std::filesystem::permissions(path, shared);
  ASSERT_FALSE(Halts([&] { wall::TrimOldestPost(*wall); }));
  EXPECT_EQ(PostFile(), NumberedRecords(2, 2));
  EXPECT_EQ(std::filesystem::status(path).permissions(), shared);
}

// A failure before the rewrite is renamed over the post file leaves the old file whole.
TEST_F(PostFileTest, AFailedRewriteKeepsTheOldFile) {
  const std::string before = NumberedRecords(1, 3) + "\x1A" + std::string(300, 'z');
  folder.Write(wall::kPostFileName, before);
  std::filesystem::create_directory(folder.path() / wall::kPostTempFileName);  // the rewrite cannot be made
  for (const bool trim : {true, false}) {
    Fresh();
    EXPECT_TRUE(Halts([&] {
      if (trim) {
        wall::TrimOldestPost(*wall);
      } else {
        wall::AppendPost(*wall, "Ann", "hi", "there", "");
      }
    })) << (trim ? "trim" : "append before the Ctrl-Z");
    EXPECT_EQ(halt_code, re::kAccessDenied);
    EXPECT_NE(pc->runtime.ErrorLine().find("wnote.dat"), std::string::npos) << pc->runtime.ErrorLine();
    EXPECT_EQ(PostFile(), before);
  }
}

TEST_F(PostFileTest, APostFileThatCannotBeWrittenEndsTheProgram) {
  std::filesystem::create_directory(folder.path() / wall::kPostFileName);
  EXPECT_TRUE(Halts([&] { wall::AppendPost(*wall, "Ann", "hi", "there", ""); }));
  EXPECT_EQ(halt_code, re::kAccessDenied);
  EXPECT_NE(pc->runtime.ErrorLine().find("wnote.dat"), std::string::npos);
}

TEST_F(PostFileTest, AMissingFileShowsNothingAndKeepsThePostCount) {
  wall->PostCount = 7;
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  EXPECT_EQ(wall->PostCount, 7);
  EXPECT_EQ(ScreenText(), kBlankScreen);
}

TEST_F(PostFileTest, AnEmptyFileIsAnEmptyWall) {
  folder.Write(wall::kPostFileName, "");
  wall->PostCount = 7;
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  EXPECT_EQ(wall->PostCount, 0);
  EXPECT_EQ(ScreenText(), kBlankScreen);
}

// The header is 79 columns up to an author of 64 characters and grows beyond; it always
// ends in one rule byte.
TEST_F(PostFileTest, FramesFitTheAuthor) {
  const std::string author64(64, 'a');
  const std::string author70(70, 'b');
  folder.Write(wall::kPostFileName,
               Record({"Ann", "hi", "there"}) + Record({author64, "", ""}) + Record({"", "x", "y"}));
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  ASSERT_EQ(wall->PostCount, 3);
  const std::string lead = Rule(6) + " From: ";
  const std::vector<std::string> rows = {
      lead + "Ann " + Rule(61) + kRule, "hi", "there", Rule(79),
      lead + author64 + " " + kRule,    "",   "",      Rule(79),
      lead + " " + Rule(65),            "x",  "y",     Rule(79),
  };
  for (std::size_t n = 0; n < rows.size(); ++n) {
    std::string expected = rows[n];
    expected.resize(80, ' ');
    EXPECT_EQ(ScreenRow(static_cast<int>(n) + 1), expected) << "row " << n + 1;
  }

  // 85 columns: the header wraps onto the next row.
  Fresh();
  folder.Write(wall::kPostFileName, Record({author70, "", ""}));
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  const std::string header = lead + author70 + " " + kRule;
  ASSERT_EQ(header.size(), 85u);
  EXPECT_EQ(ScreenRow(1), header.substr(0, 80));
  EXPECT_EQ(ScreenRow(2).substr(0, 5), header.substr(80));
}

TEST_F(PostFileTest, FramesAreInTheConfiguredColours) {
  door->session.Graphics = true;
  wall->config.BoxColor = 9;
  wall->config.FromLabelColor = 11;
  wall->config.AuthorColor = 14;
  wall->config.MessageColor = 15;
  folder.Write(wall::kPostFileName, Record({"Ann", "hi", "there"}));
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  struct Cell {
    int column, row;
    std::uint8_t attribute;
  };
  for (const Cell& cell : {Cell{1, 1, 9}, Cell{7, 1, 9}, Cell{8, 1, 11}, Cell{14, 1, 14}, Cell{17, 1, 14},
                           Cell{18, 1, 9}, Cell{79, 1, 9}, Cell{1, 2, 15}, Cell{1, 3, 15}, Cell{1, 4, 9},
                           Cell{79, 4, 9}}) {
    EXPECT_EQ(AttributeAt(cell.column, cell.row), cell.attribute) << "column " << cell.column << " row " << cell.row;
  }
}

TEST_F(PostFileTest, InterBbsPostsShowTheirOriginLine) {
  wall->InterBbsMode = true;
  folder.Write(wall::kPostFileName, kAnnOrigin);
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  EXPECT_EQ(ScreenText(2, 5), "hi\nthere\n*Origin: Here 1:2/3\n" + Rule(79));
}

// A file written in InterBBS mode and read in normal mode is taken three lines at a time.
TEST_F(PostFileTest, AnInterBbsFileReadInNormalModeShiftsByOneLinePerPost) {
  folder.Write(wall::kPostFileName, kAnnOrigin + Record({"Bob", "x", "y", "*Origin: There"}));
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  ASSERT_EQ(wall->PostCount, 3);
  EXPECT_EQ(wall->PostTable[1].Author.str(), "*Origin: Here 1:2/3");
  EXPECT_EQ(wall->PostTable[2].Author.str(), "y");
}

// Line input leaves the LF of a caller's CR LF at the start of the next line; such a wall
// keeps every post in its place when it is shown and when it is trimmed.
TEST_F(PostFileTest, AnLfAtTheStartOfAPostLineStaysInThatLine) {
  const std::string wall_bytes = kThree + "Bob\r\n\nsecond\r\n\nthird\r\n" + Record({"Cy", "x", "y"});
  folder.Write(wall::kPostFileName, wall_bytes);
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  ASSERT_EQ(wall->PostCount, 3);
  EXPECT_EQ(wall->PostTable[1].Line2.str(), "\nthird");
  EXPECT_EQ(wall->PostTable[2].Author.str(), "Cy");
  ASSERT_FALSE(Halts([&] { wall::TrimOldestPost(*wall); }));
  EXPECT_EQ(PostFile(), wall_bytes.substr(kThree.size()));
}

// A wnote.dat far longer than any wall: to its reader as endless as /dev/zero, but the test's
// own file, so a lock on it meets no other program's lock. Sparse, it takes no room on disk.
bool MakeEndlessPostFile(const testing_support::TempFolder& folder) {
  folder.Write(wall::kPostFileName, "");
  std::error_code error;
  std::filesystem::resize_file(folder.path() / wall::kPostFileName, std::uintmax_t{wall::kMaxPostFileBytes} * 64, error);
  return !error;
}

// A wnote.dat that never ends is read up to the size no wall reaches, then the program ends
// with a plain run-time error instead of reading until memory runs out.
TEST_F(PostFileTest, AnEndlessPostFileEndsTheProgramWithAReadError) {
  ASSERT_TRUE(MakeEndlessPostFile(folder));
  for (const bool save : {false, true}) {
    Fresh();
    EXPECT_TRUE(Halts([&] {
      if (save) {
        wall::AppendPost(*wall, "Ann", "hi", "there", "");
      } else {
        wall::ShowWall(*wall);
      }
    })) << (save ? "save" : "show");
    EXPECT_EQ(halt_code, re::kDiskReadError);
    EXPECT_NE(pc->runtime.ErrorLine().find("wnote.dat is longer than"), std::string::npos) << pc->runtime.ErrorLine();
  }
}

// A termination signal ends the read long before the size limit would.
TEST_F(PostFileTest, ASignalEndsTheReadOfAnEndlessPostFile) {
  ASSERT_TRUE(MakeEndlessPostFile(folder));
  host.SignalAt(host.ElapsedUs(), SIGTERM);
  EXPECT_TRUE(Halts([&] { wall::ShowWall(*wall); }));
  EXPECT_EQ(halt_code, 128 + SIGTERM);
  EXPECT_EQ(pc->runtime.ErrorLine(), "");
}

// While another program holds the wall's lock (a stopped copy, a backup), the door waits for
// it; a termination signal ends the wait, and so does the time limit, with a plain error.
TEST_F(PostFileTest, AWaitForTheLockEndsOnASignalOrAfterTheLimit) {
  constexpr std::int64_t kSignalAfterUs = 2'000'000;
  constexpr std::int64_t kLimitUs = std::int64_t{pc::kLockWaitLimitMs} * 1000;
  struct Case {
    const char* name;
    bool save;
    bool signal;
  };
  folder.Write(wall::kPostFileName, kThree);
  for (const Case& c : {Case{"ShowThenSignal", false, true}, Case{"SaveThenSignal", true, true},
                        Case{"ShowUntilTheLimit", false, false}, Case{"SaveUntilTheLimit", true, false}}) {
    SCOPED_TRACE(c.name);
    Fresh();
    int holder = -1;
    ASSERT_EQ(pc->dos.Open(wall::kPostFileName, pc::OpenMode::kRead, holder), 0);
    ASSERT_EQ(pc->dos.LockExclusive(holder), 0);
    const std::int64_t start_us = host.ElapsedUs();
    if (c.signal) host.SignalAt(start_us + kSignalAfterUs, SIGTERM);
    EXPECT_TRUE(Halts([&] {
      if (c.save) {
        wall::AppendPost(*wall, "Ann", "hi", "there", "");
      } else {
        wall::ShowWall(*wall);
      }
    }));
    const std::int64_t waited_us = host.ElapsedUs() - start_us;
    if (c.signal) {
      EXPECT_EQ(halt_code, 128 + SIGTERM);
      EXPECT_GE(waited_us, kSignalAfterUs);
      EXPECT_LT(waited_us, kLimitUs);
    } else {
      EXPECT_EQ(halt_code, re::kAccessDenied);
      EXPECT_GE(waited_us, kLimitUs);
      EXPECT_NE(pc->runtime.ErrorLine().find("wnote.dat stayed locked by another program"), std::string::npos)
          << pc->runtime.ErrorLine();
    }
    EXPECT_EQ(pc->dos.Close(holder), 0);
    EXPECT_EQ(PostFile(), kThree);
  }
}

// More posts than the table holds: the newest 100 are shown, oldest first.
TEST_F(PostFileTest, AWallLongerThanTheTableShowsItsNewestPosts) {
  folder.Write(wall::kPostFileName, NumberedRecords(1, 120));
  host.Type(std::string(25, ' '));  // a key for every fourth post
  ASSERT_FALSE(Halts([&] { wall::ShowWall(*wall); }));
  ASSERT_EQ(wall->PostCount, wall::kPostTableSize);
  EXPECT_EQ(wall->PostTable[0].Author.str(), "Author 21");
  EXPECT_EQ(wall->PostTable[99].Author.str(), "Author 120");
  EXPECT_FALSE(host.KeysLeft());
}

}  // namespace
