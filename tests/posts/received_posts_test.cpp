// The record of received posts, wnote.rcv: what it keeps, how it reads back, and what a
// damaged one gives.
#include "posts/received_posts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using wall::ReceivedPost;

// The hash comes from the author, two fixed lines and an origin line built from the sender; the
// time and the packet name do not enter it. Two posts with the same author and sender therefore
// hash alike whatever packet they came in, and the AlreadyReceived test relies on that.
ReceivedPost Post(std::int64_t received_s, const std::string& packet, const std::string& sender,
                  const std::string& author = "Ann") {
  ReceivedPost post;
  post.received_s = received_s;
  post.hash = wall::PostLinesHash(author, "one", "two", "*Origin: X " + sender);
  post.packet = packet;
  post.sender = sender;
  post.author = author;
  return post;
}

// Compares field by field, so a field added to ReceivedPost must be added here too, or the round
// trip below would not notice its loss.
bool Same(const ReceivedPost& a, const ReceivedPost& b) {
  return a.received_s == b.received_s && a.hash == b.hash && a.packet == b.packet && a.sender == b.sender &&
         a.author == b.author;
}

TEST(ReceivedPosts, ReadBackWhatWasWritten) {
  // The values sit at the edges of the format: bytes above 0x7f, a time before 1970 and one of
  // zero, an empty sender, and a double space that must not be collapsed.
  const std::vector<ReceivedPost> posts = {Post(1'500'000'000, "7X41VXZP.WLN", "9:870/12", "J\x94rg \xdb"),
                                           Post(-5, "A.WLN", "", ""), Post(0, "B.WLN", "1:2/3", "a b  c")};
  // Starts as true, so the check below passes only if the parser itself clears the flag.
  bool damaged = true;
  const std::vector<ReceivedPost> read = wall::ParseReceivedPosts(wall::FormatReceivedPosts(posts), damaged);
  EXPECT_FALSE(damaged);
  // Stops the test on a wrong count, since the loop indexes both lists by the same n.
  ASSERT_EQ(read.size(), posts.size());
  for (std::size_t n = 0; n < posts.size(); ++n) EXPECT_TRUE(Same(read[n], posts[n])) << n;
  EXPECT_TRUE(wall::ParseReceivedPosts("", damaged).empty());
  EXPECT_FALSE(damaged) << "no record yet is no damage";
}

struct DamageCase {
  const char* name;
  std::string bytes;
  std::size_t posts;  // read from it all the same
};
std::ostream& operator<<(std::ostream& out, const DamageCase& c) { return out << c.name; }

class DamagedReceivedPosts : public ::testing::TestWithParam<DamageCase> {};

// A damaged record gives what can still be read, never more, and says it is damaged.
TEST_P(DamagedReceivedPosts, GivesWhatCanBeReadAndSaysSo) {
  // Starts as false, the opposite of the round trip, so the parser has to set it.
  bool damaged = false;
  EXPECT_EQ(wall::ParseReceivedPosts(GetParam().bytes, damaged).size(), GetParam().posts);
  EXPECT_TRUE(damaged);
}

const std::string kGood = wall::FormatReceivedPosts({Post(10, "A.WLN", "9:870/2"), Post(20, "B.WLN", "9:870/3")});

// The cut of 5 bytes takes "Ann" and the line end off the second post, leaving one. Without its
// tag line the record still gives both posts. The handwritten lines hold time, hash, packet,
// sender and author, parted by tabs; an empty sender is allowed there, an empty packet name is
// not.
INSTANTIATE_TEST_SUITE_P(
    Records, DamagedReceivedPosts,
    ::testing::Values(DamageCase{"CutInTheLastLine", kGood.substr(0, kGood.size() - 5), 1},
                      DamageCase{"CutInTheTag", kGood.substr(0, 10), 0},
                      DamageCase{"NoTag", kGood.substr(kGood.find("\r\n") + 2), 2},
                      DamageCase{"BadHash", "Wallnote received posts\r\n10\tzz\tA.WLN\t\tAnn\r\n", 0},
                      DamageCase{"FieldsMissing", "Wallnote received posts\r\n10\t0123456789abcdef\tA.WLN\r\n", 0},
                      DamageCase{"NoName", "Wallnote received posts\r\n10\t0123456789abcdef\t\t\tAnn\r\n", 0},
                      DamageCase{"TimeNoNumber", "Wallnote received posts\r\nten\t0123456789abcdef\tA.WLN\t\tAnn\r\n", 0},
                      DamageCase{"Garbage", std::string("\0\xff\r\n\x1a\x1a", 6), 0},
                      DamageCase{"GoodThenBad", kGood + "junk\r\n", 2}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return std::string(param.param.name); });

struct NameCase {
  const char* file;
  const char* key;
};

TEST(PacketKeyName, IsTheNameTheSenderMadeInCapitals) {
  // Only a dot followed by digits is taken off the end: ".1" and ".12" go, while ".X" and a bare
  // final dot stay.
  for (const NameCase& c : {NameCase{"7X41VXZP.WLN", "7X41VXZP.WLN"}, NameCase{"7x41vxzp.wln", "7X41VXZP.WLN"},
                            NameCase{"7X41VXZP.WLN.1", "7X41VXZP.WLN"}, NameCase{"7X41VXZP.WLN.12", "7X41VXZP.WLN"},
                            NameCase{"A.WLN.X", "A.WLN.X"}, NameCase{"A.WLN.", "A.WLN."}}) {
    EXPECT_EQ(wall::PacketKeyName(c.file), c.key) << c.file;
  }
}

TEST(AlreadyReceived, TheSameNameAndTheSameLinesOnly) {
  const std::vector<ReceivedPost> record = {Post(10, "A.WLN", "9:870/2")};
  // The times differ, 99 against 10, and it still counts as received: time plays no part in the
  // match.
  EXPECT_TRUE(wall::AlreadyReceived(record, Post(99, "A.WLN", "9:870/2")));
  EXPECT_FALSE(wall::AlreadyReceived(record, Post(10, "B.WLN", "9:870/2"))) << "the same text under another name";
  EXPECT_FALSE(wall::AlreadyReceived(record, Post(10, "A.WLN", "9:870/2", "Bob"))) << "other lines under the name";
}

// Thirty days are kept, and of every sender its newest post, however old, for the status.
TEST(KeptReceivedPosts, ThirtyDaysAndTheNewestOfEachSender) {
  constexpr std::int64_t kDay = 86'400;
  const std::int64_t now = 100 * kDay;
  // With now at day 100 the limit is day 70, second 6,048,000: EDGE lies exactly on it, PAST at
  // 6,047,999.
  const std::vector<ReceivedPost> record = {
      Post(now - 60 * kDay, "OLD1.WLN", "9:870/2"),       // old, and 9:870/2 sent later: goes
      Post(now - 50 * kDay, "OLD2.WLN", "9:870/3"),       // old, but 9:870/3's newest: stays
      Post(now - 30 * kDay, "EDGE.WLN", "9:870/2"),       // thirty days to the second: stays
      Post(now - 30 * kDay - 1, "PAST.WLN", "9:870/2"),   // a second more: goes
      Post(now - kDay, "NEW.WLN", "9:870/2"),
  };
  std::vector<std::string> kept;
  for (const ReceivedPost& post : wall::KeptReceivedPosts(record, now)) kept.push_back(post.packet);
  // The comparison covers order as well: the kept posts stay in the order of the record.
  EXPECT_EQ(kept, (std::vector<std::string>{"OLD2.WLN", "EDGE.WLN", "NEW.WLN"}));
}

}  // namespace
