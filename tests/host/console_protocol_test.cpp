// The console protocol on its own: every frame read back as it was written, whole and a
// byte at a time; every kind of bad frame refused with its reason; the screen's changes
// encoded so that applying them gives the new screen, within the largest frame; bad
// screens and goodbye texts that could reach the sysop's terminal made harmless.
#include "host/console/console_protocol.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/pc_keys.h"

namespace {

using host::ConsoleEnd;
using host::ConsoleFrameReader;
using host::ConsoleFrameType;
using host::FrameFault;
using Bytes = std::vector<std::uint8_t>;

// The buffer starts at the largest frame size because the encoder writes through a bare pointer
// and learns no capacity; the byte count it returns then trims the buffer to the frame itself.
Bytes Frame(std::size_t (*encode)(std::uint8_t*)) {
  Bytes out(host::kMaxFrameBytes);
  out.resize(encode(out.data()));
  return out;
}

Bytes KeysFrame(const std::vector<host::KeyCode>& keys) {
  Bytes out(host::kMaxFrameBytes);
  out.resize(host::EncodeKeys(keys, out.data()));
  return out;
}

// The payload is one reason byte followed by the text, which the encoder cleans and shortens as
// needed, so the frame can hold other bytes than `text`.
Bytes GoodbyeFrame(host::ConsoleGoodbye why, const std::string& text) {
  Bytes out(host::kMaxFrameBytes);
  out.resize(host::EncodeGoodbye(why, text, out.data()));
  return out;
}

// `shown` is the screen the console already has, and only the differences from it are encoded.
// Null means nothing is known to be there, so every cell is sent.
Bytes ScreenFrame(const std::uint8_t* shown, const host::ScreenImage& screen) {
  Bytes out(host::kMaxFrameBytes);
  out.resize(host::EncodeScreen(shown, screen, out.data()));
  return out;
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The type is kept as the raw wire byte, so tests can compare it with literal numbers, and the
// defaulted equality lets whole frame lists be compared at once.
struct ReadFrame {
  std::uint8_t type;
  Bytes payload;
  bool operator==(const ReadFrame&) const = default;
};

// What a stream came to: the frames read before it ended or went bad, the fault that stopped it,
// and whether it ended inside a frame.
struct ReadResult {
  std::vector<ReadFrame> frames;
  FrameFault fault = FrameFault::kNone;
  bool mid_frame = false;
};

// The frames of a stream fed in pieces of `piece` bytes (0: all at once).
ReadResult ReadAll(ConsoleEnd end, const Bytes& stream, std::size_t piece) {
  ConsoleFrameReader reader(end);
  ReadResult result;
  std::size_t at = 0;
  while (at < stream.size() && reader.Fault() == FrameFault::kNone) {
    const std::size_t offered = piece == 0 ? stream.size() - at : std::min(piece, stream.size() - at);
    std::size_t used = 0;
    // One piece can hold several frames, and Take stops at the end of each, so the rest of the
    // piece is offered again until it is used up or a fault appears.
    while (used < offered && reader.Fault() == FrameFault::kNone) {
      used += reader.Take(stream.data() + at + used, offered - used);
      if (reader.HasFrame()) {
        const auto payload = reader.Payload();
        // The payload is copied out before Next, so the result depends neither on the reader's
        // later state nor on its lifetime, which ends with this function.
        result.frames.push_back({static_cast<std::uint8_t>(reader.Type()), Bytes(payload.begin(), payload.end())});
        // Without Next the reader would go on taking 0 bytes while a frame waits, and the inner
        // loop would never end.
        reader.Next();
      }
    }
    at += used;
  }
  result.fault = reader.Fault();
  result.mid_frame = reader.MidFrame();
  return result;
}

std::array<std::uint8_t, host::kScreenBytes> RandomCells(std::mt19937& random) {
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  for (auto& byte : cells) byte = static_cast<std::uint8_t>(random() & 0xFF);
  return cells;
}

TEST(ConsoleProtocol, EveryFrameReadsBackWholeAndByteByByte) {
  std::array<std::uint8_t, host::kScreenBytes> cells{};
  // The product wraps at 256, and as 7 is odd the pattern repeats only after 256 bytes, so shifted
  // or swapped cells show up in a comparison.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(i * 7);
  // Column 79 and row 24 are the last valid cursor position, counted from zero on an 80 by 25
  // screen.
  const host::ScreenImage screen{cells.data(), 79, 24, false};
  const std::vector<host::KeyCode> keys = {{'a', 0}, {0, host::scan::kF9}, {0, host::scan::kF10}, {13, 0}};
  const Bytes from_console = Concat({Frame(host::EncodeAttach), KeysFrame(keys), KeysFrame({{0, host::scan::kHome}})});
  const Bytes from_door = Concat({Frame(host::EncodeWelcome), ScreenFrame(nullptr, screen), Frame(host::EncodeBell),
                                  GoodbyeFrame(host::ConsoleGoodbye::kDoorEnded, "the door has ended")});

  // The end passed in is the one that reads: the door's reader takes what the console sends, and
  // the other way round below.
  const ReadResult console_whole = ReadAll(ConsoleEnd::kDoor, from_console, 0);
  ASSERT_EQ(console_whole.fault, FrameFault::kNone);
  ASSERT_EQ(console_whole.frames.size(), 3u);
  EXPECT_EQ(console_whole.frames[0], (ReadFrame{0x01, {}}));
  // Each key travels as two bytes, ASCII then scan code, so four keys make eight bytes; F9 is 0,
  // 0x43 and F10 is 0, 0x44.
  EXPECT_EQ(console_whole.frames[1], (ReadFrame{0x02, {'a', 0, 0, 0x43, 0, 0x44, 13, 0}}));
  EXPECT_EQ(console_whole.frames[2], (ReadFrame{0x02, {0, 0x47}}));

  const ReadResult door_whole = ReadAll(ConsoleEnd::kConsole, from_door, 0);
  ASSERT_EQ(door_whole.fault, FrameFault::kNone);
  ASSERT_EQ(door_whole.frames.size(), 4u);
  EXPECT_EQ(door_whole.frames[0], (ReadFrame{0x81, {80, 25}}));
  EXPECT_EQ(door_whole.frames[1].type, 0x82);
  // Three cursor bytes, a four-byte run header and 2000 cells of two bytes each give 4007 bytes.
  EXPECT_EQ(door_whole.frames[1].payload.size(), host::kMaxScreenPayloadBytes) << "a first screen is one run of all";
  EXPECT_EQ(door_whole.frames[2], (ReadFrame{0x83, {}}));
  EXPECT_EQ(door_whole.frames[3].payload[0], 1);
  EXPECT_EQ(std::string(door_whole.frames[3].payload.begin() + 1, door_whole.frames[3].payload.end()),
            "the door has ended");

  // Small pieces cut through headers and payloads alike. The door's stream opens with a 6-byte
  // welcome and a 4011-byte screen frame, so a piece of 4000 ends inside the screen.
  for (const std::size_t piece : {1u, 3u, 5u, 4000u}) {
    const ReadResult console = ReadAll(ConsoleEnd::kDoor, from_console, piece);
    EXPECT_EQ(console.frames, console_whole.frames) << "in pieces of " << piece;
    const ReadResult door = ReadAll(ConsoleEnd::kConsole, from_door, piece);
    EXPECT_EQ(door.frames, door_whole.frames) << "in pieces of " << piece;
  }
}

TEST(ConsoleProtocol, AFrameIsTakenOnlyUpToItsEnd) {
  const Bytes two = Concat({Frame(host::EncodeAttach), KeysFrame({{'x', 0}})});
  ConsoleFrameReader reader(ConsoleEnd::kDoor);
  // An attach has no payload, so its frame is the four header bytes alone, and Take leaves the
  // keys frame behind it untouched.
  EXPECT_EQ(reader.Take(two.data(), two.size()), host::kFrameHeaderBytes);
  ASSERT_TRUE(reader.HasFrame());
  EXPECT_EQ(reader.Take(two.data() + 4, two.size() - 4), 0u) << "nothing more until Next";
  reader.Next();
  EXPECT_EQ(reader.Take(two.data() + 4, two.size() - 4), two.size() - 4);
  EXPECT_TRUE(reader.HasFrame());
  EXPECT_EQ(reader.Type(), ConsoleFrameType::kKeys);
}

// `reader` names the end that receives the stream, since a type that is valid in one direction is
// a fault in the other.
struct BadStreamCase {
  std::string name;
  ConsoleEnd reader;
  Bytes stream;
  FrameFault fault;
  std::string text;  // in the fault's description
};

// GoogleTest finds this overload by argument lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const BadStreamCase& c, std::ostream* out) { *out << c.name; }

class BadStream : public ::testing::TestWithParam<BadStreamCase> {};

TEST_P(BadStream, IsRefusedWithItsReasonAndNothingAfterIt) {
  const BadStreamCase& c = GetParam();
  Bytes stream = c.stream;
  // A well-formed frame follows the bad one, to show that the reader does not pick up the stream
  // again after a fault.
  const Bytes more = KeysFrame({{'z', 0}});
  stream.insert(stream.end(), more.begin(), more.end());
  const ReadResult result = ReadAll(c.reader, stream, 0);
  EXPECT_EQ(result.fault, c.fault);
  EXPECT_TRUE(result.frames.empty()) << "a frame came through";
  // ReadAll hands back only the fault's code, so a second reader is run to get at its text.
  // Nothing calls Next here, so each case must fault before a whole frame is ready, or Take would
  // return 0 forever.
  ConsoleFrameReader reader(c.reader);
  std::size_t taken = 0;
  while (taken < stream.size() && reader.Fault() == FrameFault::kNone) {
    taken += reader.Take(stream.data() + taken, stream.size() - taken);
  }
  EXPECT_NE(reader.FaultText().find(c.text), std::string::npos) << reader.FaultText();
  EXPECT_EQ(reader.Take(stream.data(), stream.size()), 0u) << "a fault is final";
}

// Each stream starts with version, type and a two-byte length, high byte first. 'G' is 71, hence
// "version 71"; 66 bytes would be 33 keys, one too many; 0x0FA8 is 4008, one byte past the largest
// screen. Several cases give a length without its payload, so the fault has to come from the
// header, before any payload is awaited.
INSTANTIATE_TEST_SUITE_P(
    ConsoleProtocol, BadStream,
    ::testing::Values(
        BadStreamCase{"VersionZero", ConsoleEnd::kDoor, {0, 1, 0, 0}, FrameFault::kVersion, "version 0"},
        BadStreamCase{"VersionTwo", ConsoleEnd::kConsole, {2, 0x81, 0, 2, 80, 25}, FrameFault::kVersion, "version 2"},
        BadStreamCase{"TextForAFrame", ConsoleEnd::kDoor, {'G', 'E', 'T', ' '}, FrameFault::kVersion, "version 71"},
        BadStreamCase{"UnknownType", ConsoleEnd::kDoor, {1, 0x7F, 0, 0}, FrameFault::kType, "type 127"},
        BadStreamCase{"ScreenToTheDoor", ConsoleEnd::kDoor, {1, 0x82, 0, 3, 0, 0, 1}, FrameFault::kType, "type 130"},
        BadStreamCase{"KeysToTheConsole", ConsoleEnd::kConsole, {1, 0x02, 0, 2, 'a', 0}, FrameFault::kType, "type 2"},
        BadStreamCase{"AttachWithAPayload", ConsoleEnd::kDoor, {1, 0x01, 0, 1, 0}, FrameFault::kLength, "1 bytes"},
        BadStreamCase{"NoKeys", ConsoleEnd::kDoor, {1, 0x02, 0, 0}, FrameFault::kLength, "0 bytes"},
        BadStreamCase{"HalfAKey", ConsoleEnd::kDoor, {1, 0x02, 0, 3, 'a', 0, 'b'}, FrameFault::kLength, "3 bytes"},
        BadStreamCase{"ThirtyThreeKeys", ConsoleEnd::kDoor, {1, 0x02, 0, 66}, FrameFault::kLength, "66 bytes"},
        BadStreamCase{"ALongWelcome", ConsoleEnd::kConsole, {1, 0x81, 0, 3, 80, 25, 0}, FrameFault::kLength, "3 bytes"},
        BadStreamCase{"AShortScreen", ConsoleEnd::kConsole, {1, 0x82, 0, 2, 0, 0}, FrameFault::kLength, "2 bytes"},
        BadStreamCase{"AScreenPastTheLargest", ConsoleEnd::kConsole, {1, 0x82, 0x0F, 0xA8}, FrameFault::kLength,
                      "4008 bytes"},
        BadStreamCase{"AHugeLength", ConsoleEnd::kConsole, {1, 0x82, 0xFF, 0xFF}, FrameFault::kLength, "65535 bytes"},
        BadStreamCase{"AnEmptyGoodbye", ConsoleEnd::kConsole, {1, 0x84, 0, 0}, FrameFault::kLength, "0 bytes"}),
    [](const ::testing::TestParamInfo<BadStreamCase>& param) { return param.param.name; });

TEST(ConsoleProtocol, AStreamCutOffMidFrameIsSeenAsSuch) {
  const Bytes keys = KeysFrame({{'a', 0}, {'b', 0}});
  // The frame is 8 bytes, so cuts 1 to 3 fall in the header, 4 falls right after it and 5 to 7 in
  // the payload; all of them count as mid-frame.
  for (std::size_t cut = 1; cut < keys.size(); ++cut) {
    const ReadResult result = ReadAll(ConsoleEnd::kDoor, Bytes(keys.begin(), keys.begin() + static_cast<long>(cut)), 0);
    EXPECT_TRUE(result.frames.empty()) << "cut after " << cut;
    EXPECT_TRUE(result.mid_frame) << "cut after " << cut;
  }
  EXPECT_FALSE(ReadAll(ConsoleEnd::kDoor, keys, 0).mid_frame);
}

// Junk of every kind: whatever comes, whole or byte by byte, reads the same, and every frame
// let through decodes without reaching past its payload (the sanitizers watch).
TEST(ConsoleProtocol, RandomBytesReadTheSameInAnyPiecesAndDecodeSafely) {
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(20261223);
  for (int round = 0; round < 3000; ++round) {
    Bytes stream(random() % 96);
    for (auto& byte : stream) byte = static_cast<std::uint8_t>(random() & 0xFF);
    // Pure junk rarely gets past the version byte, so every second round gets a plausible header.
    // The size check keeps the writes up to index 3 inside the stream.
    if (round % 2 == 0 && stream.size() >= 4) {
      stream[0] = host::kConsoleVersion;  // give the header a chance
      stream[2] = 0;
      // A length of 0 to 15 often fits in a stream of at most 95 bytes, so some frames complete;
      // the type byte stays random.
      stream[3] = static_cast<std::uint8_t>(stream[3] % 16);
    }
    for (const ConsoleEnd end : {ConsoleEnd::kDoor, ConsoleEnd::kConsole}) {
      const ReadResult whole = ReadAll(end, stream, 0);
      const ReadResult bytewise = ReadAll(end, stream, 1);
      ASSERT_EQ(whole.frames, bytewise.frames) << "round " << round;
      ASSERT_EQ(whole.fault, bytewise.fault) << "round " << round;
      // Each decoder gets each payload, whatever the frame's type, so all of them also meet
      // payloads shaped for another. Their results are ignored, as only the memory accesses matter
      // here.
      for (const ReadFrame& frame : whole.frames) {
        host::ConsoleScreen screen;
        std::array<host::KeyCode, host::kMaxKeysPerFrame> keys{};
        std::size_t count = 0;
        int columns = 0;
        int rows = 0;
        std::uint8_t why = 0;
        std::string text;
        host::ApplyScreen(frame.payload, screen);
        host::DecodeKeys(frame.payload, keys, count);
        host::DecodeWelcome(frame.payload, columns, rows);
        host::DecodeGoodbye(frame.payload, why, text);
      }
    }
  }
}

TEST(ConsoleProtocol, ScreenChangesAppliedGiveTheNewScreen) {
  std::mt19937 random(7);
  host::ConsoleScreen console;
  auto shown = console.cells;
  // first every cell, then changes of every density: one cell, scattered cells, rows, all
  for (int step = 0; step < 200; ++step) {
    auto next = shown;
    const int kind = step % 5;
    if (step == 0 || kind == 4) {
      next = RandomCells(random);
    } else {
      // These count bytes written, not cells changed: two picks can hit the same byte, or write
      // the value it already had, so the real change may be smaller.
      const int changes = kind == 0 ? 1 : kind == 1 ? 40 : kind == 2 ? 400 : 1500;
      for (int i = 0; i < changes; ++i) next[random() % next.size()] = static_cast<std::uint8_t>(random() & 0xFF);
    }
    const host::ScreenImage image{next.data(), static_cast<int>(random() % 80), static_cast<int>(random() % 25),
                                  random() % 2 == 0};
    // The first step passes null, so the whole screen goes out; later steps send only the
    // difference from what the console holds.
    const Bytes frame = ScreenFrame(step == 0 ? nullptr : shown.data(), image);
    ASSERT_LE(frame.size(), host::kMaxFrameBytes);
    const ReadResult read = ReadAll(ConsoleEnd::kConsole, frame, 0);
    ASSERT_EQ(read.frames.size(), 1u) << "step " << step << ": " << static_cast<int>(read.fault);
    ASSERT_TRUE(host::ApplyScreen(read.frames[0].payload, console)) << "step " << step;
    ASSERT_EQ(console.cells, next) << "step " << step;
    EXPECT_EQ(console.cursor_column, image.cursor_column);
    EXPECT_EQ(console.cursor_row, image.cursor_row);
    EXPECT_EQ(console.cursor_visible, image.cursor_visible);
    // The next difference is only right if `shown` equals the console's cells, which the assertion
    // above has just established.
    shown = next;
  }
}

TEST(ConsoleProtocol, ScreenFramesStayWithinTheLargestAndSendOnlyWhatChanged) {
  host::ConsoleScreen before;
  // every pattern of changed cells with gaps of 0-5 unchanged ones between them
  for (std::size_t gap = 0; gap <= 5; ++gap) {
    auto after = before.cells;
    // A cell is a character byte and then an attribute byte, so `cell * 2` changes the character
    // only. With a gap of 1, 1000 separate runs of 6 bytes would take 6000 bytes, more than the
    // whole screen, so the encoder has to join runs across short gaps.
    for (std::size_t cell = 0; cell < host::kScreenCells; cell += gap + 1) after[cell * 2] = 'x';
    const Bytes frame = ScreenFrame(before.cells.data(), host::ScreenImage{after.data(), 0, 0, true});
    EXPECT_LE(frame.size(), host::kMaxFrameBytes) << "gap " << gap;
  }
  const Bytes nothing = ScreenFrame(before.cells.data(), before.Image());
  EXPECT_EQ(nothing.size(), host::kFrameHeaderBytes + host::kScreenCursorBytes) << "the cursor alone";
  auto one = before.cells;
  // Row 10, column 5 is cell 805, and the added 1 picks its attribute, byte 1611. One changed byte
  // still sends the whole two-byte cell, so the frame is 4 + 3 + 4 + 2 = 13 bytes.
  one[(10 * 80 + 5) * 2 + 1] = 0x1E;
  const Bytes single = ScreenFrame(before.cells.data(), host::ScreenImage{one.data(), 0, 0, true});
  EXPECT_EQ(single.size(), host::kFrameHeaderBytes + host::kScreenCursorBytes + host::kRunHeaderBytes + 2);
}

struct BadScreenCase {
  std::string name;
  Bytes payload;
};

void PrintTo(const BadScreenCase& c, std::ostream* out) { *out << c.name; }

class BadScreen : public ::testing::TestWithParam<BadScreenCase> {};

TEST_P(BadScreen, IsRefusedAndChangesNothing) {
  host::ConsoleScreen screen;
  // These marks differ from what the payloads carry: the good first run would turn cell 0 into 'A'
  // and its cursor bytes would set column 0, so a screen applied halfway would be noticed.
  screen.cells[0] = 'k';
  screen.cursor_column = 3;
  const host::ConsoleScreen before = screen;
  EXPECT_FALSE(host::ApplyScreen(GetParam().payload, screen));
  EXPECT_EQ(screen.cells, before.cells);
  EXPECT_EQ(screen.cursor_column, before.cursor_column);
  EXPECT_EQ(screen.cursor_row, before.cursor_row);
  EXPECT_EQ(screen.cursor_visible, before.cursor_visible);
}

// A first run that is good (cell 0 becomes 'A'), then the bad part.
Bytes GoodRunThen(const Bytes& rest) {
  // Cursor column 0, row 0 and the visible flag, then a run that starts at cell 0, is one cell
  // long and holds 'A' with attribute 7.
  Bytes payload = {0, 0, 1, 0, 0, 0, 1, 'A', 0x07};
  payload.insert(payload.end(), rest.begin(), rest.end());
  return payload;
}

// Cells run from 0 to 1999. 0x07D0 is 2000, just past the end, and 0x07CF is 1999, where a run of
// two spills over by one. The overlapping run starts at cell 0 again, though the good run already
// covered it. The last case promises two cells, or four bytes, and brings three.
INSTANTIATE_TEST_SUITE_P(
    ConsoleProtocol, BadScreen,
    ::testing::Values(BadScreenCase{"CursorColumn80", {80, 0, 1}}, BadScreenCase{"CursorRow25", {0, 25, 1}},
                      BadScreenCase{"UnknownFlag", {0, 0, 3}},
                      BadScreenCase{"RunOfNoCells", GoodRunThen({0, 5, 0, 0})},
                      BadScreenCase{"RunStartingPastTheScreen", GoodRunThen({0x07, 0xD0, 0, 1, 'x', 7})},
                      BadScreenCase{"RunRunningPastTheScreen", GoodRunThen({0x07, 0xCF, 0, 2, 'x', 7, 'y', 7})},
                      BadScreenCase{"RunsOverlapping", GoodRunThen({0, 0, 0, 1, 'x', 7})},
                      BadScreenCase{"RunHeaderCutShort", GoodRunThen({0, 5, 0})},
                      BadScreenCase{"RunCellsCutShort", GoodRunThen({0, 5, 0, 2, 'x', 7, 'y'})}),
    [](const ::testing::TestParamInfo<BadScreenCase>& param) { return param.param.name; });

TEST(ConsoleProtocol, GoodbyeTextReachesTheTerminalAsPrintableAsciiOnly) {
  // The text holds a terminal sequence that sets the window title, a newline and a byte above
  // ASCII. Each unprintable byte becomes one '?', while spaces and the sequence's printable part
  // stay.
  const Bytes frame = GoodbyeFrame(host::ConsoleGoodbye::kRefused, "\x1b]0;owned\x07 line\nend\xff");
  const ReadResult read = ReadAll(ConsoleEnd::kConsole, frame, 0);
  ASSERT_EQ(read.frames.size(), 1u);
  std::uint8_t why = 0;
  std::string text;
  ASSERT_TRUE(host::DecodeGoodbye(read.frames[0].payload, why, text));
  EXPECT_EQ(why, 3);
  EXPECT_EQ(text, "?]0;owned? line?end?");

  // This payload is built by hand, past the encoder, to show that the decoder cleans the text
  // itself. 0x1b with "[2J" would clear a terminal's screen, and 0x9b is the one-byte form of that
  // opening.
  const Bytes raw = {9, 'o', 'k', 0x1b, '[', '2', 'J', 0x9b};
  ASSERT_TRUE(host::DecodeGoodbye(raw, why, text));
  EXPECT_EQ(why, 9) << "a code this end does not know still comes through";
  EXPECT_EQ(text, "ok?[2J?");

  // Text over the limit is cut, not refused; the extra 1 in the expected size is the reason byte.
  const Bytes longest = GoodbyeFrame(host::ConsoleGoodbye::kDoorEnded, std::string(500, 'w'));
  EXPECT_EQ(longest.size(), host::kFrameHeaderBytes + 1 + host::kMaxGoodbyeTextBytes);
}

}  // namespace
