// A saved post on its way out: the packet names, the date text, the subject, and one packet
// and one message for every other system.
#include "ibbs/distribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness/door_test.h"
#include "harness/temp_folder.h"
#include "other_user.h"

namespace {

namespace fs = std::filesystem;
using pc::DosDate;
using pc::DosTime;
using pc::ShortString;
using testing_support::DosLines;

// ---------------------------------------------------------------- texts

TEST(PadTwoDigits, OneDigitGetsAZeroInFront) {
  // Two digits is a minimum width, not a fixed one: a zero goes in front below 10, and longer
  // numbers keep all their digits, so 100 stays "100" and 65535, the largest 16-bit value, stays
  // whole.
  EXPECT_EQ(ibbs::PadTwoDigits(0).str(), "00");
  EXPECT_EQ(ibbs::PadTwoDigits(7).str(), "07");
  EXPECT_EQ(ibbs::PadTwoDigits(10).str(), "10");
  EXPECT_EQ(ibbs::PadTwoDigits(59).str(), "59");
  EXPECT_EQ(ibbs::PadTwoDigits(100).str(), "100");
  EXPECT_EQ(ibbs::PadTwoDigits(65535).str(), "65535");
}

struct DateCase {
  const char* name;
  pc::DosDate date;
  pc::DosTime time;
  std::string text;
};
// Makes a failing case print its name; without it the test library falls back to dumping the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const DateCase& c) { return out << c.name; }

class FidoDateTimeTest : public ::testing::TestWithParam<DateCase> {};

// The length is checked apart from the text: 2 + 1 + 3 + 1 + 2 for the date, two blanks, then 8
// for the time make 19.
TEST_P(FidoDateTimeTest, IsTheNineteenCharacterFormOfFts0001) {
  const ShortString text = ibbs::FidoDateTime(GetParam().date, GetParam().time);
  EXPECT_EQ(text.str(), GetParam().text);
  EXPECT_EQ(text.size(), 19u);
}

// The year keeps its last two digits, so 2000 gives "00", and the hundredths are dropped rather
// than rounded: 23:59:59.99 still reads 23:59:59 and does not spill into the next day.
INSTANTIATE_TEST_SUITE_P(
    Dates, FidoDateTimeTest,
    ::testing::Values(DateCase{"March1995", DosDate{1995, 3, 5, 0}, DosTime{14, 7, 9, 0}, "05 Mar 95  14:07:09"},
                      DateCase{"Year2000", DosDate{2000, 1, 1, 6}, DosTime{0, 0, 0, 0}, "01 Jan 00  00:00:00"},
                      DateCase{"December", DosDate{2026, 12, 31, 4}, DosTime{23, 59, 59, 99}, "31 Dec 26  23:59:59"},
                      DateCase{"Morning", DosDate{2024, 6, 9, 0}, DosTime{9, 5, 3, 0}, "09 Jun 24  09:05:03"}),
    [](const ::testing::TestParamInfo<DateCase>& param) { return std::string(param.param.name); });

struct NameCase {
  const char* name;
  pc::DosDate date;
  pc::DosTime time;
  int pair_code;
  std::string packet;
};
std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.name; }

class PacketNameTest : public ::testing::TestWithParam<NameCase> {};

// Goes both ways: date to seconds to name, then name back to seconds and seconds back to date. The
// weekday is compared by itself because the date text does not contain it.
TEST_P(PacketNameTest, IsTheSecondSince1980InBase36ThenThePairCode) {
  const std::int64_t seconds = ibbs::DosSeconds(GetParam().date, GetParam().time);
  EXPECT_EQ(ibbs::PacketName(seconds, GetParam().pair_code), GetParam().packet);
  // and the name gives its second back, modulo 36^6
  constexpr std::int64_t kRound = 36LL * 36 * 36 * 36 * 36 * 36;
  // In C++ the remainder of a negative number is negative or zero, so kRound is added and the
  // remainder taken again. One second before 1980 is -1, which becomes 36^6 - 1, the six digits
  // ZZZZZZ.
  EXPECT_EQ(ibbs::PacketNameSeconds(GetParam().packet), ((seconds % kRound) + kRound) % kRound);
  pc::DosDate date;
  pc::DosTime time;
  ibbs::DosDateTimeOf(seconds, date, time);
  EXPECT_EQ(ibbs::FidoDateTime(date, time).str(), ibbs::FidoDateTime(GetParam().date, GetParam().time).str());
  EXPECT_EQ(date.day_of_week, GetParam().date.day_of_week);
}

// The first six characters are the second, the next two the pair code, both in base 36 with
// leading zeros. RoundAgain: 1 January 2049 is 25203 days or 2177539200 seconds on; less 36^6 =
// 2176782336 that leaves 756864 = 16 * 36^3 + 8 * 36^2, hence 00G800. For the pair codes, 10 is
// 0A, 36 is 10 and the last, 1295, is ZZ.
INSTANTIATE_TEST_SUITE_P(
    Names, PacketNameTest,
    ::testing::Values(NameCase{"Afternoon", DosDate{1995, 3, 5, 0}, DosTime{14, 7, 9, 0}, 0, "7X41VX00.WLN"},
                      // the same time of day a day later: 86400 seconds on
                      NameCase{"NextDay", DosDate{1995, 3, 6, 1}, DosTime{14, 7, 9, 0}, 0, "7X5WJX00.WLN"},
                      NameCase{"Morning", DosDate{1995, 3, 5, 0}, DosTime{9, 5, 3, 0}, 0, "7X3NWF00.WLN"},
                      NameCase{"Start", DosDate{1980, 1, 1, 2}, DosTime{0, 0, 0, 0}, 0, "00000000.WLN"},
                      NameCase{"LeapDay", DosDate{2024, 2, 29, 4}, DosTime{0, 0, 0, 0}, 0, "N1QDC000.WLN"},
                      NameCase{"YearEnd", DosDate{2026, 12, 31, 4}, DosTime{23, 59, 59, 0}, 0, "OJ2QNZ00.WLN"},
                      // after 36^6 seconds the names come round again, and before 1980 too
                      NameCase{"RoundAgain", DosDate{2049, 1, 1, 5}, DosTime{0, 0, 0, 0}, 0, "00G80000.WLN"},
                      NameCase{"Before1980", DosDate{1979, 12, 31, 1}, DosTime{23, 59, 59, 0}, 0, "ZZZZZZ00.WLN"},
                      NameCase{"PairOne", DosDate{1995, 3, 5, 0}, DosTime{14, 7, 9, 0}, 1, "7X41VX01.WLN"},
                      NameCase{"PairTen", DosDate{1995, 3, 5, 0}, DosTime{14, 7, 9, 0}, 10, "7X41VX0A.WLN"},
                      NameCase{"PairThirtySix", DosDate{1995, 3, 5, 0}, DosTime{14, 7, 9, 0}, 36, "7X41VX10.WLN"},
                      NameCase{"LastPair", DosDate{1995, 3, 5, 0}, DosTime{14, 7, 9, 0}, ibbs::kPacketPairCodes - 1,
                               "7X41VXZZ.WLN"}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

// The systems of a league, several nets and zones among them: no two have one address code,
// so no inbound gets two packets of one name from two senders in one second, and no sender
// gives two destinations one name.
TEST(PacketPairCode, NoTwoSendersMeetInOneInboundNorTwoDestinationsInOneOutbound) {
  // 60 + 20 + 6 = 86 addresses, of which the last is a second spelling of one already there. It
  // shows that the code comes from the parsed numbers and not from the text, so 85 different codes
  // are expected.
  std::vector<std::string> league;
  for (int node = 1; node <= 60; ++node) league.push_back("9:870/" + std::to_string(node));
  for (int node = 1; node <= 20; ++node) league.push_back("9:871/" + std::to_string(node));
  for (const char* other : {"9:872/1", "9:872/5", "1:2/3", "2:250/7", "21:1/100", "9:0870/0012"}) league.push_back(other);
  std::set<int> codes;
  for (const std::string& address : league) codes.insert(ibbs::AddressNameCode(ibbs::ParseNodeAddress(address)));
  EXPECT_EQ(codes.size(), league.size() - 1) << "9:0870/0012 is 9:870/12";
  for (const std::string& one : league) {
    const int one_code = ibbs::AddressNameCode(ibbs::ParseNodeAddress(one));
    std::set<std::string> inbound, outbound;
    for (const std::string& other : league) {
      const int other_code = ibbs::AddressNameCode(ibbs::ParseNodeAddress(other));
      // Skips by code and not by text, so the other spelling of the same system is passed over as
      // well. That is why both sets below are expected to hold one name fewer than there are
      // codes.
      if (other_code == one_code) continue;
      // The sender's code is the first argument and the destination's the second. The second of
      // the name is held at 0 in both sets, so nothing but the pair code can keep two names apart.
      inbound.insert(ibbs::PacketName(0, ibbs::PacketPairCode(other_code, one_code)));
      outbound.insert(ibbs::PacketName(0, ibbs::PacketPairCode(one_code, other_code)));
    }
    EXPECT_EQ(inbound.size(), codes.size() - 1) << "names into " << one;
    EXPECT_EQ(outbound.size(), codes.size() - 1) << "names from " << one;
  }
  // the systems of one net, numbered 0 to 1295, all have codes of their own
  std::set<int> net;
  // As many nodes as there are pair codes, 1296, each with a different code: within one net the
  // codes are used up exactly, with no room for a collision.
  for (int node = 0; node < ibbs::kPacketPairCodes; ++node) {
    net.insert(ibbs::AddressNameCode(ibbs::ParseNodeAddress("9:870/" + std::to_string(node))));
  }
  EXPECT_EQ(net.size(), static_cast<std::size_t>(ibbs::kPacketPairCodes));
}

TEST(PacketNameSeconds, IsNothingForNamesOfOtherForms) {
  // In turn: no pair code, one digit of it, three digits, another extension, a character that is
  // no base 36 digit, and a suffix after the extension. The last is a name the import does accept
  // as a packet, so the two checks must not be taken for one another.
  for (const char* name : {"7X41VX.WLN", "7X41VX0.WLN", "7X41VX001.WLN", "7X41VX00.PKT", "7X41-X00.WLN", "7x41vx00.wln.1"}) {
    EXPECT_FALSE(ibbs::PacketNameSeconds(name).has_value()) << name;
  }
  // Lower case is read like upper case, since a file system or a mailer may change the case of a
  // name.
  EXPECT_TRUE(ibbs::PacketNameSeconds("7x41vx00.wln").has_value());
}

// The subject field has 72 bytes, so 71 characters leave one for the NUL. The 81-character path
// loses its last ten, while a text of exactly 71 is kept whole.
TEST(SubjectText, KeepsSeventyOneCharactersSoTheFieldEndsInANul) {
  const std::string path = "/" + std::string(80, 'p');
  EXPECT_EQ(ibbs::SubjectText(path).str(), path.substr(0, 71));
  EXPECT_EQ(ibbs::SubjectText("/bbs/out/7X41VXZP.WLN").str(), "/bbs/out/7X41VXZP.WLN");
  EXPECT_EQ(ibbs::SubjectText(std::string(71, 'p')).size(), 71u);
}

struct OutboundCase {
  const char* name;
  std::string folder;
  ibbs::OutboundProblem problem;
};
std::ostream& operator<<(std::ostream& out, const OutboundCase& c) { return out << c.name; }

class OutboundPathProblemTest : public ::testing::TestWithParam<OutboundCase> {};

TEST_P(OutboundPathProblemTest, ThePacketMustFitTheSubjectAsOneName) {
  EXPECT_EQ(ibbs::OutboundPathProblem(GetParam().folder), GetParam().problem);
}

using OP = ibbs::OutboundProblem;
// The sum for OneTooLong is 59 + 1 + 12 = 72, one more than the subject keeps, so the packet's
// name would lose its last letter. A tab counts as a blank just like a space.
INSTANTIATE_TEST_SUITE_P(
    Folders, OutboundPathProblemTest,
    ::testing::Values(OutboundCase{"Short", "/srv/bbs/out", OP::kNone},
                      // 58 + "/" + 12 = 71
                      OutboundCase{"Longest", "/" + std::string(57, 'o'), OP::kNone},
                      OutboundCase{"OneTooLong", "/" + std::string(58, 'o'), OP::kTooLong},
                      OutboundCase{"Root", "/", OP::kNone},
                      OutboundCase{"Blank", "/srv/my bbs/out", OP::kBlank},
                      OutboundCase{"Tab", "/srv/bbs\tout", OP::kBlank}),
    [](const ::testing::TestParamInfo<OutboundCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- distributing

const std::vector<std::string> kFourNodes = {"9:870/1", "9:870/12", "9:871/3", "1:2/3"};

class DistributeTest : public testing_support::DoorTest {
 protected:
  // Every expected name and date below rests on this start time: 14:07:09 on 5 March 1995 gives
  // the 7X41VX at the front of the packet names and the date text in Message(). Changing it means
  // working all of them out again.
  DistributeTest() {
    host.SetStartTime(host::LocalDateTime{1995, 3, 5, 14, 7, 9});
    Start();
    pc->console.Window(1, 1, 80, 23);
    fs::create_directory(folder.path() / "OUT");
    fs::create_directory(folder.path() / "NET");
    post.Author = "Ann";
    post.Line1 = "hello";
    post.Line2 = "world";
    post.Origin = "*Origin: Here 9:870/1";
  }
  // Starts from an empty list, so a second call in one test replaces the first. Lines are filled
  // from index 0, and Count ends as the number of entries. The lists here begin with 9:870/1, the
  // sending system, which gets no packet itself.
  void Nodes(const std::vector<std::string>& lines) {
    list = ibbs::NodeList{};
    for (const std::string& line : lines) list.Lines[static_cast<std::size_t>(list.Count++)].Assign(line);
  }
  // Distributes; the exit code when that ended the program, else -1.
  int Distribute(const std::string& outbound = "OUT", const std::string& netmail = "NET") {
    // Set before the run, so that a value left by an earlier halt in the same test is not mistaken
    // for the result of this one.
    halt_code = -1;
    Halts([&] { ibbs::DistributePost(*door, outbound, netmail, list, post); });
    return halt_code;
  }
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared. The folder has to exist: the iterator throws if it does not.
  std::vector<std::string> Names(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path() / sub)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string HostPath(const std::string& name) const { return (folder.path() / "OUT" / name).string(); }
  // The expected message comes from the same builder the program offers, so these comparisons
  // check the addresses, the path and the date passed to it. Single fields of the layout are
  // checked by offset in later tests.
  std::string Message(const std::string& destination, const std::string& packet) const {
    return ibbs::FileAttachMessageBytes(ibbs::ParseNodeAddress(destination), ibbs::ParseNodeAddress("9:870/1"),
                                        HostPath(packet), "05 Mar 95  14:07:09");
  }

  ibbs::PacketPost post;
  ibbs::NodeList list;
  const std::string packet_text = DosLines({"Ann", "hello", "world", "*Origin: Here 9:870/1"});
};

// The first list entry is the sender, so four entries make three messages, numbered from 2 in list
// order. The packets share their first six characters and differ in the pair code alone; sorted by
// name they stand in the reverse of the list order, which is why each message is compared with its
// own packet.
TEST_F(DistributeTest, EveryOtherSystemGetsAMessageAndAPacketOfItsOwn) {
  Nodes(kFourNodes);
  ASSERT_EQ(Distribute(), -1);
  EXPECT_EQ(Names("NET"), (std::vector<std::string>{"2.msg", "3.msg", "4.msg"}));
  EXPECT_EQ(Names("OUT"), (std::vector<std::string>{"7X41VXDE.WLN", "7X41VXIZ.WLN", "7X41VXZP.WLN"}));
  EXPECT_EQ(folder.Read("NET/2.msg"), Message("9:870/12", "7X41VXZP.WLN"));
  EXPECT_EQ(folder.Read("NET/3.msg"), Message("9:871/3", "7X41VXIZ.WLN"));
  EXPECT_EQ(folder.Read("NET/4.msg"), Message("1:2/3", "7X41VXDE.WLN"));
  for (const std::string& packet : Names("OUT")) EXPECT_EQ(folder.Read("OUT/" + packet), packet_text) << packet;
}

// The highest number counts as a number: 12 beats 7, though as text "7" would sort after "12". The
// extension is matched in any case, so 12.MSG counts and the next message is 13.
TEST_F(DistributeTest, NumbersFollowTheHighestMessage) {
  Nodes({"9:870/1", "9:870/12"});
  folder.Write("NET/1.msg", "high-water mark");
  folder.Write("NET/7.msg", "m");
  folder.Write("NET/12.MSG", "m");
  ASSERT_EQ(Distribute(), -1);
  EXPECT_EQ(folder.Read("NET/13.msg"), Message("9:870/12", "7X41VXZP.WLN"));
}

// An empty list and a list holding nobody but the sender must both end normally with both folders
// untouched.
TEST_F(DistributeTest, WithoutOtherSystemsNothingIsWritten) {
  for (const auto& lines : {std::vector<std::string>{}, std::vector<std::string>{"9:870/1"}}) {
    Nodes(lines);
    ASSERT_EQ(Distribute(), -1);
    EXPECT_TRUE(Names("OUT").empty());
    EXPECT_TRUE(Names("NET").empty());
  }
}

TEST_F(DistributeTest, APacketStillWaitingIsNeverOverwritten) {
  Nodes({"9:870/1", "9:870/12"});
  // The waiting packet has its extension in lower case. Where file names are case-sensitive,
  // creating 7X41VXZP.WLN would succeed beside it, so the search for a free name has to ignore
  // case.
  folder.Write("OUT/7X41VXZP.wln", "a post of another line, saved in the same second, not sent yet");
  ASSERT_EQ(Distribute(), -1);
  EXPECT_EQ(folder.Read("OUT/7X41VXZP.wln"), "a post of another line, saved in the same second, not sent yet");
  // the next second's name for the same pair: still no other system's name
  EXPECT_EQ(folder.Read("OUT/7X41VYZP.WLN"), packet_text);
  // The name moves on one second, from 7X41VX to 7X41VY, with the pair code ZP unchanged. The date
  // inside the message stays 14:07:09, and its subject follows the new name.
  EXPECT_EQ(folder.Read("NET/2.msg"), Message("9:870/12", "7X41VYZP.WLN"));
}

// Another copy of the door wrote a message with the number between the scan and the write.
TEST_F(DistributeTest, ANumberTakenMeanwhileGivesTheNextOne) {
  Nodes({"9:870/1", "9:870/12", "9:871/3"});
  // Folders of those names are not counted by the scan, but the names are taken.
  fs::create_directory(folder.path() / "NET" / "2.msg");
  // The scan finds no message, so writing starts at 2, fails on both folders and succeeds at 4.
  // The second destination goes on from there with 5.
  fs::create_directory(folder.path() / "NET" / "3.msg");
  ASSERT_EQ(Distribute(), -1);
  EXPECT_EQ(folder.Read("NET/4.msg"), Message("9:870/12", "7X41VXZP.WLN"));
  EXPECT_EQ(folder.Read("NET/5.msg"), Message("9:871/3", "7X41VXIZ.WLN"));
}

// With 32767 in use there is no higher number to take, so the search begins again at 2. That one
// is taken too, which leaves 3 and 4 for the two destinations.
TEST_F(DistributeTest, PastTheLastNumberTheFreeNumbersFromTwoAreTaken) {
  Nodes({"9:870/1", "9:870/12", "9:871/3"});
  folder.Write("NET/32767.msg", "m");
  folder.Write("NET/2.msg", "m");
  ASSERT_EQ(Distribute(), -1);
  EXPECT_EQ(folder.Read("NET/3.msg"), Message("9:870/12", "7X41VXZP.WLN"));
  EXPECT_EQ(folder.Read("NET/4.msg"), Message("9:871/3", "7X41VXIZ.WLN"));
}

// The packet is created before the message that attaches it. A failure here therefore leaves no
// message pointing at a packet that does not exist. Exit code 3 is DOS's "path not found", and the
// error line shows the DOS form of the path.
TEST_F(DistributeTest, AMissingOutboundDirectoryEndsWithPathNotFoundBeforeAnyMessage) {
  Nodes({"9:870/1", "9:870/12"});
  EXPECT_EQ(Distribute("GONE"), 3);
  EXPECT_TRUE(Names("NET").empty());
  EXPECT_NE(pc->runtime.ErrorLine().find("cannot create the outbound packet GONE\\7X41VXZP.WLN"), std::string::npos);
}

// A missing folder is scanned like an empty one, so the error names 2.msg, the first number that
// would have been used.
TEST_F(DistributeTest, AMissingNetmailDirectoryEndsWithPathNotFound) {
  Nodes({"9:870/1", "9:870/12"});
  EXPECT_EQ(Distribute("OUT", "GONE"), 3);
  EXPECT_NE(pc->runtime.ErrorLine().find("cannot create the netmail message GONE\\2.msg"), std::string::npos);
}

// Root may write to a folder whatever its permission bits say, so the denial shows only when the
// piece runs as another user, and switching to one needs root in the first place.
TEST_F(DistributeTest, AReadOnlyNetmailDirectoryEndsWithAccessDenied) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "needs root to run a piece as another user";
  Nodes({"9:870/1", "9:870/12"});
  testing_support::OpenToEveryone(folder.path());
  // The parent folder and OUT are opened so that NET is the one place where writing can be
  // refused; otherwise the code 5 could come from creating the packet.
  testing_support::OpenToEveryone(folder.path() / "OUT");
  ::chmod((folder.path() / "NET").c_str(), 0555);
  // A normal end, -1, is turned into 0 and any halt code is handed on as it is, so 5 can only mean
  // that the program ended with access denied.
  EXPECT_EQ(testing_support::RunAsOtherUser([&] { return Distribute() == -1 ? 0 : halt_code; }), 5);
  EXPECT_TRUE(Names("NET").empty());
}

TEST_F(DistributeTest, TheSubjectNamesThePacketWithTheSpellingOnDisk) {
  Nodes({"9:870/1", "9:870/12"});
  fs::create_directory(folder.path() / "Mail");
  fs::create_directory(folder.path() / "Mail" / "Out");
  ASSERT_EQ(Distribute("MAIL\\OUT"), -1);
  const std::string message = folder.Read("NET/2.msg");
  // The subject starts at byte 72 and is 72 bytes long, filled up with NULs. The DOS path MAIL\OUT
  // has to come out as Mail/Out, since the mailer that reads the subject may be case-sensitive.
  // The path of the temporary folder must be short enough to leave the whole name within 71
  // characters.
  EXPECT_EQ(message.substr(72, 72), (folder.path() / "Mail" / "Out" / "7X41VXZP.WLN").string() +
                                        std::string(72 - (folder.path() / "Mail/Out/7X41VXZP.WLN").string().size(), '\0'));
}

// Two lines saving at the same second: every message and every packet has a name of its own,
// and every message attaches a packet that is there, with the post in it.
TEST_F(DistributeTest, TwoCopiesDistributingAtOnceNeverShareAName) {
  std::vector<std::string> lines{"9:870/1"};
  // Nodes 2 to 50 are 49 destinations; two copies make the 98 messages and 98 packets counted
  // below.
  for (int node = 2; node <= 50; ++node) lines.push_back("9:870/" + std::to_string(node));
  Nodes(lines);
  int go[2] = {-1, -1};
  // The pipe is a starting gate: both children wait in read() until the parent writes, so they
  // distribute at nearly the same moment rather than one after the other.
  ASSERT_EQ(pipe(go), 0);
  // Output still in the buffers would be copied into each child by fork() and could then appear
  // more than once.
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (int copy = 0; copy < 2; ++copy) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // With its own copy of the write end closed, a child sees the end of the pipe if the parent
      // goes away, and leaves with 2 instead of waiting for good.
      close(go[1]);
      char byte = 0;
      if (read(go[0], &byte, 1) != 1) _exit(2);
      // _exit() leaves at once, without the destructors and without returning into the test
      // runner, which must go on in the parent alone. 0 is a normal end, 1 a halt.
      _exit(Distribute() == -1 ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(go[0]);
  // One byte for each child, as each reads exactly one.
  EXPECT_EQ(write(go[1], "\1\1", 2), 2);
  close(go[1]);
  for (const pid_t pid : children) {
    int status = 0;
    // Both children must have finished before the folders are looked at, or the counts would
    // depend on timing.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  const std::vector<std::string> messages = Names("NET");
  ASSERT_EQ(messages.size(), 98u);
  EXPECT_EQ(Names("OUT").size(), 98u);
  std::set<std::string> subjects;
  std::map<std::uint16_t, int> per_node;
  for (const std::string& message : messages) {
    const std::string bytes = folder.Read("NET/" + message);
    ASSERT_GT(bytes.size(), ibbs::kMessageHeaderBytes);
    // Reads the subject up to its first NUL. It is a host path, so it can be opened as it stands,
    // just as a mailer would do.
    const std::string subject = bytes.substr(72, bytes.find('\0', 72) - 72);
    subjects.insert(subject);
    std::ifstream packet(subject, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(packet)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, packet_text) << message << " attaches " << subject;
    // The destination node is a 16-bit number at byte 166, low byte first: node 50 is 50, 0.
    // Without the casts to an unsigned byte a value from 0x80 up could turn negative and set the
    // high bits as well.
    ++per_node[static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[166]) | static_cast<std::uint8_t>(bytes[167]) << 8)];
  }
  EXPECT_EQ(subjects.size(), 98u) << "no two messages attach the same packet";
  EXPECT_EQ(per_node.size(), 49u);
  // Two messages for each node, one from each copy: no copy lost a message to the other or wrote
  // one twice.
  for (const auto& [node, count] : per_node) EXPECT_EQ(count, 2) << "node " << node;
}

// ---------------------------------------------------------------- the start-up check

class CheckOutboundDirTest : public DistributeTest {
 protected:
  // Works like Distribute(): -1 when the check lets the program go on, else the exit code.
  int Check(const std::string& outbound) {
    halt_code = -1;
    Halts([&] { ibbs::CheckOutboundDir(*door, outbound, list); });
    return halt_code;
  }
};

TEST_F(CheckOutboundDirTest, ABlankIsToldToTheSysop) {
  Nodes({"9:870/1", "9:870/12"});
  EXPECT_EQ(Check("MY OUT"), 1);
  EXPECT_EQ(ScreenText(1, 2), "\nThe SysOp's outbound directory must not have a blank for Inter-BBS Support!");
  // The text stays up for at least three seconds of the host's clock before the program ends, so
  // that it can be read.
  EXPECT_GE(host.ElapsedUs(), 3'000'000);
}

TEST_F(CheckOutboundDirTest, APathTooLongForTheSubjectIsTold) {
  Nodes({"9:870/1", "9:870/12"});
  // The folder alone is 71 characters and would fit; with the separator and the 12 characters of a
  // packet name it comes to 84.
  EXPECT_EQ(Check("/" + std::string(70, 'o')), 1);
  EXPECT_EQ(pc->runtime.Notice(), "The SysOp's outbound directory is too long for Inter-BBS Support!");
}

TEST_F(CheckOutboundDirTest, WithoutOtherSystemsNothingIsChecked) {
  Nodes({"9:870/1"});
  // The same folder ends the program with 1 when another system is listed. Here nothing would be
  // sent, so the blank does no harm and the check is left out.
  EXPECT_EQ(Check("MY OUT"), -1);
  Nodes({"9:870/1", "9:870/2"});
  EXPECT_EQ(Check("OUT"), -1);
}

}  // namespace
