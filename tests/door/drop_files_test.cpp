// The frame that all drop-file readers share: the small helpers, the messages of every
// reader, the exact-case graphics words, and bad input of every kind.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

// One text drop-file format: its reader, its usual file, its graphics line and messages.
struct TextFormat {
  // Becomes the suffix of the test's name through FormatName, so it has to be unique in the table
  // and made of letters, digits and underscores only, as GoogleTest requires.
  const char* name;
  Reader reader;
  const char* file;
  // A function, not a stored list: a test calls it and gets its own copy of the lines, so it can
  // change them without touching what the next test reads.
  std::vector<std::string> (*lines)();
  // Counted from 1, as WithChanges counts lines. For DOOR.SYS it is 20, the line that holds "GR".
  int graphics_line;
  int time_line;             // the minutes left (CHAIN.TXT: seconds)
  // The clamp test multiplies minutes by this before writing them: 60 minutes go out as "3600" in
  // CHAIN.TXT and as "60" in the other formats.
  int seconds_per_unit;      // 60 when the time line counts seconds
  const char* not_found;
  // Compared byte for byte with the screen row. The wording differs from reader to reader: some
  // messages end in "!", some do not, and DOOR.SYS has "Could not read from file".
  const char* read_error;
  Caller usual_caller;  // what the usual file gives
};

// The values follow the field order of TextFormat: after the line builder come the graphics line,
// the time line and the unit. The last braces are a Caller: name, level, minutes, graphics, speed,
// port.
const TextFormat kDoorSys{"DoorSys", door::ReadDoorSys, "DOOR.SYS", DoorSysLines, 20, 19, 1,
                          "\xFE ERROR: D:\\BBS\\DOOR.SYS not found!",
                          "\xFE ERROR: Could not read from file: D:\\BBS\\DOOR.SYS",
                          {"JOHN DOE", 100, 60, true, 38400, 2}};
const TextFormat kDorinfo{"Dorinfo", door::ReadDorinfo, "DORINFO1.DEF", DorinfoLines, 10, 12, 1,
                          "\xFE ERROR: D:\\BBS\\DORINFO1.DEF not found!",
                          "\xFE ERROR reading from file: D:\\BBS\\DORINFO1.DEF",
                          {"JOHN DOE", 50, 45, true, 2400, 1}};
const TextFormat kCallinfo{"Callinfo", door::ReadCallinfo, "CALLINFO.BBS", CallinfoLines, 6, 5, 1,
                           "\xFE ERROR: D:\\BBS\\CALLINFO.BBS not found!",
                           "\xFE ERROR reading from file: D:\\BBS\\CALLINFO.BBS!",
                          {"JOHN DOE", 20, 30, true, 9600, 1}};
const TextFormat kSfdoors{"Sfdoors", door::ReadSfdoors, "SFDOORS.DAT", SfdoorsLines, 10, 7, 1,
                          "\xFE ERROR: D:\\BBS\\SFDOORS.DAT not found!",
                          "\xFE ERROR reading from file: D:\\BBS\\SFDOORS.DAT!",
                          {"JOHN DOE", 10, 60, true, 2400, 1}};
// The one format here whose time line counts seconds, hence the 60. Its usual caller has 59
// minutes, the whole minutes the reader keeps.
const TextFormat kChainTxt{"ChainTxt", door::ReadChainTxt, "CHAIN.TXT", ChainTxtLines, 14, 16, 60,
                           "\xFE ERROR: D:\\BBS\\CHAIN.TXT not found!",
                           "\xFE ERROR reading from file: D:\\BBS\\CHAIN.TXT!",
                          {"JOHN DOE", 255, 59, true, 2400, 1}};
const TextFormat kTribbs{"Tribbs", door::ReadTribbs, "TRIBBS.SYS", TribbsLines, 6, 7, 1,
                         "\xFE ERROR: D:\\BBS\\TRIBBS.SYS not found!",
                         "\xFE ERROR reading from file: D:\\BBS\\TRIBBS.SYS!",
                          {"JOHN DOE", 10, 60, true, 14400, 2}};
const TextFormat kDoor32Sys{"Door32Sys", door::ReadDoor32Sys, "DOOR32.SYS", Door32Lines, 10, 9, 1,
                            "\xFE ERROR: D:\\BBS\\DOOR32.SYS not found!",
                            "\xFE ERROR reading from file: D:\\BBS\\DOOR32.SYS!",
                            {"JOHN DOE", 100, 60, true, 38400, 1}};
// A format added here runs through all the DropTextFormat tests. The graphics words have a table
// of their own further down, which needs its own rows for the new format.
const TextFormat* const kTextFormats[] = {&kDoorSys, &kDorinfo, &kCallinfo, &kSfdoors, &kChainTxt, &kTribbs, &kDoor32Sys};

// --- helpers

struct UpperCase {
  const char* name;
  const char* text;
  const char* upper;
};
// GoogleTest finds this by the type of its argument, so it must stay in the namespace of the
// struct. Without it a failing case would be shown as the raw bytes of the struct instead of its
// name.
void PrintTo(const UpperCase& c, std::ostream* out) { *out << c.name; }
class DropUpperCaseCopy : public ::testing::TestWithParam<UpperCase> {};
TEST_P(DropUpperCaseCopy, UpperCasesLettersAToZOnly) {
  EXPECT_EQ(door::UpperCaseCopy(GetParam().text).str(), GetParam().upper);
}
// The neighbours are the characters just outside the two letter ranges: "`" and "{" around a to z,
// "@" and "[" around A to Z. An off-by-one in a range check would change one of them. Bytes above
// 0x7F must come through as they are, since a locale-aware conversion could alter them.
INSTANTIATE_TEST_SUITE_P(DropTexts, DropUpperCaseCopy,
                         ::testing::Values(UpperCase{"DosPath", "c:\\bbs\\node1\\", "C:\\BBS\\NODE1\\"},
                                           UpperCase{"AlreadyUpper", "D:\\BBS\\", "D:\\BBS\\"},
                                           UpperCase{"Empty", "", ""},
                                           UpperCase{"NeighboursOfTheLetters", "`az{@AZ[", "`AZ{@AZ["},
                                           UpperCase{"Cp437LettersStay", "\x84\x81\x94/x", "\x84\x81\x94/X"}),
                         CaseName());

struct TrimCase {
  const char* name;
  // A std::string rather than a C string, because the NulStays case holds a zero byte that would
  // end a C string early.
  std::string text;
  std::string trimmed;
};
void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }
class DropTrimBlanks : public ::testing::TestWithParam<TrimCase> {};
TEST_P(DropTrimBlanks, RemovesBlanksAtBothEndsOnly) {
  // TrimBlanks changes its argument in place, so the case's text is first copied into a
  // ShortString.
  door::ShortString text(GetParam().text);
  door::TrimBlanks(text);
  EXPECT_EQ(text.str(), GetParam().trimmed);
}
// Only the space character counts as a blank; tab and carriage return stay, and so do the spaces
// they shield. In NulStays the length 4 covers space, A, NUL, space; trimming leaves the two bytes
// A and NUL.
INSTANTIATE_TEST_SUITE_P(DropTexts, DropTrimBlanks,
                         ::testing::Values(TrimCase{"BothEnds", "  2400 ", "2400"},
                                           TrimCase{"InnerBlanksStay", " JOHN  DOE ", "JOHN  DOE"},
                                           TrimCase{"AllBlanks", std::string(25, ' '), ""},
                                           TrimCase{"Empty", "", ""},
                                           TrimCase{"OtherWhitespaceStays", "\t JOHN \r", "\t JOHN \r"},
                                           TrimCase{"NulStays", std::string(" A\0 ", 4), std::string("A\0", 2)}),
                         CaseName());

// Counts the entries Linux lists for this process's open descriptors. The listing itself holds one
// open while it counts, so the number is only good for comparing with another count made the same
// way.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class DropFileExists : public DropFileTest {};

// Both path forms must work: a DOS path whose case differs from the name on disk, and the host's
// own path.
TEST_F(DropFileExists, IsTrueForAWritableFileAnyCase) {
  WriteDropFile("DOOR.SYS", "COM1:\r\n");
  EXPECT_TRUE(door::FileExists(*door, "d:\\bbs\\door.sys"));
  EXPECT_TRUE(door::FileExists(*door, HostPathOf("DOOR.SYS")));
}

// "Exists" here means "can be opened for writing". A read-only file or a folder is therefore
// reported like a missing one, which is why the readers say "not found!" for a file that is there
// but locked against writing.
TEST_F(DropFileExists, IsFalseForWhatCannotBeOpenedForWriting) {
  WriteDropFile("READONLY.SYS", "x");
  // The remove option takes away just the owner's write bit. Without it the call would replace the
  // whole mode with that one bit.
  std::filesystem::permissions(HostPathOf("READONLY.SYS"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::filesystem::create_directories(HostPathOf("FOLDER.SYS"));
  EXPECT_FALSE(door::FileExists(*door, "d:\\bbs\\readonly.sys"));
  EXPECT_FALSE(door::FileExists(*door, "d:\\bbs\\folder.sys"));
  EXPECT_FALSE(door::FileExists(*door, "d:\\bbs\\missing.sys"));
  EXPECT_FALSE(door::FileExists(*door, "d:\\nowhere\\door.sys"));
  EXPECT_FALSE(door::FileExists(*door, ""));
}

TEST_F(DropFileExists, LeavesNothingOpen) {
  WriteDropFile("DOOR.SYS", "COM1:\r\n");
  // Taken after the file is written, so only FileExists lies between the two counts. Three calls
  // that each left a descriptor open would show up as a difference of 3.
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(door::FileExists(*door, "d:\\bbs\\DOOR.SYS"));
  EXPECT_EQ(OpenDescriptors(), before);
}

// --- messages

struct MessageCase {
  const char* name;
  Reader reader;
  std::vector<std::string> files;      // written with a little content
  std::vector<std::string> read_only;  // written, then made read-only
  std::vector<std::string> folders;    // made as folders
  // The whole text of the message row, including its leading 0xFE byte.
  const char* message;
};
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class DropMessage : public DropFileTest, public ::testing::WithParamInterface<MessageCase> {};

// A reader reports a failure by ending the program, not by returning an error: ReadsThrough gives
// false when that happened, and the exit code is left in halt_code. Code 0 is expected even though
// the drop file could not be used.
TEST_P(DropMessage, BeepsTwiceShowsItAndEndsWithExitCode0) {
  const MessageCase& c = GetParam();
  // Three bytes are enough for a file to be present. The PcboardShort case also depends on this
  // length being too short for a record.
  for (const std::string& name : c.files) WriteDropFile(name, "1\r\n");
  // The file is written before its write permission is removed; the other way round there would be
  // nothing to take the permission from.
  for (const std::string& name : c.read_only) {
    WriteDropFile(name, "1\r\n");
    std::filesystem::permissions(HostPathOf(name), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
  }
  for (const std::string& name : c.folders) std::filesystem::create_directories(HostPathOf(name));
  ASSERT_FALSE(ReadsThrough(c.reader));
  EXPECT_EQ(halt_code, 0);
  EXPECT_EQ(pc->bell_count, 2);
  EXPECT_EQ(MessageRow(), c.message);
  // Looks at the rows below the message: nothing but line ends may be there, so a message that
  // wrapped or a second one would fail.
  EXPECT_EQ(ScreenText(2, 25).find_first_not_of('\n'), std::string::npos) << "one line only";
}

// Three kinds of failure keep their own wording: not found, cannot be opened, cannot be read. With
// both PCBoard files missing the message names PCBOARD.SYS, which fixes the order of the checks:
// USERS is reported only once PCBOARD.SYS has passed.
INSTANTIATE_TEST_SUITE_P(
    DropErrors, DropMessage,
    ::testing::Values(
        MessageCase{"DoorSysMissing", door::ReadDoorSys, {}, {}, {}, "\xFE ERROR: D:\\BBS\\DOOR.SYS not found!"},
        MessageCase{"DoorSysReadOnly", door::ReadDoorSys, {}, {"DOOR.SYS"}, {}, "\xFE ERROR: D:\\BBS\\DOOR.SYS not found!"},
        MessageCase{"DoorSysIsAFolder", door::ReadDoorSys, {}, {}, {"door.sys"}, "\xFE ERROR: D:\\BBS\\DOOR.SYS not found!"},
        MessageCase{"DorinfoMissing", door::ReadDorinfo, {}, {}, {}, "\xFE ERROR: D:\\BBS\\DORINFO1.DEF not found!"},
        MessageCase{"DorinfoReadOnly", door::ReadDorinfo, {}, {"dorinfo1.def"}, {},
                    "\xFE ERROR: D:\\BBS\\DORINFO1.DEF not found!"},
        MessageCase{"CallinfoMissing", door::ReadCallinfo, {}, {}, {}, "\xFE ERROR: D:\\BBS\\CALLINFO.BBS not found!"},
        MessageCase{"CallinfoReadOnly", door::ReadCallinfo, {}, {"CALLINFO.BBS"}, {},
                    "\xFE ERROR: D:\\BBS\\CALLINFO.BBS not found!"},
        MessageCase{"SfdoorsMissing", door::ReadSfdoors, {}, {}, {}, "\xFE ERROR: D:\\BBS\\SFDOORS.DAT not found!"},
        MessageCase{"SfdoorsReadOnly", door::ReadSfdoors, {}, {"SFDOORS.DAT"}, {},
                    "\xFE ERROR: D:\\BBS\\SFDOORS.DAT not found!"},
        MessageCase{"ChainTxtMissing", door::ReadChainTxt, {}, {}, {}, "\xFE ERROR: D:\\BBS\\CHAIN.TXT not found!"},
        MessageCase{"ChainTxtReadOnly", door::ReadChainTxt, {}, {"chain.txt"}, {},
                    "\xFE ERROR: D:\\BBS\\CHAIN.TXT not found!"},
        MessageCase{"TribbsMissing", door::ReadTribbs, {}, {}, {}, "\xFE ERROR: D:\\BBS\\TRIBBS.SYS not found!"},
        MessageCase{"TribbsReadOnly", door::ReadTribbs, {}, {"TRIBBS.SYS"}, {},
                    "\xFE ERROR: D:\\BBS\\TRIBBS.SYS not found!"},
        // The presence test looks for tribbs.sys, the open for TRIBBS.SYS: a folder of that
        // exact name beside the file cannot be opened.
        MessageCase{"TribbsOpenFails", door::ReadTribbs, {"tribbs.sys"}, {}, {"TRIBBS.SYS"},
                    "\xFE ERROR opening file:  D:\\BBS\\TRIBBS.SYS!"},
        MessageCase{"Door32SysMissing", door::ReadDoor32Sys, {}, {}, {}, "\xFE ERROR: D:\\BBS\\DOOR32.SYS not found!"},
        MessageCase{"Door32SysReadOnly", door::ReadDoor32Sys, {}, {"door32.sys"}, {},
                    "\xFE ERROR: D:\\BBS\\DOOR32.SYS not found!"},
        MessageCase{"PcboardMissing", door::ReadPcboard, {"USERS"}, {}, {}, "\xFE ERROR: D:\\BBS\\PCBOARD.SYS not found!"},
        MessageCase{"PcboardReadOnly", door::ReadPcboard, {"USERS"}, {"PCBOARD.SYS"}, {},
                    "\xFE ERROR: D:\\BBS\\PCBOARD.SYS not found!"},
        MessageCase{"BothPcboardFilesMissing", door::ReadPcboard, {}, {}, {},
                    "\xFE ERROR: D:\\BBS\\PCBOARD.SYS not found!"},
        MessageCase{"UsersMissing", door::ReadPcboard, {"PCBOARD.SYS"}, {}, {}, "\xFE ERROR: D:\\BBS\\USERS not found!"},
        MessageCase{"UsersReadOnly", door::ReadPcboard, {"PCBOARD.SYS"}, {"USERS"}, {},
                    "\xFE ERROR: D:\\BBS\\USERS not found!"},
        // A PCBOARD.SYS of three bytes: too short for its record.
        MessageCase{"PcboardShort", door::ReadPcboard, {"PCBOARD.SYS", "USERS"}, {}, {},
                    "\xFE ERROR reading from file: D:\\BBS\\PCBOARD.SYS!"}),
    CaseName());

// The presence test looks for USERS, the open for users: a folder of that exact name.
TEST_F(DropFileTest, UsersThatWillNotOpenIsAnOpenError) {
  // 128 bytes make a whole PCBOARD.SYS record, so the read error for a short file cannot appear in
  // place of the open error expected below.
  WriteDropFile("PCBOARD.SYS", std::string(128, ' '));
  WriteDropFile("USERS", std::string(400, ' '));
  // USERS and users must be able to stand side by side, so the temporary folder has to be on a
  // file system that tells case apart.
  std::filesystem::create_directories(HostPathOf("users"));
  ASSERT_FALSE(ReadsThrough(door::ReadPcboard));
  EXPECT_EQ(halt_code, 0);
  EXPECT_EQ(MessageRow(), "\xFE ERROR opening file:  D:\\BBS\\USERS!");
}

class DropTextFormat : public DropFileTest, public ::testing::WithParamInterface<const TextFormat*> {};
struct FormatName {
  // The parameter is a pointer to a format, so the name has to be fetched through it; CaseName
  // serves the suites whose parameter is the case itself.
  std::string operator()(const ::testing::TestParamInfo<const TextFormat*>& param) const { return param.param->name; }
};

// The drop folder as line 2 of the configuration gave it, a lower-case host path here.
TEST_P(DropTextFormat, MessagesShowTheDropFolderUpperCased) {
  const TextFormat& f = *GetParam();
  // This folder is not created, which is what brings the reader to its "not found" message. The
  // path ends in a slash because the file's name follows it directly in that message.
  door->config.DropFileDir = pc::ShortString(folder.path().string() + "/drop dir/");
  ASSERT_FALSE(ReadsThrough(f.reader));
  std::string expected = f.not_found;
  // The 7 is the length of D:\BBS\, the part of the usual message that gives way to the
  // upper-cased host folder. The temporary path can make the text longer than a screen row, hence
  // WrappedMessage below instead of MessageRow.
  expected.replace(expected.find("D:\\BBS\\"), 7, pc::UpperAscii(folder.path().string() + "/DROP DIR/"));
  EXPECT_EQ(WrappedMessage(), expected);
}

TEST_P(DropTextFormat, ReadsFromAHostFolder) {
  const TextFormat& f = *GetParam();
  // The path is relative to the temporary folder, and the setting on the next line names the same
  // place in full. The reader must cope with a folder given as a host path, without a DOS drive
  // letter.
  folder.Write(std::string("drop/") + f.file, JoinLines(f.lines(), LineEnds::kCrLf));
  door->config.DropFileDir = pc::ShortString(folder.path().string() + "/drop/");
  ASSERT_TRUE(ReadsThrough(f.reader)) << WrappedMessage();
  EXPECT_EQ(CallerOf(door->session), f.usual_caller);
}

// On disk as Door.sys, Chain.txt, ...: neither the spelling for the presence test nor the
// one for opening matches it exactly.
TEST_P(DropTextFormat, FileNameIsMatchedWithoutCase) {
  const TextFormat& f = *GetParam();
  std::string name = f.file;
  // Starts at 1 to keep the first letter a capital: DORINFO1.DEF becomes Dorinfo1.def. Digits and
  // the dot fall outside A to Z and stay.
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  WriteDropFile(name, JoinLines(f.lines(), LineEnds::kLf));
  ASSERT_TRUE(ReadsThrough(f.reader)) << MessageRow();
  EXPECT_EQ(CallerOf(door->session), f.usual_caller);
}

// Every line 100,000 bytes long: strings are cut to 255 bytes, and the first number field
// takes 32 bytes of text that is no number.
TEST_P(DropTextFormat, HugeLinesEndInTheReadError) {
  const TextFormat& f = *GetParam();
  // 40 lines reach past the highest line number in the format table, 20, so the failure comes from
  // the text of the lines and not from a file that ends too soon.
  ExpectMessage(f.reader, f.file, std::vector<std::string>(40, std::string(100000, 'A')), f.read_error);
}

// A file cut after any byte reads its missing lines as empty and 0, or fails the read where
// the cut leaves a number's text that is no number (such as "-" of "-1").
TEST_P(DropTextFormat, CutAfterAnyByteReadsOrFailsCleanly) {
  const TextFormat& f = *GetParam();
  const std::string whole = JoinLines(f.lines(), LineEnds::kCrLf);
  // Runs from the empty file up to and including the whole one. An empty file still exists, so
  // even a cut to 0 bytes must not give the "not found" message.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
    // A fresh start for each cut, so that the exit code and the message row checked below belong
    // to this run and not to an earlier one that failed.
    Restart();
    WriteDropFile(f.file, whole.substr(0, length));
    // Both outcomes are accepted; what is checked is that a failure takes the usual way out, with
    // exit code 0 and the format's own read error.
    if (!ReadsThrough(f.reader)) {
      ASSERT_EQ(halt_code, 0);
      ASSERT_EQ(MessageRow(), f.read_error);
    }
  }
}

// The file is closed again whether the reader returns or ends the program.
TEST_P(DropTextFormat, LeavesNothingOpen) {
  const TextFormat& f = *GetParam();
  const std::size_t before = OpenDescriptors();
  WriteDropFile(f.file, JoinLines(f.lines(), LineEnds::kCrLf));
  ASSERT_TRUE(ReadsThrough(f.reader)) << MessageRow();
  EXPECT_EQ(OpenDescriptors(), before);
  Restart();
  // "NaN" passes as text but not as a number, so the reader gives up in the middle of the file,
  // while it is still open. The second count shows that this way out closes it too.
  WriteDropFile(f.file, JoinLines(std::vector<std::string>(40, "NaN"), LineEnds::kCrLf));
  ASSERT_FALSE(ReadsThrough(f.reader));
  ASSERT_EQ(MessageRow(), f.read_error);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_P(DropTextFormat, BinaryJunkReadsOrFailsCleanly) {
  const TextFormat& f = *GetParam();
  // The seed is fixed so that a failing run can be repeated with the same bytes; the run number in
  // the trace tells which one it was.
  std::mt19937 random(20261222);
  // Draws int and casts afterwards, because the standard does not allow the distribution to be
  // used with a character type.
  std::uniform_int_distribution<int> byte(0, 255);
  int failed = 0;
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::string junk(4096, '\0');
    for (char& c : junk) c = static_cast<char>(byte(random));
    Restart();
    WriteDropFile(f.file, junk);
    if (!ReadsThrough(f.reader)) {
      ++failed;
      ASSERT_EQ(halt_code, 0);
      ASSERT_EQ(MessageRow(), f.read_error);
    }
  }
  // Junk seldom holds a valid number where one is read: some runs must end in the read error.
  EXPECT_GT(failed, 0);
}

// A BBS's "unlimited" time and other counts past 16 bits: the caller keeps a long time, never
// one that wrapped to "time expired", and no count wraps round the other way.
TEST_P(DropTextFormat, TimeLeftIsClampedIntoTheSessionsRange) {
  const TextFormat& f = *GetParam();
  struct Minutes {
    // Wider than the kept value on purpose: the table holds counts that do not fit in 16 bits.
    std::int32_t written;
    std::int16_t kept;
  };
  // Values from -31328 to 31327 pass unchanged and anything beyond is set to the nearer limit;
  // both limits lie 1440 inside the 16-bit range. Cut to 16 bits instead, 65535 would become -1
  // and 99999 would become -31073, both time expired, while -70000 would become -4464.
  const Minutes cases[] = {{60, 60},          {31327, 31327},   {31328, 31327},  {32699, 31327},
                           {32767, 31327},    {32768, 31327},   {65535, 31327},  {99999, 31327},
                           {2000000, 31327},  {-5, -5},         {-31328, -31328}, {-32768, -31328},
                           {-70000, -31328}};
  for (const Minutes& c : cases) {
    SCOPED_TRACE(std::to_string(c.written) + " minutes");
    // Widened before multiplying so that the product is exact and can be compared with the 32-bit
    // range. The largest in the table is 2000000 * 60 = 120000000, which fits.
    const std::int64_t units = static_cast<std::int64_t>(c.written) * f.seconds_per_unit;
    if (units > INT32_MAX || units < INT32_MIN) continue;
    Restart();
    WriteDropFile(f.file, JoinLines(WithChanges(f.lines(), {{f.time_line, std::to_string(units)}}), LineEnds::kLf));
    ASSERT_TRUE(ReadsThrough(f.reader)) << MessageRow();
    EXPECT_EQ(door->session.TimeAllowed, c.kept);
  }
}

// A caller's name that holds escape sequences (a clear screen, an OSC window title, a
// charset switch) and control bytes (BEL, DEL, ^A) is taken without them, as an imported
// post is, so it acts on no terminal where it is shown. Bytes above 0x7F are code page 437
// text and stay.
TEST_P(DropTextFormat, ANameIsTakenWithoutEscapeSequencesOrControlBytes) {
  const TextFormat& f = *GetParam();
  // The BEL after "owned" ends the window title sequence, so the title's text goes with it. Left
  // over are JO, HN and the byte 0x82. A hex escape in a literal swallows every hex digit that
  // follows it, so a letter from A to F placed right after one would need a split literal.
  const std::string hostile = "\x1b[2J\x1b]0;owned\x07JO\x7fHN\x1b(B\x07\x01\x82";
  std::vector<std::string> lines = f.lines();
  // TextFormat does not say which line holds the name, so it is looked up by its usual text.
  // DORINFO1.DEF matches on "JOHN", the other formats on "JOHN DOE".
  const auto name = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& line) { return line == "JOHN DOE" || line == "JOHN"; });
  ASSERT_NE(name, lines.end());
  const std::string rest = name->substr(4);  // DORINFO1.DEF has the last name on a line of its own
  *name = hostile + rest;
  WriteDropFile(f.file, JoinLines(lines, LineEnds::kCrLf));
  ASSERT_TRUE(ReadsThrough(f.reader)) << MessageRow();
  std::string expected = f.usual_caller.UserName;
  // Only the first four letters change: "JOHN DOE" becomes "JOHN", the byte 0x82 and " DOE". The
  // same result is expected for DORINFO1.DEF, where the last name comes from the line after.
  expected.replace(0, 4, "JOHN\x82");
  EXPECT_EQ(door->session.UserName.str(), expected);
}

// A word where a number belongs ends the read with the reader's message, and the line it
// stood on is kept for the sysop's check to name; a read that fails otherwise names none.
TEST_P(DropTextFormat, AWordForANumberIsKeptWithItsLine) {
  const TextFormat& f = *GetParam();
  // 0 stands for "no bad line", which works because lines are counted from 1.
  EXPECT_EQ(door->drop_file_bad_number_line, 0);
  WriteDropFile(f.file, JoinLines(WithChanges(f.lines(), {{f.time_line, "soon"}}), LineEnds::kLf));
  ASSERT_FALSE(ReadsThrough(f.reader));
  EXPECT_EQ(MessageRow(), f.read_error);
  // The number is the line's place in the file, not a count of the fields read, so it can be
  // compared with time_line directly.
  EXPECT_EQ(door->drop_file_bad_number_line, f.time_line);
  Restart();
  WriteDropFile(f.file, JoinLines(f.lines(), LineEnds::kLf));
  ASSERT_TRUE(ReadsThrough(f.reader)) << MessageRow();
  EXPECT_EQ(door->drop_file_bad_number_line, 0);
}

INSTANTIATE_TEST_SUITE_P(DropFormats, DropTextFormat, ::testing::ValuesIn(kTextFormats), FormatName());

// Both files are closed again after a read, and after each read that fails.
TEST_F(DropFileTest, PcboardLeavesNothingOpen) {
  std::string pcboard(128, ' ');
  // Offsets 23 and 24, counted from 0, hold the record number with the low byte first: 2 + 0 * 256
  // = 2. Records are counted from 1, so with 400 bytes each, record 2 is the second half of the
  // 800-byte USERS file.
  pcboard[23] = 2;  // USERS record 2
  pcboard[24] = 0;
  const std::string users(2 * 400, ' ');
  struct Files {
    const char* name;
    std::string pcboard;
    std::string users;
    bool reads;
  };
  // The second case is one byte short of a PCBOARD.SYS record. In the third, USERS ends after
  // record 1, so record 2 would begin exactly at the end of the file.
  const Files cases[] = {
      {"BothRead", pcboard, users, true},
      {"PcboardShort", pcboard.substr(0, 127), users, false},
      {"UserRecordPastTheEnd", pcboard, users.substr(0, 400), false},
  };
  const std::size_t before = OpenDescriptors();
  for (const Files& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    WriteDropFile("PCBOARD.SYS", c.pcboard);
    WriteDropFile("USERS", c.users);
    // The first count was taken before any case ran, so a descriptor left open by one case would
    // also fail those after it.
    ASSERT_EQ(ReadsThrough(door::ReadPcboard), c.reads) << MessageRow();
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

TEST_F(DropFileTest, PcboardJunkReadsOrFailsCleanly) {
  std::mt19937 random(19930501);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // The length grows from 128 to 177 bytes: a PCBOARD.SYS longer than its record must be
    // accepted, and only a shorter one is an error.
    std::string pcboard(128 + static_cast<std::size_t>(run), '\0');
    for (char& c : pcboard) c = static_cast<char>(byte(random));
    // Set after the junk is filled in, so that the outcome is known: records 1 and 2 exist in the
    // 800 bytes of USERS, 0 and 3 do not.
    pcboard[23] = static_cast<char>(run % 4);  // user records 0-3, the last past the end
    pcboard[24] = 0;
    std::string users(2 * 400, '\0');
    for (char& c : users) c = static_cast<char>(byte(random));
    Restart();
    WriteDropFile("PCBOARD.SYS", pcboard);
    WriteDropFile("USERS", users);
    if (ReadsThrough(door::ReadPcboard)) {
      EXPECT_TRUE(run % 4 == 1 || run % 4 == 2);
      // The level is the byte at offset 107 of the user's record. For run 2 that is record 2: (2 -
      // 1) * 400 + 107 = 507. Both sides are cast to an unsigned byte, since a plain char may be
      // signed and 0xFF would then compare as -1 with 255.
      EXPECT_EQ(static_cast<std::uint8_t>(door->session.SecurityLevel),
                static_cast<std::uint8_t>(users[static_cast<std::size_t>(run % 4 - 1) * 400 + 107]));
    } else {
      EXPECT_TRUE(run % 4 == 0 || run % 4 == 3);
      EXPECT_EQ(halt_code, 0);
      // PCBOARD.SYS is long enough in each run, so a failure can only be about USERS.
      EXPECT_EQ(MessageRow(), "\xFE ERROR reading from file: D:\\BBS\\USERS!");
    }
  }
}

// --- graphics words: exact bytes, case counts

struct GraphicsCase {
  const char* name;
  // Points at the shared description, so the file, the line and the reader come from there and a
  // row only adds the word and its result.
  const TextFormat* format;
  const char* word;
  bool graphics;
};
void PrintTo(const GraphicsCase& c, std::ostream* out) { *out << c.name; }

class DropGraphicsWord : public DropFileTest, public ::testing::WithParamInterface<GraphicsCase> {};

TEST_P(DropGraphicsWord, TurnsGraphicsOnOnlyForTheExactWord) {
  const GraphicsCase& c = GetParam();
  const auto lines = WithChanges(c.format->lines(), {{c.format->graphics_line, c.word}});
  // Tried with each kind of line end because the comparison is exact: a carriage return left on
  // the word would turn "GR" into something else and switch graphics off.
  for (LineEnds ends : kAllLineEnds) {
    SCOPED_TRACE(NameOf(ends));
    Restart();
    // Set to the opposite of what is expected, so that a reader which leaves the field alone
    // fails. It has to come after Restart, which would otherwise undo it.
    door->session.Graphics = !c.graphics;
    WriteDropFile(c.format->file, JoinLines(lines, ends));
    ASSERT_TRUE(ReadsThrough(c.format->reader)) << MessageRow();
    EXPECT_EQ(door->session.Graphics, c.graphics);
  }
}

// The rows that must give false are near misses: another case, a blank before or after, a longer
// word. "01" for DORINFO1.DEF shows that the line is compared as text, not read as a number.
// DOOR32.SYS has no rows because its emulation line is a number, covered by the cases of its own
// reader.
INSTANTIATE_TEST_SUITE_P(
    DropWords, DropGraphicsWord,
    ::testing::Values(GraphicsCase{"DoorSysGR", &kDoorSys, "GR", true}, GraphicsCase{"DoorSysgr", &kDoorSys, "gr", false},
                      GraphicsCase{"DoorSysNG", &kDoorSys, "NG", false}, GraphicsCase{"DoorSys7E", &kDoorSys, "7E", false},
                      GraphicsCase{"DoorSysGRBlank", &kDoorSys, "GR ", false},
                      GraphicsCase{"DoorSysBlankGR", &kDoorSys, " GR", false},
                      GraphicsCase{"Dorinfo1", &kDorinfo, "1", true}, GraphicsCase{"Dorinfo0", &kDorinfo, "0", false},
                      GraphicsCase{"Dorinfo01", &kDorinfo, "01", false}, GraphicsCase{"Dorinfo2", &kDorinfo, "2", false},
                      GraphicsCase{"CallinfoCOLOR", &kCallinfo, "COLOR", true},
                      GraphicsCase{"Callinfocolor", &kCallinfo, "color", false},
                      GraphicsCase{"CallinfoColour", &kCallinfo, "COLOUR", false},
                      GraphicsCase{"CallinfoMONO", &kCallinfo, "MONO", false},
                      GraphicsCase{"SfdoorsTRUE", &kSfdoors, "TRUE", true},
                      GraphicsCase{"SfdoorsTrue", &kSfdoors, "True", false},
                      GraphicsCase{"SfdoorsFALSE", &kSfdoors, "FALSE", false},
                      GraphicsCase{"ChainTxt1", &kChainTxt, "1", true}, GraphicsCase{"ChainTxt0", &kChainTxt, "0", false},
                      GraphicsCase{"TribbsY", &kTribbs, "Y", true}, GraphicsCase{"Tribbsy", &kTribbs, "y", false},
                      GraphicsCase{"TribbsYES", &kTribbs, "YES", false}, GraphicsCase{"TribbsN", &kTribbs, "N", false}),
    CaseName());

}  // namespace
