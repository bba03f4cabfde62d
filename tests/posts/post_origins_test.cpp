// The record of where each post came from, wnote.org: how it reads back, what a damaged,
// cut, later or foreign record gives, and which post of a wall gets which facts.
#include "posts/post_origins.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using wall::PostOrigin;
using wall::PostOriginRecord;
using wall::PostOriginsReading;
using wall::RecordedPost;

constexpr std::int64_t kNow = 1'800'000'000;
const std::string kWallPath = "/bbs/wall/wnote.dat";

PostOrigin Saved(std::int64_t at, const std::string& caller, const std::string& handle, const std::string& node) {
  PostOrigin origin;
  origin.arrival = wall::PostArrival::kSavedHere;
  origin.reached_utc_s = at;
  origin.utc_offset_s = 3600;
  origin.caller_name = caller;
  origin.handle = handle;
  origin.node = node;
  return origin;
}

PostOrigin Imported(std::int64_t at, const std::string& address) {
  PostOrigin origin;
  origin.arrival = wall::PostArrival::kImported;
  origin.reached_utc_s = at;
  origin.origin_address = address;
  return origin;
}

// Posts by one letter each: the letter is the content, so equal letters are equal posts.
std::uint64_t Hash(char post) { return 0x1000 + static_cast<std::uint64_t>(post); }
std::vector<std::uint64_t> Hashes(const std::string& posts) {
  std::vector<std::uint64_t> hashes;
  for (const char post : posts) hashes.push_back(Hash(post));
  return hashes;
}
// A list where every post is dated by its place: post n reached the wall at 100 * (n + 1),
// except those written as '.', whose facts are not known.
std::vector<RecordedPost> Listed(const std::string& posts, std::int64_t base = 0) {
  std::vector<RecordedPost> listed;
  for (std::size_t n = 0; n < posts.size(); ++n) {
    RecordedPost post{Hash(posts[n]), std::nullopt};
    if (posts[n] != '.') post.origin = Imported(base + 100 * static_cast<std::int64_t>(n + 1), "1:2/3");
    listed.push_back(post);
  }
  return listed;
}

PostOriginRecord Record(const std::string& before, const std::string& after) {
  PostOriginRecord record;
  record.wall_path = kWallPath;
  record.before = Listed(before);
  record.after = Listed(after, 10'000);
  return record;
}

TEST(PostOrigins, ReadBackWhatWasWritten) {
  PostOriginRecord record;
  record.wall_path = kWallPath;
  record.before = {{1, Saved(kNow, "John Smith", "Jo", "2")}, {2, std::nullopt}};
  record.after = {{2, std::nullopt}, {3, Imported(-5, "9:870/12")}, {4, Saved(0, "J\x94rg", "J\x94rg", "")}};
  PostOriginRecord read;
  ASSERT_EQ(wall::ParsePostOrigins(wall::FormatPostOrigins(record), read), PostOriginsReading::kRead);
  EXPECT_EQ(read.wall_path, kWallPath);
  ASSERT_EQ(read.before.size(), 2u);
  ASSERT_EQ(read.after.size(), 3u);
  for (std::size_t n = 0; n < 2; ++n) {
    EXPECT_EQ(read.before[n].hash, record.before[n].hash);
    EXPECT_EQ(read.before[n].origin, record.before[n].origin) << n;
  }
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(read.after[n].hash, record.after[n].hash);
    EXPECT_EQ(read.after[n].origin, record.after[n].origin) << n;
  }
}

// A field never breaks the record's lines: control bytes of a name are left out.
TEST(PostOrigins, AFieldWithATabOrALineEndStaysInItsField) {
  PostOriginRecord record;
  record.wall_path = kWallPath;
  record.after = {{7, Saved(kNow, "Jo\thn\r\nSmith", "x\ty", "1")}};
  PostOriginRecord read;
  ASSERT_EQ(wall::ParsePostOrigins(wall::FormatPostOrigins(record), read), PostOriginsReading::kRead);
  ASSERT_EQ(read.after.size(), 1u);
  ASSERT_TRUE(read.after[0].origin.has_value());
  EXPECT_EQ(read.after[0].origin->caller_name, "JohnSmith");
  EXPECT_EQ(read.after[0].origin->handle, "xy");
  EXPECT_EQ(read.after[0].origin->node, "1");
}

struct BadRecordCase {
  const char* name;
  std::string bytes;
  PostOriginsReading reading;
};
std::ostream& operator<<(std::ostream& out, const BadRecordCase& c) { return out << c.name; }

const std::string kGood = wall::FormatPostOrigins(Record("AB", "ABC"));

std::string WithByteChanged(std::string text, std::size_t at) {
  text[at] = static_cast<char>(text[at] ^ 0x01);
  return text;
}

class BadRecord : public ::testing::TestWithParam<BadRecordCase> {};

// A record that is not whole is not used at all: no post gets anything from it.
TEST_P(BadRecord, IsNotUsed) {
  PostOriginRecord read;
  EXPECT_EQ(wall::ParsePostOrigins(GetParam().bytes, read), GetParam().reading);
  EXPECT_TRUE(read.before.empty());
  EXPECT_TRUE(read.after.empty());
}

INSTANTIATE_TEST_SUITE_P(
    PostOrigins, BadRecord,
    ::testing::Values(
        BadRecordCase{"Empty", "", PostOriginsReading::kDamaged},
        BadRecordCase{"CutInTheMiddle", kGood.substr(0, kGood.size() / 2), PostOriginsReading::kDamaged},
        BadRecordCase{"CutBeforeItsLastLineEnd", kGood.substr(0, kGood.size() - 1), PostOriginsReading::kDamaged},
        BadRecordCase{"WithoutItsEndLine", kGood.substr(0, kGood.rfind("end\t")), PostOriginsReading::kDamaged},
        BadRecordCase{"ADateChanged", WithByteChanged(kGood, kGood.find("\t10100\t") + 3),
                      PostOriginsReading::kDamaged},
        BadRecordCase{"AHashChanged", WithByteChanged(kGood, kGood.find("before") + 12), PostOriginsReading::kDamaged},
        BadRecordCase{"BytesAfterItsEnd", kGood + "more\r\n", PostOriginsReading::kDamaged},
        BadRecordCase{"Binary", std::string("\x00\xff\x1a\r\n\x01", 6), PostOriginsReading::kDamaged},
        BadRecordCase{"AnotherFile", "Wallnote received posts\r\n", PostOriginsReading::kDamaged},
        BadRecordCase{"ALaterVersion", "Wallnote post origins 2\r\nwall\tx\r\nwhatever a later version keeps\r\n",
                      PostOriginsReading::kNewer},
        BadRecordCase{"ALaterVersionCutShort", "Wallnote post origins 17\r\n", PostOriginsReading::kNewer}),
    [](const ::testing::TestParamInfo<BadRecordCase>& param) { return std::string(param.param.name); });

// The dates of the facts each post of the wall gets, "" for none.
std::vector<std::string> Dates(const std::vector<std::optional<PostOrigin>>& origins) {
  std::vector<std::string> dates;
  for (const std::optional<PostOrigin>& origin : origins) {
    dates.push_back(origin.has_value() ? std::to_string(origin->reached_utc_s) : "");
  }
  return dates;
}

struct MatchCase {
  const char* name;
  std::string before;  // the record's lists (posts dated by place: before 100, 200, ...;
  std::string after;   // after 10100, 10200, ...)
  std::string wall;    // the wall as it is now
  std::string path;    // where it is
  std::vector<std::string> dates;
};
std::ostream& operator<<(std::ostream& out, const MatchCase& c) { return out << c.name; }

class MatchOrigins : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchOrigins, GivesEachPostItsOwnFactsOrNone) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(Dates(wall::MatchPostOrigins(Record(c.before, c.after), c.path, Hashes(c.wall), kNow)), c.dates);
}

INSTANTIATE_TEST_SUITE_P(
    PostOrigins, MatchOrigins,
    ::testing::Values(
        // the wall the change made, and the wall as it was when a crash came before its step
        MatchCase{"TheWallAfterTheChange", "AB", "AB.", "AB.", kWallPath, {"10100", "10200", ""}},
        MatchCase{"TheWallBeforeTheChange", "AAB", "ABA", "AAB", kWallPath, {"100", "200", "300"}},
        MatchCase{"EqualPostsByTheirPlace", "", "AA", "AA", kWallPath, {"10100", "10200"}},
        // a wall changed outside the door
        MatchCase{"OnePostEditedByHand", "", "ABC", "AXC", kWallPath, {"10100", "", "10300"}},
        MatchCase{"APostAddedByHand", "", "AB", "ABX", kWallPath, {"10100", "10200", ""}},
        MatchCase{"OldestDroppedByAnOlderVersion", "", "ABC", "BC", kWallPath, {"10200", "10300"}},
        MatchCase{"EqualPostsCannotBeToldApart", "", "AAB", "AB", kWallPath, {"", "10300"}},
        MatchCase{"AnEqualPostAddedOutside", "", "AB", "ABA", kWallPath, {"", "10200", ""}},
        // an older version dropped A and a caller wrote A again: A's old date is not the new
        // A's, and the posts it passed cannot be told from posts that moved either
        MatchCase{"AnEqualPostWrittenAgainAtTheEnd", "", "ABC", "BCA", kWallPath, {"", "", ""}},
        MatchCase{"TwoPostsThatChangedPlaces", "", "ABC", "BAC", kWallPath, {"", "", "10300"}},
        MatchCase{"DifferentFactsBeforeAndAfter", "BA", "AB", "ABX", kWallPath, {"", "", ""}},
        // a record of another wall
        MatchCase{"AnotherWallsRecord", "", "ABC", "ABX", "/other/wnote.dat", {"", "", ""}},
        MatchCase{"AWallMovedWithItsRecord", "", "ABC", "ABC", "/other/wnote.dat", {"10100", "10200", "10300"}},
        MatchCase{"AnEmptyWall", "AB", "ABC", "", kWallPath, {}}),
    [](const ::testing::TestParamInfo<MatchCase>& param) { return std::string(param.param.name); });

// A date later than the clock allows was not the post's: it is not shown.
TEST(PostOrigins, ADateFromTheFutureIsNotShown) {
  PostOriginRecord record;
  record.wall_path = kWallPath;
  record.after = {{Hash('A'), Imported(kNow + wall::kFutureSlackS, "")},
                  {Hash('B'), Imported(kNow + wall::kFutureSlackS + 1, "")}};
  EXPECT_EQ(Dates(wall::MatchPostOrigins(record, kWallPath, Hashes("AB"), kNow)),
            (std::vector<std::string>{std::to_string(kNow + wall::kFutureSlackS), ""}));
}

TEST(PostOrigins, TimeTexts) {
  EXPECT_EQ(wall::TimeText(0), "1970-01-01 00:00:00");
  EXPECT_EQ(wall::TimeText(1'798'762'330), "2027-01-01 00:12:10");
  EXPECT_EQ(wall::TimeText(-1), "1969-12-31 23:59:59");
  PostOrigin origin = Saved(1'798'761'599, "", "", "");  // 2026-12-31 23:59:59 UTC
  origin.utc_offset_s = 3600;
  EXPECT_EQ(wall::ReachedLocalText(origin), "2027-01-01 00:59");
}

// The hashes of a wall's bytes are those of its posts as a reader takes them, fed whole or
// byte by byte, up to a Ctrl-Z.
TEST(PostOrigins, HashesOfAWallsBytes) {
  const std::string bytes = "Ann\r\none\r\ntwo\r\nBob\r\nthree\r\n\x1a" "Cy\r\n";
  wall::PostRecord ann;
  ann.Author = "Ann";
  ann.Line1 = "one";
  ann.Line2 = "two";
  wall::PostRecord bob;
  bob.Author = "Bob";
  bob.Line1 = "three";
  const std::vector<std::uint64_t> expected = {wall::PostRecordHash(ann, 3), wall::PostRecordHash(bob, 3)};
  wall::PostHashes whole(3);
  whole.Feed(bytes);
  EXPECT_EQ(whole.Finish(), expected);
  wall::PostHashes bytewise(3);
  for (const char c : bytes) bytewise.Feed(std::string_view(&c, 1));
  EXPECT_EQ(bytewise.Finish(), expected);
  // the origin line counts only in InterBBS mode
  ann.Origin = "*Origin: X 1:2/3";
  EXPECT_EQ(wall::PostRecordHash(ann, 3), expected[0]);
  EXPECT_NE(wall::PostRecordHash(ann, 4), wall::PostRecordHash(bob, 4));
}

}  // namespace
