// Packet files: their names, their text, and reading one as the import does.
#include "ibbs/packet.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "harness/door_test.h"
#include "harness/temp_folder.h"
#include "other_user.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

// Checks which file names count as packets, how a post becomes a packet's text, and what comes
// back when a packet is read. The reading tests address files in the folder IN by their DOS path.
// ReadPacket tells a packet that was read from one that is gone, cannot be opened or is no
// ordinary file, and fills the post by position: author, two text lines, origin. Reading stops at
// a bound, so a huge file cannot hold it up.
struct NameCase {
  const char* name;
  std::string file_name;
  bool packet;
};
std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.name; }

class IsPacketNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(IsPacketNameTest, TakesTheExtensionInAnyCaseAndAMailersNumberAfterIt) {
  EXPECT_EQ(ibbs::IsPacketName(GetParam().file_name), GetParam().packet);
}

// At least one character must come before the extension, and after it nothing or a dot with digits
// to the end: 140709.wln.12 passes, while 140709.WLN. and 140709.WLN.1x do not. In the last name
// the line feed alone is the reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    Names, IsPacketNameTest,
    ::testing::Values(NameCase{"UpperCase", "140709.WLN", true}, NameCase{"LowerCase", "140709.wln", true},
                      NameCase{"EightCharacters", "14070901.WLN", true}, NameCase{"AnyName", "post.Wln", true},
                      NameCase{"TakenOnce", "140709.WLN.1", true}, NameCase{"TakenTwelveTimes", "140709.wln.12", true},
                      NameCase{"ExtensionAlone", ".WLN", false}, NameCase{"OtherExtension", "140709.PKT", false},
                      NameCase{"LongerExtension", "140709.WLNX", false}, NameCase{"NoNumber", "140709.WLN.", false},
                      NameCase{"NotANumber", "140709.WLN.bak", false}, NameCase{"Partial", "140709.WLN.1x", false},
                      NameCase{"NumberOfAnother", "140709.PKT.1", false}, NameCase{"ControlByte", "a\nb.WLN", false}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

TEST(PacketText, IsFourDosLinesAndNothingAfter) {
  // Line2 is left unset, yet its empty line is written, so that the origin stays on the fourth
  // line, where ReadPacket looks for it.
  ibbs::PacketPost post;
  post.Author = "Ann";
  post.Line1 = "hello";
  post.Origin = "*Origin: Here 9:870/1";
  EXPECT_EQ(ibbs::PacketText(post), "Ann\r\nhello\r\n\r\n*Origin: Here 9:870/1\r\n");
}

// ---------------------------------------------------------------- reading

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};
std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }

class ReadPacketTest : public testing_support::DoorTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadPacketTest, TakesTheFirstFourLines) {
  folder.Write("IN/p.wln", GetParam().bytes);
  ibbs::PacketPost post;
  ASSERT_EQ(ibbs::ReadPacket(*pc, "IN\\p.wln", post), ibbs::PacketReadResult::kRead);
  EXPECT_EQ((std::vector<std::string>{post.Author.str(), post.Line1.str(), post.Line2.str(), post.Origin.str()}),
            GetParam().lines);
}

// A line is cut to 255 characters and the rest skipped to its end, so the next line still lands in
// its own field: after 300 x, "a" is Line1. That also holds for 61440 characters, which lie within
// the read bound. The Ctrl-Z literal is split because the b after it is a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Packets, ReadPacketTest,
    ::testing::Values(
        ReadCase{"Four", DosLines({"Ann", "a", "b", "*Origin: X 1:2/3"}), {"Ann", "a", "b", "*Origin: X 1:2/3"}},
        ReadCase{"TwoLines", DosLines({"Ann", "a"}), {"Ann", "a", "", ""}},
        ReadCase{"SixLines", DosLines({"1", "2", "3", "4", "5", "6"}), {"1", "2", "3", "4"}},
        ReadCase{"LfLineEnds", "Ann\na\nb\no\n", {"Ann", "a", "b", "o"}},
        ReadCase{"NoLastLineEnd", "Ann\r\na\r\nb\r\no", {"Ann", "a", "b", "o"}},
        ReadCase{"Empty", "", {"", "", "", ""}},
        ReadCase{"CtrlZEndsIt", "Ann\r\na\x1a" "b\r\n", {"Ann", "a", "", ""}},
        ReadCase{"LongLineKeeps120", DosLines({std::string(120, 'x')}), {std::string(120, 'x'), "", "", ""}},
        ReadCase{"LongerLineCutTo255", DosLines({std::string(300, 'x'), "a"}), {std::string(255, 'x'), "a", "", ""}},
        ReadCase{"LongLineSkipped", std::string(60 * 1024, 'y') + "\r\nnext\r\n", {std::string(255, 'y'), "next", "", ""}},
        // nothing past the bound is read: the line still running there ends the packet
        ReadCase{"TenMegabyteLine", std::string(10 * 1024 * 1024, 'y') + "\r\nnext\r\n",
                 {std::string(255, 'y'), "", "", ""}}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

using PacketFileTest = testing_support::DoorTest;

TEST_F(PacketFileTest, AMissingPacketOrFolderIsGone) {
  ibbs::PacketPost post;
  // Filled beforehand to show that the post is emptied even when there is no file to read.
  post.Author = "left over";
  EXPECT_EQ(ibbs::ReadPacket(*pc, "IN\\gone.wln", post), ibbs::PacketReadResult::kGone);
  EXPECT_TRUE(post.Author.empty());
  fs::create_directory(folder.path() / "IN");
  EXPECT_EQ(ibbs::ReadPacket(*pc, "IN\\gone.wln", post), ibbs::PacketReadResult::kGone);
}

TEST_F(PacketFileTest, APacketThatCannotBeOpenedIsUnreadable) {
  // Root may open a file whatever its mode, so the read has to run as another user, and changing
  // to one needs root in turn.
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "needs root to run a piece as another user";
  folder.Write("IN/p.wln", DosLines({"Ann", "a", "b", "o"}));
  ::chmod((folder.path() / "IN" / "p.wln").c_str(), 0);
  // The other user must be able to pass through both folders, or the refusal would come from them
  // and not from the packet's own mode.
  testing_support::OpenToEveryone(folder.path());
  testing_support::OpenToEveryone(folder.path() / "IN");
  // The result travels back as the child's exit code, because a failed expectation inside the
  // child would not be counted in this process.
  EXPECT_EQ(testing_support::RunAsOtherUser([&] {
              ibbs::PacketPost post;
              return static_cast<int>(ibbs::ReadPacket(*pc, "IN\\p.wln", post));
            }),
            static_cast<int>(ibbs::PacketReadResult::kUnreadable));
}

// What another program put there under a packet's name: only an ordinary file of the folder
// is read. Each is opened without waiting, a FIFO with no writer included.
TEST_F(PacketFileTest, WhatIsNoOrdinaryFileIsNeverRead) {
  folder.Write("secret", DosLines({"root's", "first", "four", "lines"}));
  ::chmod((folder.path() / "secret").c_str(), 0600);
  fs::create_directories(folder.path() / "IN");
  const fs::path in = folder.path() / "IN";
  ASSERT_EQ(::mkfifo((in / "fifo.wln").c_str(), 0600), 0);
  // The links lead out of the folder, to a device with no end, to a FIFO and to nothing. Even the
  // dangling one counts as no ordinary file and not as gone, so the link itself decides and not
  // its target.
  fs::create_symlink(folder.path() / "secret", in / "secret.wln");
  fs::create_symlink("../secret", in / "relative.wln");
  fs::create_symlink("/dev/zero", in / "zero.wln");
  fs::create_symlink(in / "fifo.wln", in / "to-fifo.wln");
  fs::create_symlink(in / "missing", in / "dangling.wln");
  for (const char* name : {"fifo.wln", "secret.wln", "relative.wln", "zero.wln", "to-fifo.wln", "dangling.wln"}) {
    SCOPED_TRACE(name);
    ibbs::PacketPost post;
    EXPECT_EQ(ibbs::ReadPacket(*pc, std::string("IN\\") + name, post), ibbs::PacketReadResult::kNotAFile);
    EXPECT_TRUE(post.Author.empty());
    // symlink_status does not follow the link, so the dangling one is found as well.
    EXPECT_TRUE(fs::symlink_status(in / name).type() != fs::file_type::not_found) << "left where it is";
  }
}

// A sparse packet of 4 GB is read only up to the bound: the line after its zeros is never
// reached.
TEST_F(PacketFileTest, AHugeSparsePacketIsReadOnlyToTheBound) {
  folder.Write("IN/huge.wln", "");
  const fs::path huge = folder.path() / "IN" / "huge.wln";
  constexpr std::uintmax_t kFourGigabytes = std::uintmax_t{4} << 30;
  fs::resize_file(huge, kFourGigabytes);
  {
    // Opened for reading and writing, since opening for output alone would empty the file and lose
    // its size. The text then goes right behind the zeros.
    std::ofstream tail(huge, std::ios::binary | std::ios::in | std::ios::out);
    tail.seekp(static_cast<std::streamoff>(kFourGigabytes));
    tail << "\r\nlast line\r\n";
  }
  ibbs::PacketPost post;
  ASSERT_EQ(ibbs::ReadPacket(*pc, "IN\\huge.wln", post), ibbs::PacketReadResult::kRead);
  // The zeros are taken as characters of one line that has no end within the bound, so the author
  // is 255 of them.
  EXPECT_EQ(post.Author.str(), std::string(255, '\0'));
  EXPECT_EQ(post.Line1.str(), "") << "read past the bound";
}

TEST_F(PacketFileTest, AFolderOfAPacketsNameIsUnreadable) {
  fs::create_directories(folder.path() / "IN" / "p.wln");
  ibbs::PacketPost post;
  // A folder is told apart from links and FIFOs: it gives kUnreadable, not kNotAFile.
  EXPECT_EQ(ibbs::ReadPacket(*pc, "IN\\p.wln", post), ibbs::PacketReadResult::kUnreadable);
}

}  // namespace
