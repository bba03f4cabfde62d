// The import's choices: which packets, in which order, and what happens to one that is gone,
// cannot be opened or is read-only. The sink here is a wall in memory that deletes the
// packets it took, as the application's sink does after appending.
#include "ibbs/import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/door_test.h"
#include "harness/temp_folder.h"
#include "other_user.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DosLines;

TEST(SortByArrival, OrdersByTimeThenName) {
  // b.wln stands before a.wln with the same time, so a stable sort by time alone would leave them
  // in the wrong order; the name has to decide between them.
  std::vector<ibbs::InboundPacket> packets = {{"b.wln", 20, false}, {"c.wln", 10, false}, {"a.wln", 20, false},
                                              {"z.wln", 5, false}};
  ibbs::SortByArrival(packets);
  std::vector<std::string> names;
  for (const auto& packet : packets) names.push_back(packet.name);
  EXPECT_EQ(names, (std::vector<std::string>{"z.wln", "c.wln", "a.wln", "b.wln"}));
}

class ImportTest : public testing_support::DoorTest {
 protected:
  // A packet in IN whose modification time is `age_s` seconds before a fixed moment.
  void Packet(const std::string& name, int age_s, const std::vector<std::string>& lines) {
    // The file is written first and dated afterwards, because writing sets the modification time
    // anew.
    folder.Write("IN/" + name, DosLines(lines));
    SetAge("IN/" + name, age_s);
  }
  void SetAge(const std::string& name, int age_s) {
    // A greater age is an earlier arrival: 30 comes before 10. Equal ages give exactly equal
    // times, as they are counted back from one fixed moment.
    fs::last_write_time(folder.path() / name, kMoment - std::chrono::seconds(age_s));
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const auto& packet : ibbs::ListInboundPackets(pc->dos, "IN")) names.push_back(packet.name);
    return names;
  }

  class MemorySink : public ibbs::PostSink {
   public:
    explicit MemorySink(ImportTest& test) : test_(test) {}
    // The caller hands over a function that reads the packets, and the sink decides when to run
    // it. Posts and packets are parallel lists, one post for each file. The posts are stored
    // before the files are deleted, so a packet does not vanish before its text is kept.
    void AppendAndDelete(const std::function<void(ibbs::ImportBatch&)>& read_packets) override {
      ++batches;
      // Runs after the packets were listed and before the first is opened, the gap in which
      // another program can change the folder.
      if (before_reading) before_reading();
      ibbs::ImportBatch batch;
      read_packets(batch);
      ASSERT_EQ(batch.posts.size(), batch.packets.size());
      batch_sizes.push_back(batch.posts.size());
      for (const auto& post : batch.posts) authors.push_back(post.Author.str());
      posts.insert(posts.end(), batch.posts.begin(), batch.posts.end());
      for (const ibbs::PacketFile& packet : batch.packets) {
        ASSERT_EQ(test_.pc->dos.Delete(packet.path), 0) << packet.path;
        // A packet has two paths: the DOS one used for deleting and the host's own. substr(3) cuts
        // off the three characters of "IN\" and leaves the file name.
        EXPECT_EQ(packet.host_path, (test_.folder.path() / "IN" / fs::path(packet.path.substr(3))).string());
      }
    }
    std::function<void()> before_reading;
    std::vector<std::string> authors;
    std::vector<ibbs::PacketPost> posts;
    std::vector<std::size_t> batch_sizes;
    int batches = 0;

   private:
    ImportTest& test_;
  };

  // Imports; the exit code when that ended the program, else -1.
  int Import() {
    halt_code = -1;
    // When the import halts, the assignment does not take place and imported keeps its former
    // value, so it means something only after a result of -1.
    Halts([&] { imported = ibbs::ImportPackets(*door, "IN", sink); });
    return halt_code;
  }

  // Taken once for each test, so that packets written at different moments can still be given the
  // same time.
  const fs::file_time_type kMoment = fs::file_time_type::clock::now();
  MemorySink sink{*this};
  std::size_t imported = 0;
};

// The digits in the names run against the arrival times, so sorting by name alone would put
// 010000.wln first and fail here.
TEST_F(ImportTest, PacketsAreTakenInTheOrderTheyArrived) {
  Packet("090000.WLN", 30, {"first"});
  Packet("010000.wln", 20, {"second"});
  Packet("020000.WLN", 10, {"third, same time as the fourth"});
  Packet("020000.WLN.1", 10, {"fourth: its name sorts after the third's"});
  EXPECT_EQ(Listed(), (std::vector<std::string>{"090000.WLN", "010000.wln", "020000.WLN", "020000.WLN.1"}));
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(imported, 4u);
  ASSERT_EQ(sink.authors.size(), 4u);
  EXPECT_EQ(sink.authors[0], "first");
  EXPECT_EQ(sink.authors[3], "fourth: its name sorts after the third's");
  EXPECT_TRUE(Listed().empty());
}

// A number may follow the extension, which is how two packets of one name can lie in the inbound
// together. The extension is matched in any case there too.
TEST_F(ImportTest, AMailersRenamedPacketIsImportedToo) {
  Packet("140709.WLN", 20, {"Ann"});
  Packet("140709.WLN.1", 10, {"Bob"});
  Packet("140709.wln.2", 5, {"Cy"});
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(sink.authors, (std::vector<std::string>{"Ann", "Bob", "Cy"}));
}

TEST_F(ImportTest, OnlyPacketsAreListed) {
  Packet("a.wln", 10, {"Ann"});
  folder.Write("IN/b.pkt", "a netmail packet");
  folder.Write("IN/.c.wln", "hidden");
  folder.Write("IN/d.wln.bak", "not a packet");
  // A folder with a packet's name has to be left out by its type, as the name alone would pass.
  fs::create_directories(folder.path() / "IN" / "e.wln");
  EXPECT_EQ(Listed(), std::vector<std::string>{"a.wln"});
}

TEST_F(ImportTest, NoPacketsNoCallOfTheSink) {
  for (const char* setup : {"missing", "empty", "a file"}) {
    SCOPED_TRACE(setup);
    // Clears what the round before left, so that each state starts without the folder. All three
    // must end normally, with no call of the sink and so no work on the wall.
    fs::remove_all(folder.path() / "IN");
    if (std::string(setup) == "empty") fs::create_directory(folder.path() / "IN");
    if (std::string(setup) == "a file") folder.Write("IN", "an inbound directory that is a file");
    ASSERT_EQ(Import(), -1);
    EXPECT_EQ(sink.batches, 0);
  }
}

TEST_F(ImportTest, EveryFieldIsFilteredAsTypedText) {
  // Colour and cursor sequences vanish with their parameters, single control characters such as
  // BEL, DEL and form feed by themselves, and an escape at the very end of a line alone. The
  // printable text on both sides closes up: "he" and "llo" become "hello".
  Packet("a.wln", 10, {"\x1b[2JAnn\x07", "he\x1b[1;31mllo\x1b", "t\x7fo\x1b[A", "\x01*Origin: X\x0c 1:2/3"});
  // The length 3 is given because a plain literal would end at the NUL. In the second line the cut
  // to 255 characters comes before the filter: all 255 are escapes, the x lies behind them, and
  // nothing is left.
  folder.Write("IN/b.wln", std::string("B\0b", 3) + "\r\n" + std::string(300, '\x1b') + "x\r\n");
  SetAge("IN/b.wln", 5);
  ASSERT_EQ(Import(), -1);
  ASSERT_EQ(sink.posts.size(), 2u);
  EXPECT_EQ(sink.posts[0].Author.str(), "Ann");
  EXPECT_EQ(sink.posts[0].Line1.str(), "hello");
  EXPECT_EQ(sink.posts[0].Line2.str(), "to");
  EXPECT_EQ(sink.posts[0].Origin.str(), "*Origin: X 1:2/3");
  EXPECT_EQ(sink.posts[1].Author.str(), "Bb");
  EXPECT_EQ(sink.posts[1].Line1.str(), "") << "escapes filled the 255 characters kept";
}

TEST_F(ImportTest, EscapeSequencesGoWhole) {
  // The four kinds are a title ended by BEL, a device string ended by ESC and a backslash, a
  // two-character sequence, and a colour. The literals are split after the hex escapes because A
  // and c are hex digits themselves and would be read as part of the number.
  Packet("a.wln", 10, {"\x1b]0;owned\x07" "Ann", "\x1bPq#0;2;0;0;0\x1b\\hi", "\x1b" "cthere", "\x1b[31m*Origin: X 1:2/3"});
  ASSERT_EQ(Import(), -1);
  ASSERT_EQ(sink.posts.size(), 1u);
  EXPECT_EQ(sink.posts[0].Author.str(), "Ann");
  EXPECT_EQ(sink.posts[0].Line1.str(), "hi");
  EXPECT_EQ(sink.posts[0].Line2.str(), "there");
  EXPECT_EQ(sink.posts[0].Origin.str(), "*Origin: X 1:2/3");
}

// Links, FIFOs and devices under a packet's name stay where they are, unread, and the import
// goes on past them.
TEST_F(ImportTest, WhatIsNoOrdinaryFileStaysAndTheRestIsImported) {
  folder.Write("secret", DosLines({"root's", "first", "four", "lines"}));
  fs::permissions(folder.path() / "secret", fs::perms::owner_read | fs::perms::owner_write);
  Packet("a.wln", 30, {"Ann"});
  Packet("z.wln", 5, {"Zoe"});
  const fs::path in = folder.path() / "IN";
  // Opening a FIFO to read can wait for a writer without end, and /dev/zero has no end to its
  // data, so either would hang an import that opened it. The link to the FIFO shows that a detour
  // does not help.
  ASSERT_EQ(::mkfifo((in / "fifo.wln").c_str(), 0600), 0);
  fs::create_symlink(folder.path() / "secret", in / "evil.wln");
  fs::create_symlink("/dev/zero", in / "zero.wln");
  fs::create_symlink(in / "fifo.wln", in / "to-fifo.wln");
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(sink.authors, (std::vector<std::string>{"Ann", "Zoe"}));
  for (const char* name : {"fifo.wln", "evil.wln", "zero.wln", "to-fifo.wln"}) {
    // symlink_status() looks at the link itself, not at what it points to, so this checks that the
    // entry in the inbound is still there.
    EXPECT_NE(fs::symlink_status(in / name).type(), fs::file_type::not_found) << name;
  }
  EXPECT_TRUE(folder.Exists("secret"));
}

// A hard link is the file it links to: one in the inbound to a private file elsewhere would
// publish that file's first lines. A file with more than one name stays, unread.
TEST_F(ImportTest, AFileWithMoreThanOneLinkStaysUnread) {
  folder.Write("secret", DosLines({"root's", "first", "four", "lines"}));
  fs::permissions(folder.path() / "secret", fs::perms::owner_read | fs::perms::owner_write);
  Packet("a.wln", 30, {"Ann"});
  Packet("twice.wln", 20, {"Two names"});
  const fs::path in = folder.path() / "IN";
  fs::create_hard_link(folder.path() / "secret", in / "hard.wln");
  // A link count does not tell which name came first, so both names of this real packet stay
  // behind, although its content is harmless.
  fs::create_hard_link(in / "twice.wln", in / "twice.wln.1");
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(sink.authors, std::vector<std::string>{"Ann"});
  for (const char* name : {"hard.wln", "twice.wln", "twice.wln.1"}) EXPECT_TRUE(fs::exists(in / name)) << name;
  EXPECT_EQ(folder.Read("secret"), DosLines({"root's", "first", "four", "lines"}));
}

// A listed packet that no longer exists is no error: it adds neither a post nor a file to the
// batch, and reading goes on with the next.
TEST_F(ImportTest, APacketGoneBeforeItIsReadIsPassedOver) {
  Packet("a.wln", 20, {"Ann"});
  Packet("b.wln", 10, {"Bob"});
  sink.before_reading = [&] { fs::remove(folder.path() / "IN" / "a.wln"); };  // another copy took it
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(sink.authors, std::vector<std::string>{"Bob"});
}

TEST_F(ImportTest, APacketThatCannotBeOpenedEndsTheImportQuietly) {
  Packet("a.wln", 30, {"Ann"});
  Packet("b.wln", 20, {"Bob"});
  Packet("c.wln", 10, {"Cy"});
  // Listed as a packet, then something that cannot be opened as one takes its place.
  sink.before_reading = [&] {
    // The exchange has to wait until the list is made, since a folder would not have been listed.
    // Unlike a packet that is gone, one that cannot be opened stops the reading. Ann's post, read
    // before it, is still handed to the sink.
    fs::remove(folder.path() / "IN" / "b.wln");
    fs::create_directory(folder.path() / "IN" / "b.wln");
  };
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(sink.authors, std::vector<std::string>{"Ann"});
  EXPECT_TRUE(folder.Exists("IN/c.wln")) << "the packets after it stay for the next run";
}

// The packets before the read-only one are appended and deleted before the program halts with 5.
// The read-only one and those after it stay, so no post is lost and none is taken that could not
// be deleted afterwards.
TEST_F(ImportTest, AReadOnlyPacketEndsWithAccessDeniedAfterThoseBeforeIt) {
  Packet("a.wln", 30, {"Ann"});
  Packet("b.wln", 20, {"Bob"});
  Packet("c.wln", 10, {"Cy"});
  fs::permissions(folder.path() / "IN" / "b.wln", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(Import(), 5);
  EXPECT_EQ(sink.authors, std::vector<std::string>{"Ann"});
  EXPECT_TRUE(folder.Exists("IN/b.wln"));
  EXPECT_TRUE(folder.Exists("IN/c.wln"));
  EXPECT_NE(pc->runtime.ErrorLine().find("IN\\b.wln is read-only"), std::string::npos) << pc->runtime.ErrorLine();
}

TEST_F(ImportTest, ManyPacketsGoInBatches) {
  // Two more than one batch holds, to show both a full batch and a remainder. The count returned
  // covers all batches together, not the last alone.
  for (std::size_t n = 0; n < ibbs::kBatchPackets + 2; ++n) {
    folder.Write("IN/" + std::to_string(n) + ".wln", DosLines({"A" + std::to_string(n)}));
  }
  ASSERT_EQ(Import(), -1);
  EXPECT_EQ(sink.batches, 2);
  EXPECT_EQ(sink.batch_sizes, (std::vector<std::size_t>{ibbs::kBatchPackets, 2})) << "a full batch, then the rest";
  EXPECT_EQ(imported, ibbs::kBatchPackets + 2);
  EXPECT_TRUE(Listed().empty());
}

}  // namespace
