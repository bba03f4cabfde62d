// PCBOARD.SYS and USERS as PCBoard writes them, through ReadPcboard.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "door/drop_test_support.h"

namespace {

using namespace drop_testing;

// A PCBOARD.SYS of 127 bytes is a read error, while bytes beyond 128 are ignored.
constexpr std::size_t kPcboardBytes = 128;
// USERS has no header: record n, counted from 1, starts at byte (n - 1) * 400, so the level of
// record 2 is at 400 + 107 = 507.
constexpr std::size_t kUsersRecordBytes = 400;
constexpr std::size_t kUsersLevelOffset = 107;

// The fields of a PCBOARD.SYS record that the door reads; the rest is filled as PCBoard does.
struct PcboardRecord {
  // Only a capital 'Y' turns colour on; 'N', '7' and 'y' are all expected to leave it off.
  char graphics = 'Y';
  // Text such as "Local" reads as speed 0, and leading blanks are accepted, so " 9600" gives 9600.
  std::string connect_speed = "2400 ";  // five bytes
  // Counted from 1; the default 2 picks the middle record of kThreeUsers, level 20.
  std::int16_t user_record = 2;
  std::string name = "JOHN DOE";        // blank-padded to 25
  std::int16_t minutes_left = 45;
  // A character, not a binary number: the port is its code less that of '0', so '2' gives 2 and a
  // blank gives 32 - 48 = -16.
  char port_digit = '1';
};

// Stores the low byte first. Going through the unsigned type keeps the bit pattern of negative
// values: -5 becomes 0xFFFB, stored as FB FF. Both bytes must already exist in the string, as
// nothing here extends it.
void PutInt16(std::string& bytes, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<char>(bits & 0xFF);
  bytes[offset + 1] = static_cast<char>(bits >> 8);
}

// The resize pads short text and cuts long text to exactly the width, so the replace never shifts
// the fields behind it. An empty name becomes 25 blanks.
void PutText(std::string& bytes, std::size_t offset, std::size_t width, const std::string& text) {
  std::string padded = text;
  padded.resize(width, ' ');
  bytes.replace(offset, width, padded);
}

std::string PcboardBytes(const PcboardRecord& r) {
  // The string has its full length from the start and each write below replaces bytes in place, so
  // the result stays 128 bytes long and the gaps between fields stay blank.
  std::string bytes(kPcboardBytes, ' ');
  PutText(bytes, 0, 2, "-1");      // display on
  PutText(bytes, 2, 2, " 0");      // printer off
  PutText(bytes, 9, 2, "-1");      // error-corrected
  bytes[11] = r.graphics;
  bytes[12] = 'A';                 // node chat available
  // Differs from the default connect speed, so a reader that took this field instead would return
  // 38400 where most cases expect 2400.
  PutText(bytes, 13, 5, "38400");  // the modem's locked speed
  PutText(bytes, 18, 5, r.connect_speed);
  PutInt16(bytes, 23, r.user_record);
  PutText(bytes, 25, 15, "JOHN");
  PutText(bytes, 40, 12, "SECRET");
  PutInt16(bytes, 52, 600);
  PutInt16(bytes, 54, 15);
  PutText(bytes, 56, 5, "10:00");
  PutInt16(bytes, 61, 60);
  PutText(bytes, 84, 25, r.name);
  PutInt16(bytes, 109, r.minutes_left);
  // A binary 1, unlike the port at byte 125, which is stored as a digit character.
  bytes[111] = 1;                  // node number
  PutText(bytes, 112, 5, "00:00");
  bytes[125] = r.port_digit;
  return bytes;
}

// USERS with one record per level, the level at its byte 107.
std::string UsersBytes(const std::vector<std::uint8_t>& levels) {
  std::string bytes;
  for (std::uint8_t level : levels) {
    std::string record(kUsersRecordBytes, ' ');
    PutText(record, 0, 25, "SOME CALLER");
    // The cast keeps the bits of levels above 127, so 255 is stored as the byte FF even where char
    // is signed.
    record[kUsersLevelOffset] = static_cast<char>(level);
    bytes += record;
  }
  return bytes;
}

// The levels differ so that the level read tells which record was used: record n holds 10 * n.
const std::vector<std::uint8_t> kThreeUsers = {10, 20, 30};

struct PcboardCase {
  const char* name;
  PcboardRecord record;
  // In the order name, security level, minutes left, graphics, speed, port.
  Caller expected;
};
// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the parameter.
void PrintTo(const PcboardCase& c, std::ostream* out) { *out << c.name; }

// Serves both TEST_P and TEST_F. The plain TEST_F tests have no parameter, so they must not call
// GetParam().
class DropPcboard : public DropFileTest, public ::testing::WithParamInterface<PcboardCase> {};

TEST_P(DropPcboard, FillsTheCallersFields) {
  WriteDropFile("PCBOARD.SYS", PcboardBytes(GetParam().record));
  WriteDropFile("USERS", UsersBytes(kThreeUsers));
  // An assertion that stops the test here, since comparing fields after a failed read would only
  // add noise to the message shown.
  ASSERT_TRUE(ReadsThrough(door::ReadPcboard)) << MessageRow();
  EXPECT_EQ(CallerOf(door->session), GetParam().expected);
}

// Starts from the default record, so a case states only what it changes. The parameter is a plain
// function pointer, which accepts lambdas without captures only.
PcboardRecord With(void (*change)(PcboardRecord&)) {
  PcboardRecord r;
  change(r);
  return r;
}

// Minutes are limited at both ends, 1440 inside the field's range: 32767 gives 32767 - 1440 =
// 31327 and -32768 gives -31328, while -5 passes unchanged. "JOHN JACOB JINGLEHEIMER S" is exactly
// 25 characters, so that name has no trailing blank to end it.
INSTANTIATE_TEST_SUITE_P(
    DropRecords, DropPcboard,
    ::testing::Values(
        PcboardCase{"RemoteCallerInColour", {}, {"JOHN DOE", 20, 45, true, 2400, 1}},
        PcboardCase{"SysopAtTheConsole", With([](PcboardRecord& r) { r.connect_speed = "Local"; r.port_digit = '0'; }),
                    {"JOHN DOE", 20, 45, true, 0, 0}},
        PcboardCase{"LocalSpeedTextBesideAPort", With([](PcboardRecord& r) { r.connect_speed = "Local"; }),
                    {"JOHN DOE", 20, 45, true, 0, 1}},
        PcboardCase{"FastModemOnCom2", With([](PcboardRecord& r) { r.connect_speed = "38400"; r.port_digit = '2'; }),
                    {"JOHN DOE", 20, 45, true, 38400, 2}},
        PcboardCase{"SpeedWithLeadingBlanks", With([](PcboardRecord& r) { r.connect_speed = " 9600"; }),
                    {"JOHN DOE", 20, 45, true, 9600, 1}},
        // Port digit 0 beside a speed is local, not a remote caller without a port.
        PcboardCase{"PortDigit0BesideASpeedIsLocal", With([](PcboardRecord& r) { r.port_digit = '0'; }),
                    {"JOHN DOE", 20, 45, true, 0, 0}},
        // A blank port gives -16, which opens no port; the speed stays as read.
        PcboardCase{"BlankPortKeepsTheSpeed", With([](PcboardRecord& r) { r.port_digit = ' '; }),
                    {"JOHN DOE", 20, 45, true, 2400, -16}},
        PcboardCase{"GraphicsOffForN", With([](PcboardRecord& r) { r.graphics = 'N'; }),
                    {"JOHN DOE", 20, 45, false, 2400, 1}},
        PcboardCase{"GraphicsOffFor7", With([](PcboardRecord& r) { r.graphics = '7'; }),
                    {"JOHN DOE", 20, 45, false, 2400, 1}},
        PcboardCase{"GraphicsOffForLowerCaseY", With([](PcboardRecord& r) { r.graphics = 'y'; }),
                    {"JOHN DOE", 20, 45, false, 2400, 1}},
        PcboardCase{"NameOfBlanksIsEmpty", With([](PcboardRecord& r) { r.name = ""; }), {"", 20, 45, true, 2400, 1}},
        // the blanks around it go, those inside stay; a tab, a control byte, is dropped
        PcboardCase{"NameTrimmedOfBlanksOnly", With([](PcboardRecord& r) { r.name = "  \tJOHN  DOE"; }),
                    {"JOHN  DOE", 20, 45, true, 2400, 1}},
        PcboardCase{"NameWithoutEscapeSequences",
                    With([](PcboardRecord& r) { r.name = "\x1b]0;x\x07JOHN\x1b[2J DOE\x7f"; }),
                    {"JOHN DOE", 20, 45, true, 2400, 1}},
        PcboardCase{"NameFillingTheField", With([](PcboardRecord& r) { r.name = "JOHN JACOB JINGLEHEIMER S"; }),
                    {"JOHN JACOB JINGLEHEIMER S", 20, 45, true, 2400, 1}},
        PcboardCase{"FirstUserRecord", With([](PcboardRecord& r) { r.user_record = 1; }),
                    {"JOHN DOE", 10, 45, true, 2400, 1}},
        PcboardCase{"LastUserRecord", With([](PcboardRecord& r) { r.user_record = 3; }),
                    {"JOHN DOE", 30, 45, true, 2400, 1}},
        PcboardCase{"NegativeMinutesLeft", With([](PcboardRecord& r) { r.minutes_left = -5; }),
                    {"JOHN DOE", 20, -5, true, 2400, 1}},
        // The field's largest value is the session's most minutes, with room for the sysop's F7.
        PcboardCase{"MostMinutesLeft", With([](PcboardRecord& r) { r.minutes_left = 32767; }),
                    {"JOHN DOE", 20, 31327, true, 2400, 1}},
        PcboardCase{"LeastMinutesLeft", With([](PcboardRecord& r) { r.minutes_left = -32768; }),
                    {"JOHN DOE", 20, -31328, true, 2400, 1}}),
    CaseName());

TEST_F(DropPcboard, SecurityLevelIsAnUnsignedByte) {
  WriteDropFile("PCBOARD.SYS", PcboardBytes({}));
  // The zeros on both sides show that record 2 was read; a signed reading of its byte would give
  // -1 instead of 255.
  WriteDropFile("USERS", UsersBytes({0, 255, 0}));
  ASSERT_TRUE(ReadsThrough(door::ReadPcboard)) << MessageRow();
  EXPECT_EQ(door->session.SecurityLevel, 255);
}

// Bytes after the first 128 are not looked at.
TEST_F(DropPcboard, LongerFileUsesTheFirstRecord) {
  // The tail is neither blank nor a copy of the record, so fields taken from it would not match
  // the expected caller.
  WriteDropFile("PCBOARD.SYS", PcboardBytes({}) + std::string(200, '\x01'));
  WriteDropFile("USERS", UsersBytes(kThreeUsers));
  ASSERT_TRUE(ReadsThrough(door::ReadPcboard)) << MessageRow();
  EXPECT_EQ(CallerOf(door->session), (Caller{"JOHN DOE", 20, 45, true, 2400, 1}));
}

// Record 32767, the highest, lies 13 MB into USERS; the file is sparse.
TEST_F(DropPcboard, HighestUserRecordNumber) {
  PcboardRecord r;
  r.user_record = 32767;
  WriteDropFile("PCBOARD.SYS", PcboardBytes(r));
  // The file must exist before resize_file can extend it.
  WriteDropFile("USERS", "");
  // 32766 * 400 = 13,106,400. The size_t constant makes this a wide multiplication.
  const std::size_t last_record_start = (32767 - 1) * kUsersRecordBytes;
  // The file ends exactly with record 32767. The added bytes read as zero, so 77 can come only
  // from the byte written below.
  std::filesystem::resize_file(HostPathOf("USERS"), last_record_start + kUsersRecordBytes);
  {
    // Opening for both input and output keeps the contents; output alone would truncate the file.
    // The enclosing block closes the stream, which flushes the byte before the reader opens the
    // file.
    std::fstream users(HostPathOf("USERS"), std::ios::in | std::ios::out | std::ios::binary);
    users.seekp(static_cast<std::streamoff>(last_record_start + kUsersLevelOffset));
    users.put(static_cast<char>(77));
  }
  ASSERT_TRUE(ReadsThrough(door::ReadPcboard)) << MessageRow();
  EXPECT_EQ(door->session.SecurityLevel, 77);
}

struct PcboardErrorCase {
  const char* name;
  std::string pcboard;  // the bytes of PCBOARD.SYS
  std::string users;    // the bytes of USERS
  const char* message;
};
void PrintTo(const PcboardErrorCase& c, std::ostream* out) { *out << c.name; }

// With() cannot take a lambda that captures the number, so the record number has its own helper.
PcboardRecord WithUserRecord(std::int16_t number) {
  PcboardRecord r;
  r.user_record = number;
  return r;
}

class DropPcboardError : public DropFileTest, public ::testing::WithParamInterface<PcboardErrorCase> {};

// Fields are set only after both records were read, so a failure leaves the session as it was.
TEST_P(DropPcboardError, EndsWithItsMessageAndLeavesTheSession) {
  WriteDropFile("PCBOARD.SYS", GetParam().pcboard);
  WriteDropFile("USERS", GetParam().users);
  // Taken after the files are written and just before the read, so any difference afterwards comes
  // from the reader.
  const Caller before = CallerOf(door->session);
  ASSERT_FALSE(ReadsThrough(door::ReadPcboard));
  EXPECT_EQ(halt_code, 0);
  EXPECT_EQ(MessageRow(), GetParam().message);
  EXPECT_EQ(pc->bell_count, 2);
  EXPECT_EQ(CallerOf(door->session), before);
}

// The blank after \xFE also ends the hex escape; an E directly behind it would be read as another
// hex digit.
constexpr const char* kPcboardReadError = "\xFE ERROR reading from file: D:\\BBS\\PCBOARD.SYS!";
constexpr const char* kUsersReadError = "\xFE ERROR reading from file: D:\\BBS\\USERS!";

// Three users make 1200 bytes. Record 4 would start at 1200, right at the end, and record 3 needs
// bytes 800 to 1199, so a file of 1199 bytes cuts it by one. Records 0 and -1 would start before
// the file and must give the same read error. The empty files do exist, so they are read errors
// and not "not found".
INSTANTIATE_TEST_SUITE_P(
    DropFiles, DropPcboardError,
    ::testing::Values(
        PcboardErrorCase{"PcboardOneByteShort", PcboardBytes({}).substr(0, kPcboardBytes - 1), UsersBytes(kThreeUsers),
                         kPcboardReadError},
        PcboardErrorCase{"PcboardEmpty", "", UsersBytes(kThreeUsers), kPcboardReadError},
        PcboardErrorCase{"UserRecordPastTheEnd", PcboardBytes(WithUserRecord(4)), UsersBytes(kThreeUsers),
                         kUsersReadError},
        PcboardErrorCase{"UserRecordCutShort", PcboardBytes(WithUserRecord(3)),
                         UsersBytes(kThreeUsers).substr(0, 3 * kUsersRecordBytes - 1), kUsersReadError},
        PcboardErrorCase{"UserRecord0", PcboardBytes(WithUserRecord(0)), UsersBytes(kThreeUsers), kUsersReadError},
        PcboardErrorCase{"UserRecordMinus1", PcboardBytes(WithUserRecord(-1)), UsersBytes(kThreeUsers),
                         kUsersReadError},
        PcboardErrorCase{"UserRecord32767PastTheEnd", PcboardBytes(WithUserRecord(32767)), UsersBytes(kThreeUsers),
                         kUsersReadError},
        PcboardErrorCase{"UsersEmpty", PcboardBytes({}), "", kUsersReadError}),
    CaseName());

// The presence of both files is tested before PCBOARD.SYS is opened.
TEST_F(DropPcboard, MissingUsersIsReportedBeforeAnUnreadablePcboardSys) {
  // Five bytes would be a read error by themselves, so the message about USERS proves that the
  // presence test came first.
  WriteDropFile("PCBOARD.SYS", "short");
  ASSERT_FALSE(ReadsThrough(door::ReadPcboard));
  EXPECT_EQ(halt_code, 0);
  EXPECT_EQ(MessageRow(), "\xFE ERROR: D:\\BBS\\USERS not found!");
}

// Neither file exists here, and the message names PCBOARD.SYS, which fixes the order of the two
// presence tests.
TEST_F(DropPcboard, MissingPcboardSysIsReportedFirst) {
  ASSERT_FALSE(ReadsThrough(door::ReadPcboard));
  EXPECT_EQ(MessageRow(), "\xFE ERROR: D:\\BBS\\PCBOARD.SYS not found!");
}

}  // namespace
