// The telnet codec: bytes from the caller in, the caller's data and the answers for the
// caller out; the door's output escaped. Every case is fed whole and byte by byte.
#include "host/line/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::ByteQueue;
using host::TelnetCodec;

// Plain char lets these values stand in the braced lists that Bytes takes. Where char is signed,
// kIac is negative, which is why Shown casts to unsigned char before it prints.
constexpr char kIac = '\xff';
constexpr char kSb = '\xfa';
constexpr char kSe = '\xf0';
constexpr char kWill = '\xfb';
constexpr char kWont = '\xfc';
constexpr char kDo = '\xfd';
constexpr char kDont = '\xfe';
constexpr char kNop = '\xf1';
constexpr char kAyt = '\xf6';
constexpr char kGa = '\xf9';
constexpr char kBinary = 0;
constexpr char kEcho = 1;
constexpr char kSga = 3;
constexpr char kStatus = 5;
constexpr char kTerminalType = 24;
constexpr char kNaws = 31;
constexpr char kCompress2 = 86;
constexpr char kZmp = 93;

// Built from a list, the string keeps its zero bytes: Bytes({kIac, kWill, kBinary}) is three bytes
// long although kBinary is 0, where a string literal turned into a std::string would stop at the
// zero.
std::string Bytes(std::initializer_list<char> bytes) { return std::string(bytes); }

// The bytes are copied out by pointer and size before Clear, so zeros survive and the same queue
// can serve the next piece.
std::string Drain(ByteQueue& queue) {
  std::string bytes(reinterpret_cast<const char*>(queue.Front()), queue.Size());
  queue.Clear();
  return bytes;
}

struct Decoded {
  std::string data;
  std::string answers;
};

// Feeds `input` to the codec in pieces of `piece` bytes (0: whole), checking after each
// piece that data and answers stayed within what the codec promises.
Decoded Decode(TelnetCodec& codec, const std::string& input, std::size_t piece = 0) {
  // The step stays above 0 even for an empty input, for which the loop below does not run at all.
  if (piece == 0) piece = input.size() == 0 ? 1 : input.size();
  Decoded decoded;
  ByteQueue data(piece + 16);
  ByteQueue answers(piece + 16);
  for (std::size_t at = 0; at < input.size(); at += piece) {
    // The last piece may be shorter than the others: ten bytes in pieces of four go in as 4, 4 and
    // 2.
    const std::size_t size = std::min(piece, input.size() - at);
    codec.Decode(reinterpret_cast<const std::uint8_t*>(input.data() + at), size, data, answers);
    // Both queues are drained at the end of each round, so their sizes here are what this piece
    // alone produced. The bounds depend on the size of the piece, not on what came before it.
    EXPECT_LE(data.Size(), TelnetCodec::DataAtMost(size));
    EXPECT_LE(answers.Size(), TelnetCodec::AnswersAtMost(size));
    decoded.data += Drain(data);
    decoded.answers += Drain(answers);
  }
  return decoded;
}

// Hex text makes control bytes readable in a failure message: 'a' and 0xFF become " 61 FF".
// Without the cast a negative char would widen to int and print as FFFFFFFF. An empty string gets
// a text of its own, so that a missing answer is visible.
std::string Shown(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    char item[8];
    std::snprintf(item, sizeof item, " %02X", static_cast<unsigned char>(c));
    text += item;
  }
  return text.empty() ? " (none)" : text;
}

// One expectation serves both ways of feeding, since the result must not depend on where the reads
// are cut. Inputs with a zero byte are built with Bytes or an explicit length.
struct DecodeCase {
  std::string name;
  std::string input;
  std::string data;
  std::string answers;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case in
// place of a dump of its bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class TelnetDecode : public ::testing::TestWithParam<DecodeCase> {};

// The codec carries its state from one Decode to the next, so each run gets a fresh one. The
// second run cuts every sequence at every possible place, which a codec that looked only at whole
// sequences would not survive.
TEST_P(TelnetDecode, GivesTheCallersDataAndTheAnswers) {
  const DecodeCase& c = GetParam();
  TelnetCodec whole_codec;
  const Decoded whole = Decode(whole_codec, c.input);
  EXPECT_EQ(Shown(whole.data), Shown(c.data)) << "data, fed whole";
  EXPECT_EQ(Shown(whole.answers), Shown(c.answers)) << "answers, fed whole";
  TelnetCodec bytewise_codec;
  const Decoded bytewise = Decode(bytewise_codec, c.input, 1);
  EXPECT_EQ(Shown(bytewise.data), Shown(c.data)) << "data, fed byte by byte";
  EXPECT_EQ(Shown(bytewise.answers), Shown(c.answers)) << "answers, fed byte by byte";
}

// A CR swallows one LF or NUL right after it and no more: "\r\r\n" gives two CRs, and of "\r\0\0"
// the second NUL is kept. An offer (WILL) is taken with DO and refused with DONT; a request (DO)
// is taken with WILL and refused with WONT. The direction matters: NAWS is welcome from the caller
// but refused when the caller asks for it. Inside a subnegotiation a doubled IAC is content, while
// IAC with another command ends it, and that command still counts.
INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetDecode,
    ::testing::Values(
        DecodeCase{"PlainText", "hello", "hello", ""},
        DecodeCase{"DoubledIacIsOneByte", Bytes({'a', kIac, kIac, 'b'}), Bytes({'a', kIac, 'b'}), ""},
        DecodeCase{"CrNulIsCr", std::string("a\r\0b", 4), "a\rb", ""},
        DecodeCase{"CrLfIsCr", "a\r\nb", "a\rb", ""},
        DecodeCase{"CrCrLfIsTwoCrs", "\r\r\n", "\r\r", ""},
        DecodeCase{"LoneCrStays", "a\rb", "a\rb", ""},
        DecodeCase{"LfAloneStays", "a\nb", "a\nb", ""},
        DecodeCase{"NulAloneStays", std::string("a\0b", 3), std::string("a\0b", 3), ""},
        DecodeCase{"CrThenTwoNulsKeepsTheSecond", std::string("\r\0\0", 3), std::string("\r\0", 2), ""},
        DecodeCase{"CommandsGoNowhere", Bytes({'a', kIac, kNop, 'b', kIac, kAyt, 'c', kIac, kGa}), "abc", ""},
        DecodeCase{"DoTerminalTypeIsRefused", Bytes({kIac, kDo, kTerminalType}), "",
                   Bytes({kIac, kWont, kTerminalType})},
        DecodeCase{"WillNawsIsTaken", Bytes({kIac, kWill, kNaws}), "", Bytes({kIac, kDo, kNaws})},
        DecodeCase{"AWindowSizeIsNoData", Bytes({'a', kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe, 'b'}), "ab", ""},
        DecodeCase{"WillEchoIsRefused", Bytes({kIac, kWill, kEcho}), "", Bytes({kIac, kDont, kEcho})},
        DecodeCase{"DoEchoIsTaken", Bytes({kIac, kDo, kEcho}), "", Bytes({kIac, kWill, kEcho})},
        DecodeCase{"WillBinaryIsTaken", Bytes({kIac, kWill, kBinary}), "", Bytes({kIac, kDo, kBinary})},
        DecodeCase{"DontOfAnOptionThatIsOffNeedsNoAnswer", Bytes({kIac, kDont, kStatus}), "", ""},
        DecodeCase{"NegotiationAmidData", Bytes({'a', kIac, kDo, kNaws, 'b'}), "ab", Bytes({kIac, kWont, kNaws})},
        DecodeCase{"SubnegotiationIsDropped",
                   Bytes({'a', kIac, kSb, kTerminalType, 0, 'x', 't', 'e', 'r', 'm', kIac, kSe, 'b'}), "ab", ""},
        DecodeCase{"EscapedIacInsideASubnegotiation", Bytes({kIac, kSb, kNaws, kIac, kIac, 0, kIac, kSe, 'b'}), "b",
                   ""},
        DecodeCase{"SubnegotiationOfOptionIac", Bytes({kIac, kSb, kIac, 'a', kIac, kSe, 'b'}), "b", ""},
        DecodeCase{"CommandEndsASubnegotiation", Bytes({kIac, kSb, kNaws, 'x', kIac, kNop, 'y'}), "y", ""},
        DecodeCase{"NegotiationEndsASubnegotiationAndIsAnswered",
                   Bytes({kIac, kSb, kNaws, 'x', kIac, kDo, kTerminalType, 'y'}), "y",
                   Bytes({kIac, kWont, kTerminalType})},
        DecodeCase{"Compress2NeverSwitchesOnDecompression", Bytes({kIac, kSb, kCompress2, kIac, kSe, 'o', 'k'}), "ok",
                   ""},
        DecodeCase{"ZmpIsDropped", Bytes({kIac, kSb, kZmp, 'z', 'm', 'p', '.', 'p', 'i', 'n', 'g', 0, kIac, kSe, 'z'}),
                   "z", ""},
        DecodeCase{"SeOutsideASubnegotiationIsACommand", Bytes({'a', kIac, kSe, 'b'}), "ab", ""},
        DecodeCase{"IacAtTheVeryEndIsHeld", Bytes({'a', kIac}), "a", ""}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return param.param.name; });

// Five requests of three bytes each, compared in their exact order. Suppress-go-ahead and binary
// are asked for in both directions, echo only as something this side does.
TEST(TelnetCodec, OpensByAskingForBinaryEchoAndSuppressGoAhead) {
  TelnetCodec codec;
  ByteQueue to_peer(64);
  codec.Start(to_peer);
  EXPECT_EQ(Shown(Drain(to_peer)), Shown(Bytes({kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kDo, kSga, kIac, kWill,
                                                kBinary, kIac, kDo, kBinary})));
}

TEST(TelnetCodec, AgreementToTheOpeningNeedsNoAnswerAndRefusalsStayRefused) {
  TelnetCodec codec;
  ByteQueue to_peer(64);
  codec.Start(to_peer);
  to_peer.Clear();
  // These replies mirror the opening, a DO for each WILL and a WILL for each DO. Without Start a
  // DO ECHO draws a WILL ECHO, as the case DoEchoIsTaken shows; here it must draw nothing, because
  // the codec has already asked. Answering an agreement could set two peers answering each other
  // without end.
  const Decoded agreed = Decode(codec, Bytes({kIac, kDo, kEcho, kIac, kDo, kSga, kIac, kWill, kSga, kIac, kDo, kBinary,
                                             kIac, kWill, kBinary}));
  EXPECT_EQ(Shown(agreed.answers), Shown(""));
  // a client that changes its mind about binary is let go, and asks again in vain for TTYPE
  const Decoded later = Decode(codec, Bytes({kIac, kWont, kBinary, kIac, kWill, kTerminalType}));
  // Binary was on after the agreement, so the WONT changes something and is acknowledged with
  // DONT. A refusal of an option that is already off gets no answer.
  EXPECT_EQ(Shown(later.answers), Shown(Bytes({kIac, kDont, kBinary, kIac, kDont, kTerminalType})));
}

TEST(TelnetCodec, EscapesEveryFfOfTheDoorsOutput) {
  TelnetCodec codec;
  ByteQueue to_peer(64);
  const std::string output = Bytes({'a', kIac, 'b', kIac, kIac});
  // The return value counts the bytes taken from the input, not those written: five go in, and
  // eight come out because three of them are doubled.
  EXPECT_EQ(codec.Encode(reinterpret_cast<const std::uint8_t*>(output.data()), output.size(), to_peer, 64), 5u);
  EXPECT_EQ(Shown(Drain(to_peer)), Shown(Bytes({'a', kIac, kIac, 'b', kIac, kIac, kIac, kIac})));
}

TEST(TelnetCodec, EncodeTakesOnlyWhatFitsEscaped) {
  const std::string output = Bytes({'a', kIac, 'b'});
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(output.data());
  struct Room {
    std::size_t room;
    std::size_t taken;
    std::string sent;
  };
  // The room limits the escaped output, and an escaped 0xFF is not split. With room 2 only 'a' is
  // taken and one place stays empty; room 3 holds 'a' and the pair. From room 4 on the whole input
  // fits, so more room changes nothing. The count returned tells the caller where to go on.
  for (const Room& c : {Room{0, 0, ""}, Room{1, 1, "a"}, Room{2, 1, "a"}, Room{3, 2, Bytes({'a', kIac, kIac})},
                        Room{4, 3, Bytes({'a', kIac, kIac, 'b'})}, Room{5, 3, Bytes({'a', kIac, kIac, 'b'})},
                        Room{6, 3, Bytes({'a', kIac, kIac, 'b'})}}) {
    TelnetCodec codec;
    ByteQueue to_peer(64);
    EXPECT_EQ(codec.Encode(bytes, output.size(), to_peer, c.room), c.taken) << "room " << c.room;
    EXPECT_EQ(Shown(Drain(to_peer)), Shown(c.sent)) << "room " << c.room;
  }
}

TEST(TelnetCodec, ASubnegotiationThatNeverEndsSwallowsAMegabyteAndHoldsNothing) {
  TelnetCodec codec;
  // The subnegotiation is left open here, and the same codec carries it into the later calls.
  EXPECT_EQ(Decode(codec, Bytes({'a', kIac, kSb, kTerminalType})).data, "a");
  const std::string chunk(4096, 'x');
  // 256 chunks of 4096 bytes make the megabyte. ASSERT stops at the first chunk that leaks,
  // instead of reporting the same failure for those after it.
  for (int i = 0; i < 256; ++i) {
    const Decoded decoded = Decode(codec, chunk);
    ASSERT_EQ(decoded.data, "") << "chunk " << i;
    ASSERT_EQ(decoded.answers, "") << "chunk " << i;
  }
  // The end marker must still be recognised after all that, and ordinary data must flow again
  // right behind it.
  const Decoded after = Decode(codec, Bytes({kIac, kSe, 'o', 'k'}));
  EXPECT_EQ(after.data, "ok");
}

TEST(TelnetCodec, AMegabyteSubnegotiationFullOfEscapesLeaksNoByte) {
  std::string stream = Bytes({kIac, kSb, kNaws});
  // 1 << 19 pairs of two bytes are one megabyte, and each pair is an escaped content byte that
  // must not be taken for the start of IAC SE.
  for (int i = 0; i < (1 << 19); ++i) stream += Bytes({kIac, kIac});
  stream += Bytes({kIac, kSe, 'z', kIac, kDo, kNaws});
  // The pairs begin at odd offsets, after the three bytes of the header, so an odd piece size
  // makes some cuts fall inside a pair: pieces of 3 cut at offset 6, between the bytes at 5 and 6.
  // A codec that forgot the first half there would lose step.
  for (const std::size_t piece : {std::size_t{0}, std::size_t{4095}, std::size_t{3}}) {
    TelnetCodec codec;
    const Decoded decoded = Decode(codec, stream, piece);
    EXPECT_EQ(decoded.data, "z") << "pieces of " << piece;
    EXPECT_EQ(Shown(decoded.answers), Shown(Bytes({kIac, kWont, kNaws}))) << "pieces of " << piece;
  }
}

TEST(TelnetCodec, EveryIacAtTheEndOfARead) {
  // a stream with every kind of IAC sequence, split after each of its bytes in turn
  const std::string stream = Bytes({'a', kIac, kIac, 'b', kIac, kNop, kIac, kDo, kNaws, kIac, kSb, kNaws, 1, kIac,
                                    kIac, kIac, kSe, '\r', 0, 'c', '\r', '\n', kIac, kWill, kTerminalType, 'd'});
  TelnetCodec whole_codec;
  const Decoded whole = Decode(whole_codec, stream);
  // Only the data is checked against a written-out value; the answers of the whole run serve as
  // the reference for the splits below.
  EXPECT_EQ(Shown(whole.data), Shown(Bytes({'a', kIac, 'b', '\r', 'c', '\r', 'd'})));
  // Starting at 1 and stopping before the size leaves no half empty: the 26 bytes are split in 25
  // ways.
  for (std::size_t split = 1; split < stream.size(); ++split) {
    TelnetCodec codec;
    // Both halves go through one codec, which has to remember a half-read IAC sequence or a CR
    // whose LF or NUL is still to come.
    Decoded decoded = Decode(codec, stream.substr(0, split));
    const Decoded rest = Decode(codec, stream.substr(split));
    decoded.data += rest.data;
    decoded.answers += rest.answers;
    EXPECT_EQ(Shown(decoded.data), Shown(whole.data)) << "split after byte " << split;
    EXPECT_EQ(Shown(decoded.answers), Shown(whole.answers)) << "split after byte " << split;
  }
}

TEST(TelnetCodec, AnswersNeverOutgrowWhatCameIn) {
  // every option asked for both ways: the most answers a stream can draw
  std::string stream;
  for (int option = 0; option < 256; ++option) {
    // Option 255 is the same byte as IAC. Right after DO or WILL it is the option's number and
    // must not start a new sequence.
    stream += Bytes({kIac, kDo, static_cast<char>(option), kIac, kWill, static_cast<char>(option)});
  }
  // Sizes 1, 2, 4 and 5 do not divide by three, so they cut requests apart. A piece of one byte
  // can then complete a request and draw a three-byte answer: AnswersAtMost must allow for that,
  // even though the totals are equal.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{5}, std::size_t{0}}) {
    TelnetCodec codec;
    const Decoded decoded = Decode(codec, stream, piece);  // checks each piece against the bounds
    EXPECT_EQ(decoded.data, "");
    EXPECT_EQ(decoded.answers.size(), stream.size()) << "one answer of three bytes for each request";
  }
}

}  // namespace

namespace {

// NAWS (RFC 1073): IAC SB NAWS, width and height as two bytes each, high first (0xFF doubled).
std::string WindowSize(int columns, int rows) {
  std::string bytes = Bytes({kIac, kSb, kNaws});
  // 80 by 24 gives the content 0, 80, 0, 24. 65535 by 65535 gives four 0xFF bytes, sent as eight;
  // undoubled, they would be read as IAC commands.
  for (const int value : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
    bytes.push_back(static_cast<char>(value));
    if (value == 0xFF) bytes.push_back(kIac);
  }
  return bytes + Bytes({kIac, kSe});
}

// Without a size, columns and rows are expected to be 0, the same as for a caller who reports zero
// by zero. Only `known` tells the two apart.
struct WindowCase {
  const char* name;
  std::string input;
  bool known;
  int columns;
  int rows;
  bool changed;
};

TEST(TelnetWindowSize, IsTakenFromTheCallersSubnegotiation) {
  const WindowCase cases[] = {
      {"the first size is no change", WindowSize(80, 24), true, 80, 24, false},
      {"a new size is a change", WindowSize(80, 24) + WindowSize(132, 43), true, 132, 43, true},
      {"the same size again is none", WindowSize(80, 24) + WindowSize(80, 24), true, 80, 24, false},
      {"back and forth is a change told once", WindowSize(80, 24) + WindowSize(81, 24) + WindowSize(80, 24), true,
       80, 24, true},
      {"zero by zero", WindowSize(80, 24) + WindowSize(0, 0), true, 0, 0, true},
      {"the largest, escaped", WindowSize(80, 24) + WindowSize(65535, 65535), true, 65535, 65535, true},
      {"three bytes are no size", Bytes({kIac, kSb, kNaws, 0, 80, 0, kIac, kSe}), false, 0, 0, false},
      {"five bytes are no size", Bytes({kIac, kSb, kNaws, 0, 80, 0, 24, 1, kIac, kSe}), false, 0, 0, false},
      {"another option's subnegotiation is none", Bytes({kIac, kSb, kTerminalType, 0, 80, 0, 24, kIac, kSe}), false,
       0, 0, false},
  };
  for (const WindowCase& c : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      TelnetCodec codec;
      const Decoded decoded = Decode(codec, c.input, piece);
      EXPECT_EQ(decoded.data, "") << c.name;
      EXPECT_EQ(codec.HasWindowSize(), c.known) << c.name;
      EXPECT_EQ(codec.LastWindowSize().columns, c.columns) << c.name;
      EXPECT_EQ(codec.LastWindowSize().rows, c.rows) << c.name;
      // Taking the change also clears it, so the order of these two calls matters. The flag
      // records that a size differed from the one before it, not that the final size differs from
      // the first: 80, 81, 80 columns still counts as a change.
      EXPECT_EQ(codec.TakeWindowChange(), c.changed) << c.name;
      EXPECT_FALSE(codec.TakeWindowChange()) << c.name << ": told once";
    }
  }
}

// A thousand sizes in one read are one change.
TEST(TelnetWindowSize, AFloodOfSizesIsOneChange) {
  std::string input = WindowSize(80, 24);
  // The first size repeats 80 columns, then 81 and 80 alternate, so the size differs from its
  // predecessor 999 times before the flag is taken once.
  for (int n = 0; n < 1000; ++n) input += WindowSize(80 + n % 2, 24);
  TelnetCodec codec;
  EXPECT_EQ(Decode(codec, input).data, "");
  EXPECT_TRUE(codec.TakeWindowChange());
  EXPECT_FALSE(codec.TakeWindowChange());
}

}  // namespace
