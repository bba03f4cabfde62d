// Whole remote sessions against recorded pictures: every byte the caller received, and every
// local screen the sysop was shown (each change of the picture, with the cursor), compared
// with files recorded from an earlier build of the door. The sessions cover the title, a wall
// long enough to scroll and pause, the post dialog and a chat. A faster path through the
// output, the serial driver or the screen must leave all of it as it was.
//
// WALLNOTE_RECORD_GOLDEN=1 writes the files anew instead of comparing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "door/chat_test_support.h"
#include "door/drop_test_support.h"
#include "harness/session.h"

namespace {

using namespace chat_testing;
using testing_support::DosLines;

constexpr int kRows = 25;
constexpr int kColumns = 80;

std::filesystem::path GoldenFolder() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

bool Recording() {
  const char* value = std::getenv("WALLNOTE_RECORD_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

// Bytes as printable text: code page 437 and control bytes as \xNN, a line break after LF.
std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
      if (byte == '\n') text += '\n';
    }
  }
  return text;
}

// One local screen: its rows, its attributes in hex, and the cursor.
std::string Picture(const host::FakeHost& h) {
  const auto& cells = h.LastScreen();
  std::string text = "cursor " + std::to_string(h.CursorColumn()) + "," + std::to_string(h.CursorRow()) +
                     (h.CursorVisible() ? " shown\n" : " hidden\n");
  for (int row = 0; row < kRows; ++row) {
    std::string characters;
    for (int column = 0; column < kColumns; ++column)
      characters += static_cast<char>(cells[static_cast<std::size_t>((row * kColumns + column) * 2)]);
    text += Escaped(characters) + "\n";
  }
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", cells[static_cast<std::size_t>((row * kColumns + column) * 2 + 1)]);
      text += hex;
    }
    text += "\n";
  }
  return text;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class GoldenSession : public testing_support::SessionTest {
 protected:
  GoldenSession() {
    host.AttachLine(true);
    host.on_present = [this](const host::FakeHost& h) {
      std::string picture = Picture(h);
      if (pictures_.empty() || pictures_.back() != picture) pictures_.push_back(std::move(picture));
    };
  }

  // The DOOR.SYS caller JOHN DOE on COM2 at 38400, with the wall given.
  int RunRemote(const std::vector<std::string>& wall_lines) {
    using namespace drop_testing;
    folder.Write("wall.cfg", DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11",
                                       "14", "15", "20", "N"}));
    folder.Write("DOOR.SYS", JoinLines(DoorSysLines(), LineEnds::kCrLf));
    folder.Write("wnote.dat", DosLines(wall_lines));
    return Run({"wall.cfg"});
  }

  // Compares the caller's bytes and the screens with the files of `name`, or records them.
  void CheckAgainst(const std::string& name) {
    host.on_present = nullptr;
    const std::string caller = Escaped(host.line().SentText());
    std::string screens;
    for (std::size_t n = 0; n < pictures_.size(); ++n) screens += "screen " + std::to_string(n + 1) + "\n" + pictures_[n];
    const std::filesystem::path caller_file = GoldenFolder() / (name + ".caller.txt");
    const std::filesystem::path screens_file = GoldenFolder() / (name + ".screens.txt");
    if (Recording()) {
      std::filesystem::create_directories(GoldenFolder());
      std::ofstream(caller_file, std::ios::binary) << caller;
      std::ofstream(screens_file, std::ios::binary) << screens;
      return;
    }
    ASSERT_TRUE(std::filesystem::exists(caller_file)) << caller_file;
    ASSERT_TRUE(std::filesystem::exists(screens_file)) << screens_file;
    EXPECT_EQ(caller, ReadFile(caller_file)) << name << ": the caller's bytes changed";
    EXPECT_EQ(screens, ReadFile(screens_file)) << name << ": the sysop's screens changed";
  }

  std::vector<std::string> pictures_;
};

// A wall of `count` posts, each naming its number.
std::vector<std::string> Wall(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    lines.push_back("Poster " + std::to_string(n));
    lines.push_back("Line one of post " + std::to_string(n) + " \xB2\xB1\xB0 with some words to fill it out");
    lines.push_back("and its second line, number " + std::to_string(n));
  }
  return lines;
}

struct GoldenCase {
  const char* name;
  int posts;
  std::function<void(host::FakeHost&)> script;
};

class GoldenSessionCases : public GoldenSession, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenSessionCases, TheCallerAndTheSysopSeeWhatTheyAlwaysSaw) {
  const GoldenCase& c = GetParam();
  c.script(host);
  ASSERT_EQ(RunRemote(Wall(c.posts)), 0) << error_line;
  CheckAgainst(c.name);
}

const GoldenCase kGoldenCases[] = {
    {"title_and_wall", 1, [](host::FakeHost& h) { h.line().ArriveAt(2 * kUsPerSecond, " n"); }},
    {"scrolling_wall", 11,
     [](host::FakeHost& h) {
       // the wall pauses after every fourth post
       for (int n = 0; n < 4; ++n) h.line().ArriveAt((2 + n) * kUsPerSecond, " ");
       h.line().ArriveAt(7 * kUsPerSecond, "n");
     }},
    {"dialog", 2,
     [](host::FakeHost& h) {
       h.line().ArriveAt(2 * kUsPerSecond, " y");
       h.line().ArriveAt(3 * kUsPerSecond, "Hello\r");
       h.line().ArriveAt(4 * kUsPerSecond, "World\r\r");
     }},
    {"chat", 1,
     [](host::FakeHost& h) {
       h.TypeExtended(kScanF10, 1000);
       h.Type("Hello caller", 10);
       h.line().ArriveAt(3 * kUsPerSecond, "hi sysop\rand a second line that runs on past the end of the row");
       h.Type("\x1b", 3000);
       h.line().ArriveAt(8 * kUsPerSecond, " n");
     }},
};

// The default settings and a caller whose terminal answers the start's questions as xterm
// does (it wraps late, it takes UTF-8): the questions, then the late-wrap stream in UTF-8; in
// the post a Backspace erases on the caller's screen and a cursor key types nothing.
TEST_F(GoldenSession, AnXtermCallerWithTheDefaults) {
  settings.environment.clear();
  host.line().ArriveAt(kUsPerSecond / 10, "\x1b[1;80R\x1b[2;2R");
  host.line().ArriveAt(2 * kUsPerSecond, " y");
  host.line().ArriveAt(3 * kUsPerSecond, "Hellp\x7fo\r");
  host.line().ArriveAt(4 * kUsPerSecond, "Wor\x1b[Dld\r\r");
  ASSERT_EQ(RunRemote(Wall(2)), 0) << error_line;
  CheckAgainst("xterm_defaults");
}

// The sysop's screens given their defaults in words (an empty title, no low-level line, no
// wall after the save) leave the recorded dialog session as it was.
TEST_F(GoldenSession, TheSysopsScreensAtTheirDefaultsChangeNothing) {
  settings.environment["WALLNOTE_TITLE"] = "";
  settings.environment["WALLNOTE_LOW_LEVEL_TEXT"] = "";
  settings.environment["WALLNOTE_SHOW_AFTER_SAVE"] = "no";
  kGoldenCases[2].script(host);
  ASSERT_EQ(RunRemote(Wall(kGoldenCases[2].posts)), 0) << error_line;
  CheckAgainst(kGoldenCases[2].name);
}

INSTANTIATE_TEST_SUITE_P(Sessions, GoldenSessionCases, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) { return std::string(param.param.name); });

}  // namespace
