// The netmail file-attach message byte for byte, the choice of its number, and its writing.
#include "ibbs/netmail.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "harness/door_test.h"
#include "ibbs/distribution.h"
#include "ibbs/packet.h"

namespace {

namespace fs = std::filesystem;

// Checks the file-attach netmail message that the door leaves for another system: its bytes, the
// number in its file name, its way to the disk and its reading back. The expected bytes are put
// together by hand from padded fields and low-byte-first words. The write test compares the file
// with FileAttachMessageBytes, and ParseDoorMessage is fed from the same function, so both rest on
// the byte tests. Tests that need files share the DoorTest fixture's folder.
std::uint16_t WordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                    static_cast<std::uint8_t>(bytes[offset + 1]) << 8);
}

// Pads with NULs to the field's width: "Wallnote" in 36 bytes is followed by 28 of them. The text
// must not be longer than the field, since the subtraction is unsigned and would wrap to a huge
// count.
std::string Field(const std::string& text, std::size_t bytes) { return text + std::string(bytes - text.size(), '\0'); }

const std::string kDateTime = "05 Mar 95  14:07:09";

// The made-up addresses 9:870/12 (destination) and 9:870/1 (own): a 224-byte file.
TEST(FileAttachMessageBytes, TheExampleMessageByteForByte) {
  const std::string subject = "/bbs/out/140709.WLN";
  const std::string bytes = ibbs::FileAttachMessageBytes(ibbs::ParseNodeAddress("9:870/12"),
                                                         ibbs::ParseNodeAddress("9:870/1"), subject, kDateTime);
  std::string expected = Field("Wallnote", 36) + Field("Wallnote", 36) + Field(subject, 72) + Field(kDateTime, 20);
  // The text fields end at 36 + 36 + 72 + 20 = 164, and these 13 words add 26 bytes, which gives
  // the 190-byte header. Both nets are 870, so this test cannot notice the two being swapped; the
  // next one uses different nets.
  const std::uint16_t words[] = {0, 12, 1, 0, 870, 870, 0, 0, 0, 0, 0, 0x0191, 0};
  for (const std::uint16_t word : words) {
    expected += static_cast<char>(word & 0xFF);
    expected += static_cast<char>(word >> 8);
  }
  // The literal is split because a hex escape takes in the hex digits after it: \x01 joined to
  // FLAGS would begin with the one character 0x1F. The body is 23 + 11 = 34 bytes, with no NUL at
  // its end.
  expected += std::string("\x01" "INTL 9:870/12 9:870/1\r\x01" "FLAGS KFS\r");
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes.size(), 224u);
  EXPECT_EQ(bytes.size() - ibbs::kMessageHeaderBytes, 34u);
}

TEST(FileAttachMessageBytes, HeaderFieldsAtTheirOffsets) {
  const std::string bytes = ibbs::FileAttachMessageBytes(ibbs::ParseNodeAddress("2:5020/1042"),
                                                         ibbs::ParseNodeAddress("2:5047/999"), "S", kDateTime);
  EXPECT_EQ(bytes.substr(0, 8), "Wallnote");
  EXPECT_EQ(bytes.substr(36, 36), Field("Wallnote", 36));
  EXPECT_EQ(bytes.substr(72, 2), std::string("S\0", 2));
  EXPECT_EQ(bytes.substr(144, 20), Field(kDateTime, 20));
  EXPECT_EQ(WordAt(bytes, 164), 0);     // times read
  EXPECT_EQ(WordAt(bytes, 166), 1042);  // destination node
  EXPECT_EQ(WordAt(bytes, 168), 999);   // origin node
  EXPECT_EQ(WordAt(bytes, 170), 0);     // cost
  EXPECT_EQ(WordAt(bytes, 172), 5047);  // origin net
  EXPECT_EQ(WordAt(bytes, 174), 5020);  // destination net
  EXPECT_EQ(bytes.substr(176, 8), std::string(8, '\0'));
  EXPECT_EQ(WordAt(bytes, 184), 0);
  EXPECT_EQ(WordAt(bytes, 186), 0x0191);
  EXPECT_EQ(bytes.substr(186, 2), "\x91\x01");
  EXPECT_EQ(WordAt(bytes, 188), 0);
  EXPECT_EQ(bytes.substr(190), "\x01INTL 2:5020/1042 2:5047/999\r\x01" "FLAGS KFS\r");
}

TEST(FileAttachMessageBytes, TheZoneIsCopiedAsWrittenAndNumbersInPlainDecimal) {
  const std::string bytes = ibbs::FileAttachMessageBytes(ibbs::ParseNodeAddress("09:0870/012"),
                                                         ibbs::ParseNodeAddress("9:870/1"), "S", kDateTime);
  EXPECT_EQ(bytes.substr(190), "\x01INTL 09:870/12 9:870/1\r\x01" "FLAGS KFS\r");
  EXPECT_EQ(WordAt(bytes, 176), 0) << "the header's zone words stay 0";
}

TEST(FileAttachMessageBytes, TheHeaderStays190BytesWhateverTheTexts) {
  const auto address = ibbs::ParseNodeAddress("1:2/3");
  // The subject is exactly as wide as its field and the date five characters too long; uncut, it
  // would push the body from 190 to 195.
  const std::string filled = ibbs::FileAttachMessageBytes(address, address, std::string(72, 's'), std::string(25, 'd'));
  EXPECT_EQ(filled.substr(72, 72), std::string(72, 's')) << "a 72-character subject fills its field without a NUL";
  EXPECT_EQ(filled.substr(144, 20), std::string(20, 'd'));
  EXPECT_EQ(filled[190], '\x01');
}

// ---------------------------------------------------------------- numbers

struct NameCase {
  const char* name;
  std::string file_name;
  std::int16_t number;
};
// GoogleTest prints a failing parameter through this, by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.name; }

class MessageNumberOfTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(MessageNumberOfTest, TakesTheNameBeforeTheFirstDot) {
  EXPECT_EQ(ibbs::MessageNumberOf(GetParam().file_name), GetParam().number);
}

// The extension plays no part here: 7.msg.bak gives 7. The result has to fit 16 signed bits, so
// 32767 is kept while 40000 becomes 0, the same answer as for letters or a negative number.
INSTANTIATE_TEST_SUITE_P(
    Names, MessageNumberOfTest,
    ::testing::Values(NameCase{"Plain", "12.msg", 12}, NameCase{"UpperCase", "12.MSG", 12},
                      NameCase{"LeadingZeros", "0012.msg", 12}, NameCase{"Letters", "abc.msg", 0},
                      NameCase{"TwoDots", "7.msg.bak", 7}, NameCase{"Largest", "32767.msg", 32767},
                      NameCase{"PastSixteenBits", "40000.msg", 0}, NameCase{"Negative", "-5.msg", 0},
                      NameCase{"Zero", "0.msg", 0}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

struct FolderCase {
  const char* name;
  std::vector<std::string> files;
  std::int16_t next;
};
std::ostream& operator<<(std::ostream& out, const FolderCase& c) { return out << c.name; }

// DoorTest already brings the GoogleTest base class, so just the parameter interface is added;
// TestWithParam would bring that base in a second time.
class NextMessageNumberTest : public testing_support::DoorTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(NextMessageNumberTest, FollowsTheHighestMessage) {
  fs::create_directory(folder.path() / "NET");
  for (const std::string& name : GetParam().files) folder.Write("NET/" + name, "m");
  EXPECT_EQ(ibbs::NextMessageNumber(pc->dos, "NET"), GetParam().next);
}

// The result is the highest number plus one, over names with the message extension in either case:
// 1, 7 and 12 give 13. After 32767 the next number would not fit 16 bits, so the choice falls back
// to a free one from 2 upwards.
INSTANTIATE_TEST_SUITE_P(
    Folders, NextMessageNumberTest,
    ::testing::Values(
        // 1.msg is the mail program's high-water mark: the door's messages start at 2
        FolderCase{"Empty", {}, 2}, FolderCase{"HighWaterMarkOnly", {"1.msg"}, 2},
        FolderCase{"OneSevenTwelve", {"1.msg", "7.msg", "12.MSG"}, 13},
        FolderCase{"LettersCountAsZero", {"abc.msg"}, 2}, FolderCase{"LettersBeside", {"abc.msg", "5.msg"}, 6},
        FolderCase{"OtherExtensionsAreNoMessages", {"90.txt", "3.msg"}, 4},
        FolderCase{"NamesPast32767AreNotCounted", {"40000.msg", "8.msg"}, 9},
        FolderCase{"AtTheLastNumberTheFreeOnesFromTwo", {"32767.msg"}, 2}),
    [](const ::testing::TestParamInfo<FolderCase>& param) { return std::string(param.param.name); });

using MessageFolderTest = testing_support::DoorTest;

TEST_F(MessageFolderTest, AMissingFolderGivesTwo) {
  EXPECT_EQ(ibbs::NextMessageNumber(pc->dos, "NOWHERE"), 2);
}

TEST_F(MessageFolderTest, NoFolderOrHiddenFileIsCounted) {
  // Were this folder counted as a message, the result would be 51 and not 5.
  fs::create_directories(folder.path() / "NET" / "50.msg");
  folder.Write("NET/.60.msg", "m");
  folder.Write("NET/4.msg", "m");
  EXPECT_EQ(ibbs::NextMessageNumber(pc->dos, "NET"), 5);
}

// ---------------------------------------------------------------- writing

class WriteFileAttachMessageTest : public testing_support::DoorTest {
 protected:
  // The first line of the list is the own address, the second the system written to. NET is made
  // beforehand because writing creates no folder, as the test with GONE shows.
  WriteFileAttachMessageTest() {
    fs::create_directory(folder.path() / "NET");
    list.Lines[0] = "9:870/1";
    list.Lines[1] = "9:870/12";
    list.Count = 2;
  }
  ibbs::MessageWriteResult Write(const std::string& path) {
    return ibbs::WriteFileAttachMessage(*door, path, list, list.Lines[1].view(), "/bbs/out/140709.WLN", kDateTime);
  }
  ibbs::NodeList list;
};

TEST_F(WriteFileAttachMessageTest, WritesTheMessageFromTheOwnAddress) {
  ASSERT_EQ(Write("NET\\2.msg"), ibbs::MessageWriteResult::kWritten);
  EXPECT_EQ(folder.Read("NET/2.msg"), ibbs::FileAttachMessageBytes(ibbs::ParseNodeAddress("9:870/12"),
                                                                   ibbs::ParseNodeAddress("9:870/1"),
                                                                   "/bbs/out/140709.WLN", kDateTime));
}

TEST_F(WriteFileAttachMessageTest, ANameTakenIsLeftAsItWas) {
  folder.Write("NET/2.msg", "another program's message");
  EXPECT_EQ(Write("NET\\2.msg"), ibbs::MessageWriteResult::kNameTaken);
  EXPECT_EQ(folder.Read("NET/2.msg"), "another program's message");
}

// With SIGXFSZ ignored, a write past the file-size limit (ulimit -f) fails like a full disk:
// error 101, and the half-written message is deleted so that it is never sent.
TEST_F(WriteFileAttachMessageTest, AMessageCutShortIsDeleted) {
  struct rlimit original {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an error
  // that the door can handle. The old action is kept to be put back.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit limited = original;
  limited.rlim_cur = 100;  // within the 190-byte header
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool halted = Halts([&] { Write("NET\\2.msg"); });
  // The limit goes back before the halt is examined, since it holds for the whole process and
  // would also cut short other files written by the test run.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_TRUE(halted);
  EXPECT_EQ(halt_code, pc::runtime_error::kDiskWriteError);
  EXPECT_NE(pc->runtime.ErrorLine().find("cannot write the netmail message NET\\2.msg"), std::string::npos)
      << pc->runtime.ErrorLine();
  EXPECT_FALSE(folder.Exists("NET/2.msg"));
}

TEST_F(WriteFileAttachMessageTest, AMissingFolderEndsWithPathNotFound) {
  EXPECT_TRUE(Halts([&] { Write("GONE\\2.msg"); }));
  EXPECT_EQ(halt_code, 3);
  EXPECT_NE(pc->runtime.ErrorLine().find("cannot create the netmail message GONE\\2.msg"), std::string::npos)
      << pc->runtime.ErrorLine();
}

}  // namespace

namespace {

// The date of a message read back, as the status tells the age of a message waiting.
TEST(FidoDateTimeSeconds, ReadsBackTheDateTimeText) {
  // The text carries two digits of the year, so reading it has to pick the century: 95 goes back
  // to 1995, 26 to 2026 and 00 to 2000. The last pair is also a leap day at midnight.
  for (const auto& [date, time] : {std::pair{pc::DosDate{1995, 3, 5, 0}, pc::DosTime{14, 7, 9, 0}},
                                   std::pair{pc::DosDate{2026, 12, 31, 4}, pc::DosTime{23, 59, 59, 0}},
                                   std::pair{pc::DosDate{2000, 2, 29, 2}, pc::DosTime{0, 0, 0, 0}}}) {
    EXPECT_EQ(ibbs::FidoDateTimeSeconds(ibbs::FidoDateTime(date, time).view()), ibbs::DosSeconds(date, time))
        << ibbs::FidoDateTime(date, time).str();
  }
  // The form is fixed by column. The fourth text has the right 19 characters, but its one-digit
  // day shifts everything one place to the left, and the blank at the end does not make up for
  // that.
  for (const char* text : {"", "05 Mar 95 14:07:09", "05 Foo 95  14:07:09", "5 Mar 95  14:07:09 ", "xx Mar 95  14:07:09"}) {
    EXPECT_FALSE(ibbs::FidoDateTimeSeconds(text).has_value()) << text;
  }
}

// A message of the door is known by its names, its file attachment and its INTL line.
TEST(ParseDoorMessage, KnowsTheDoorsMessagesOnly) {
  const std::string message = ibbs::FileAttachMessageBytes(ibbs::ParseNodeAddress("9:870/12"), ibbs::ParseNodeAddress("9:870/1"),
                                                           "/out/7X41VXZP.WLN", "05 Mar 95  14:07:09");
  const std::optional<ibbs::DoorMessage> read = ibbs::ParseDoorMessage(message);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->destination, "9:870/12");
  EXPECT_EQ(read->written_s, ibbs::DosSeconds(pc::DosDate{1995, 3, 5, 0}, pc::DosTime{14, 7, 9, 0}));
  std::string other_name = message;
  other_name[0] = 'X';
  std::string no_attachment = message;
  // Byte 186 is the low byte of the word 0x0191. With 0x01 in place of 0x91 the word is 0x0101,
  // and the bit for an attached file is gone.
  no_attachment[186] = 0x01;
  // The first 190 bytes are a full header without the INTL line. The last text is shorter than a
  // header and must be refused, not read past its end.
  for (const std::string& bytes : {other_name, no_attachment, message.substr(0, 190), std::string("short")}) {
    EXPECT_FALSE(ibbs::ParseDoorMessage(bytes).has_value());
  }
}

}  // namespace
