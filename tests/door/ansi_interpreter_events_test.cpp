// What the interpreter tells a listener: bytes in, the log of events out. A listener sees
// only what the screen did, and the same events whether the stream comes whole, a byte at a
// time or in random pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/ansi_interpreter.h"
#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

constexpr int kColumns = 80;
constexpr int kWindowRows = 23;

// Writes each event as one short entry: "G5:ab" glyphs from column 5, "L0d" a line control,
// "E" an erase, "FF" / "2J" clears, "K", "M3,5" moved to column 3 of row 5, "S3,5" saved,
// "A0e" an attribute, "Q6" a query with its parameters, "X3,1" an escape shown.
class EventLog final : public door::AnsiListener {
 public:
  std::vector<std::string> entries;

  void Glyphs(std::string_view glyphs, int column) override {
    std::string text;
    for (const char glyph : glyphs) text += Printable(static_cast<std::uint8_t>(glyph));
    // A run that goes on where the last one ended is one run, however it was fed.
    if (!entries.empty() && entries.back()[0] == 'G' && next_column_ == column) {
      entries.back() += text;
    } else {
      entries.push_back("G" + std::to_string(column) + ":" + text);
    }
    next_column_ = column + static_cast<int>(glyphs.size());
  }
  void LineControl(std::uint8_t c) override { Add("L" + Hex(c)); }
  void EraseLeft() override { Add("E"); }
  void ClearScreen(door::AnsiClear by) override { Add(by == door::AnsiClear::kFormFeed ? "FF" : "2J"); }
  void ClearToEndOfRow() override { Add("K"); }
  void CursorMoved(int column, int row) override { Add("M" + Place(column, row)); }
  void PositionSaved(int column, int row) override { Add("S" + Place(column, row)); }
  void AttributeSet(std::uint8_t attribute) override { Add("A" + Hex(attribute)); }
  void StatusQuery(std::string_view parameters) override { Add("Q" + std::string(parameters)); }
  void EscapeShown(int column, int row) override { Add("X" + Place(column, row)); }

  std::string Joined() const {
    std::string all;
    for (const std::string& entry : entries) all += (all.empty() ? "" : " ") + entry;
    return all;
  }

 private:
  void Add(std::string entry) {
    entries.push_back(std::move(entry));
    next_column_ = 0;
  }
  static std::string Hex(std::uint8_t c) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", c);
    return text;
  }
  static std::string Printable(std::uint8_t c) {
    return c >= ' ' && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : "\\" + Hex(c);
  }
  static std::string Place(int column, int row) { return std::to_string(column) + "," + std::to_string(row); }

  int next_column_ = 0;
};

// A PC on the fake host with the door's window of rows 1-23 and one interpreter state.
struct Rig {
  host::FakeHost fake;
  pc::Pc machine{fake, pc::PcSettings{}};
  door::AnsiState ansi;

  Rig() { machine.console.Window(1, 1, kColumns, kWindowRows); }

  void Feed(std::string_view bytes, door::AnsiListener* listener) {
    for (char c : bytes) door::AnsiPutChar(ansi, machine.console, static_cast<std::uint8_t>(c), listener);
  }
};

struct EventCase {
  const char* name;
  std::string input;
  std::string events;
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class AnsiInterpreterEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(AnsiInterpreterEvents, TellsWhatTheScreenDid) {
  for (const bool whole : {false, true}) {
    Rig rig;
    EventLog log;
    if (whole) {
      door::AnsiWrite(rig.ansi, rig.machine.console, GetParam().input, &log);
    } else {
      rig.Feed(GetParam().input, &log);
    }
    EXPECT_EQ(log.Joined(), GetParam().events) << (whole ? "fed whole" : "fed byte by byte");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, AnsiInterpreterEvents,
    ::testing::Values(
        EventCase{"Text", "ab\xdb", "G1:ab\\db"},
        EventCase{"ARowsStretchAtATime", std::string(82, 'x'), "G1:" + std::string(80, 'x') + " G1:xx"},
        EventCase{"ControlGlyphs", "a\x01\x1c", "G1:a\\01\\1c"},
        EventCase{"LineControls", "a\a\r\n", "G1:a L07 L0d L0a"},
        EventCase{"NulIsNothing", "a\0b"s, "G1:ab"},
        EventCase{"TabIsItsBlanks", "ab\tc", "G1:ab      c"},
        EventCase{"EraseButNotAtColumn1", "ab\b\x7f\b", "G1:ab E E"},
        EventCase{"Clears", "\f\x1b[2J\x1b[J\x1b[1J", "FF 2J"},
        EventCase{"ClearToEndOfRow", "\x1b[K\x1b[1K", "K"},
        EventCase{"MovesEvenWhenIgnored", "\x1b[3;5H\x1b[A\x1b[9A\x1b[2C\x1b[f\x1b[7;H",
                  "M5,3 M5,2 M5,2 M7,2 M1,1 M1,1"},
        EventCase{"SaveAndRestore", "\x1b[2;4H\x1b[s\x1b[H\x1b[u\x1b[1s\x1b[1u", "M4,2 S4,2 M1,1 M4,2"},
        EventCase{"Attributes", "\x1b[1;31m\x1b[m\x1b[4m", "A0c A0c"},
        EventCase{"StatusQueries", "\x1b[6n\x1b[n\x1b[5;1n", "Q6 Q5;1"},
        EventCase{"EscapeShown", "a\x1bxb\x1b\r", "G1:a X4,1 G4:b X1,1"},
        EventCase{"EscapeBeforeEscape", "\x1b\x1b[C", "G1:\\1b M3,1"},
        EventCase{"UnknownSequencesAreNothing", "\x1b[?5h\x1b[12z", "G1:5h"}),
    [](const ::testing::TestParamInfo<EventCase>& param) { return std::string(param.param.name); });

// Runs end at the window's edge, not the screen's.
TEST(AnsiInterpreterEventsWindow, ARunIsToldARowOfTheWindowAtATime) {
  Rig rig;
  rig.machine.console.Window(11, 3, 20, 12);
  EventLog log;
  door::AnsiWrite(rig.ansi, rig.machine.console, "\x1b[1;8H" + std::string(15, 'y'), &log);
  EXPECT_EQ(log.Joined(), "M8,1 G8:yyy G1:yyyyyyyyyy G1:yy");
}

// Random streams of text, controls and sequences: a listener changes nothing on the screen,
// and whole strings, single bytes and random pieces give the same events.
TEST(AnsiInterpreterEventsWindow, HowTheStreamIsFedChangesNothing) {
  const std::string_view alphabet = "\x1b\x1b[[;0123456789HfABCDJKmsun?\t\b\x7f\f\r\n\a\0\x01"sv;
  const std::string_view parameters = ";;0123456789"sv;
  const std::string_view finals = "HfABCDJKmsun?"sv;
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<std::size_t> chunk_length(0, 300);
    std::string stream;
    while (stream.size() < 20000) {
      const int k = kind(random);
      if (k < 4) {
        stream += std::string(static_cast<std::size_t>(any_byte(random) % 90), static_cast<char>('A' + k));
      } else if (k < 7) {
        stream.push_back(alphabet[pick(random)]);
      } else if (k < 9 && any_byte(random) % 8 == 0) {
        stream += "\x1b[2J";
      } else if (k < 9) {
        // a whole sequence: no, one or a few parameter bytes
        stream += "\x1b[";
        for (int n = any_byte(random) % 4; n > 0; --n) stream.push_back(parameters[pick(random) % parameters.size()]);
        stream.push_back(finals[pick(random) % finals.size()]);
      } else {
        stream.push_back(static_cast<char>(any_byte(random)));
      }
    }
    Rig unheard, bytewise, pieces;
    EventLog bytewise_log, pieces_log;
    door::AnsiWrite(unheard.ansi, unheard.machine.console, stream);
    bytewise.Feed(stream, &bytewise_log);
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = std::min(chunk_length(random), stream.size() - at);
      door::AnsiWrite(pieces.ansi, pieces.machine.console, std::string_view(stream).substr(at, n), &pieces_log);
      at += n;
    }
    EXPECT_EQ(bytewise.machine.video.bytes, unheard.machine.video.bytes) << "seed " << seed;
    EXPECT_EQ(pieces.machine.video.bytes, unheard.machine.video.bytes) << "seed " << seed;
    EXPECT_EQ(pieces.machine.bell_count, unheard.machine.bell_count) << "seed " << seed;
    std::string kinds;
    for (const std::string& entry : bytewise_log.entries)
      if (kinds.find(entry[0]) == std::string::npos) kinds.push_back(entry[0]);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, "2AEFGKLMQSX") << "seed " << seed << ": every kind of event is heard";
    EXPECT_TRUE(bytewise_log.entries == pieces_log.entries) << "seed " << seed;
  }
}

}  // namespace
