// The sysop's title (WALLNOTE_TITLE) in whole remote sessions: shown in place of the banner
// with the pause after it, its SAUCE record not shown, cut to the banner's 17 rows and 80
// columns; a file that cannot be shown (missing, empty, a FIFO, a folder, nothing but
// sequences) leaves the built-in banner; and whatever sequences it holds, the caller gets only
// text, colours, line ends and row starts, and nothing outside the title's rows changes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "door/drop_test_support.h"
#include "harness/screen_rows.h"
#include "harness/session.h"
#include "host/terminal/ecma48_tokenizer.h"

namespace {

using namespace drop_testing;
using testing_support::DosLines;

constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr int kLastSessionRow = 23;
const std::string kPause = "- Any Key -";
const std::string kTitleFile = "title.ans";

// A SAUCE record of an 80-column ANSI picture, its title and one comment line before it.
std::string SauceTail() {
  std::string record(128, '\0');
  record.replace(0, 7, "SAUCE00");
  record.replace(7, 13, "SAUCE-TITLE-X");
  record[94] = 1;
  record[95] = 1;
  record[96] = 80;
  record[104] = 1;
  return "\x1a" "COMNT" + std::string(64, 'C') + record;
}

// The screens at the title's pause: the local rows and what the caller had been sent.
struct TitleScreen {
  std::vector<std::string> rows;  // 1-25
  std::vector<std::uint8_t> attributes;
  std::string sent;
};

class SysopTitle : public testing_support::SessionTest {
 protected:
  SysopTitle() { host.AttachLine(true); }

  // A remote DOOR.SYS caller who reads the title and answers no; the title's screen is kept.
  TitleScreen RunToTheTitle(const std::string& graphics = "GR") {
    folder.Write("wall.cfg", DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11",
                                       "14", "15", "20", "N"}));
    folder.Write("DOOR.SYS", JoinLines(WithChanges(DoorSysLines(), {{20, graphics}}), LineEnds::kCrLf));
    folder.Write("wnote.dat", DosLines({"Ann", "hello", "there"}));
    host.line().ArriveAt(2 * kUsPerSecond, " n");
    TitleScreen screen;
    host.on_present = [&screen](const host::FakeHost& h) {
      if (!screen.rows.empty() || h.CursorRow() == 0) return;
      const std::string above = testing_support::ScreenRowOf(h.LastScreen().data(), h.CursorRow());
      if (above.find("- Any Key -") == std::string::npos) return;
      for (int row = 1; row <= 25; ++row) screen.rows.push_back(testing_support::ScreenRowOf(h.LastScreen().data(), row));
      for (int cell = 0; cell < 80 * 25; ++cell) screen.attributes.push_back(h.LastScreen()[static_cast<std::size_t>(cell * 2 + 1)]);
      screen.sent = const_cast<host::FakeHost&>(h).line().SentText();
    };
    EXPECT_EQ(Run({"wall.cfg"}), 0) << error_line;
    host.on_present = nullptr;
    EXPECT_FALSE(screen.rows.empty()) << "the title's pause was never shown";
    if (screen.rows.empty()) screen.rows.assign(25, std::string(80, ' '));
    return screen;
  }
  TitleScreen RunWithTitle(const std::string& setting, const std::string& graphics = "GR") {
    settings.environment["WALLNOTE_TITLE"] = setting;
    return RunToTheTitle(graphics);
  }
  static std::string Trimmed(std::string row) { return row.erase(row.find_last_not_of(' ') + 1); }
  static int PauseRow(const TitleScreen& screen) {
    for (int row = 1; row <= kLastSessionRow; ++row) {
      if (screen.rows[static_cast<std::size_t>(row - 1)].find(kPause) != std::string::npos) return row;
    }
    return 0;
  }
  static bool IsBuiltInBanner(const TitleScreen& screen) {
    std::string rows;
    for (int row = 1; row <= 17; ++row) rows += screen.rows[static_cast<std::size_t>(row - 1)];
    return rows.find("v3.4") != std::string::npos && PauseRow(screen) == 20;
  }
};

TEST_F(SysopTitle, IsShownInPlaceOfTheBannerWithThePauseAfterIt) {
  folder.Write(kTitleFile, "\x1b[0;1;33mWelcome to\r\n\x1b[0;44m  Test BBS  \x1b[0m\r\n\xdb\xb2\xb1\xb0" + SauceTail());
  const TitleScreen screen = RunWithTitle(kTitleFile);
  EXPECT_EQ(Trimmed(screen.rows[0]), "Welcome to");
  EXPECT_EQ(Trimmed(screen.rows[1]), "  Test BBS");
  EXPECT_EQ(Trimmed(screen.rows[2]), "\xdb\xb2\xb1\xb0");
  EXPECT_EQ(screen.attributes[0], 0x0E);       // yellow
  EXPECT_EQ(screen.attributes[80 + 11], 0x17);  // on blue, to the last blank
  EXPECT_EQ(screen.attributes[80 + 12], 0x07);
  // two empty lines after the picture, then the pause
  EXPECT_EQ(PauseRow(screen), 6);
  EXPECT_EQ(Trimmed(screen.rows[3]), "");
  EXPECT_EQ(Trimmed(screen.rows[4]), "");
  std::string all;
  for (const std::string& row : screen.rows) all += row;
  EXPECT_EQ(all.find("SAUCE"), std::string::npos) << "the SAUCE record was shown";
  EXPECT_EQ(all.find("COMNT"), std::string::npos);
  EXPECT_EQ(screen.sent.find("SAUCE"), std::string::npos) << "the SAUCE record was sent";
}

// A picture taller and wider than the banner's area is cut to its 17 rows and 80 columns.
TEST_F(SysopTitle, IsCutToSeventeenRowsOfEightyColumns) {
  std::string art;
  for (int row = 1; row <= 25; ++row) art += "row " + std::to_string(row) + std::string(120, '.') + "|\r\n";
  std::string sauce = SauceTail();
  sauce[sauce.size() - 128 + 96] = static_cast<char>(132);  // a 132-column picture
  folder.Write(kTitleFile, art + sauce);
  const TitleScreen screen = RunWithTitle(kTitleFile);
  for (int row = 1; row <= 17; ++row) {
    const std::string expected = "row " + std::to_string(row) + std::string(80 - 4 - std::to_string(row).size(), '.');
    EXPECT_EQ(screen.rows[static_cast<std::size_t>(row - 1)], expected) << "row " << row;
  }
  EXPECT_EQ(PauseRow(screen), 20);
}

// What the file can hold that the screens must not do: clear, scroll, set a scroll region,
// move outside rows 1-23, hide the cursor, set the window title, reset the terminal.
std::string HostileTitle() {
  return "\x1b[2J\x1b[1;1H\x1b[1;37;41m" + std::string(80, '#') +  // a full row, wrapped
         "\x1b[0mtop\x1b[1;5r\x1b[5S\x1b[3T\x1b[?25l\x1b]0;owned\x07\x1b" "c\x1b[24;1Hstatus row?\x1b[25;80Hx" +
         "\x1b[99B\x1b[99Cdown\x1b[H\x1b[10L\x1b[3M\x1b[6n\x0c\x1b[2;1H\x1b[1;32mafter the clear\r\n" +
         "\x1b[0;33m\x1b[99Aup\x1b[K\x1b[5;70Hend\x1b[J\x1b[s\x1b[30;1H\x1b[u!\r\n\x07\x0e\x1b(0lqk\x1b(B\r\n" +
         std::string(80, '=') + "tail";
}

// The caller's bytes from the first clear to the pause: only SGR, a move to a row's start,
// CR, LF and text; the status line's own drawing goes to the local screen alone.
std::string SequencesOtherThanTheTitles(const std::string& sent) {
  struct Listener : host::Ecma48Listener {
    std::string other;
    void Control(std::uint8_t byte) override {
      if (byte != '\r' && byte != '\n') other += "control " + std::to_string(byte) + "; ";
    }
    void Csi(const host::Ecma48Sequence& s) override {
      const std::string p(s.parameters);
      const bool row_start = s.final_byte == 'H' && p.size() > 2 && p.substr(p.size() - 2) == ";1";
      if (s.final_byte != 'm' && !row_start && !(s.final_byte == 'J' && p == "2")) {
        other += "CSI " + p + static_cast<char>(s.final_byte) + "; ";
      }
    }
    void Escape(const host::Ecma48Sequence& s) override { other += "ESC " + std::string(1, static_cast<char>(s.final_byte)) + "; "; }
    void StringStart(std::uint8_t) override { other += "string; "; }
  } listener;
  host::Ecma48Tokenizer tokenizer;
  tokenizer.Feed(sent, listener);
  return listener.other;
}

TEST_F(SysopTitle, EscapeSequencesThatClearScrollOrMoveStayInsideTheTitle) {
  folder.Write(kTitleFile, HostileTitle());
  const TitleScreen screen = RunWithTitle(kTitleFile);
  const std::vector<std::string> expected = {"up", "after the clear", "", "", std::string(69, ' ') + "end!", "lqk",
                                             std::string(80, '='), "tail", "", ""};
  for (std::size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(Trimmed(screen.rows[row]), expected[row]) << "row " << row + 1;
  }
  EXPECT_EQ(PauseRow(screen), 11);
  for (int row = 12; row <= kLastSessionRow; ++row) {
    EXPECT_EQ(Trimmed(screen.rows[static_cast<std::size_t>(row - 1)]), "") << "row " << row;
  }
  // the status line holds the caller, and nothing of the title
  EXPECT_NE(screen.rows[23].find("JOHN DOE"), std::string::npos) << screen.rows[23];
  for (const int row : {23, 24}) {
    for (const char* part : {"status", "down", "#", "x"}) {
      EXPECT_EQ(screen.rows[static_cast<std::size_t>(row)].find(part), std::string::npos) << screen.rows[static_cast<std::size_t>(row)];
    }
  }
  EXPECT_EQ(SequencesOtherThanTheTitles(screen.sent), "");
}

// Without graphics the picture's characters go alone, without a colour.
TEST_F(SysopTitle, WithoutGraphicsGoesAsPlainText) {
  folder.Write(kTitleFile, "\x1b[1;33mHello\x1b[5;3Hthere");
  const TitleScreen screen = RunWithTitle(kTitleFile, "NG");
  EXPECT_EQ(Trimmed(screen.rows[0]), "Hello");
  EXPECT_EQ(Trimmed(screen.rows[4]), "  there");
  EXPECT_EQ(screen.sent.find('\x1b'), std::string::npos);
  EXPECT_NE(screen.sent.find("Hello\r\n\r\n\r\n\r\n  there\r\n"), std::string::npos);
}

// A file that cannot be shown leaves the built-in banner, and the session goes on.
struct UnshownCase {
  const char* name;
  std::function<std::string(testing_support::TempFolder&)> make;  // gives the setting
};
std::ostream& operator<<(std::ostream& out, const UnshownCase& c) { return out << c.name; }

class UnshownTitle : public SysopTitle, public ::testing::WithParamInterface<UnshownCase> {};

TEST_P(UnshownTitle, LeavesTheBuiltInBannerAndTheLogSaysWhy) {
  const std::string setting = GetParam().make(folder);
  settings.environment["WALLNOTE_LOG"] = "wallnote.log";
  EXPECT_TRUE(IsBuiltInBanner(RunWithTitle(setting)));
  const std::string log = folder.Read("wallnote.log");
  EXPECT_NE(log.find("WALLNOTE_TITLE " + (folder.path() / setting).string() + " is "), std::string::npos) << log;
  EXPECT_NE(log.find(": the built-in title is shown"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnshownTitle,
    ::testing::Values(
        UnshownCase{"Missing", [](testing_support::TempFolder&) { return std::string("missing.ans"); }},
        UnshownCase{"Empty",
                    [](testing_support::TempFolder& f) {
                      f.Write(kTitleFile, "");
                      return kTitleFile;
                    }},
        UnshownCase{"OnlyASauceRecord",
                    [](testing_support::TempFolder& f) {
                      f.Write(kTitleFile, SauceTail());
                      return kTitleFile;
                    }},
        UnshownCase{"NothingButSequences",
                    [](testing_support::TempFolder& f) {
                      f.Write(kTitleFile, "\x1b[2J\x1b[0m\x1b[10;10H\r\n   \r\n\x1b[?7h");
                      return kTitleFile;
                    }},
        UnshownCase{"AFifoWithNoWriter",
                    [](testing_support::TempFolder& f) {
                      EXPECT_EQ(::mkfifo((f.path() / kTitleFile).c_str(), 0600), 0);
                      return kTitleFile;
                    }},
        UnshownCase{"AFolder",
                    [](testing_support::TempFolder& f) {
                      std::filesystem::create_directory(f.path() / kTitleFile);
                      return kTitleFile;
                    }}),
    [](const ::testing::TestParamInfo<UnshownCase>& param) { return std::string(param.param.name); });

// A link the sysop made to the title is followed.
TEST_F(SysopTitle, ALinkToTheFileIsFollowed) {
  folder.Write("art.ans", "linked art");
  std::filesystem::create_symlink(folder.path() / "art.ans", folder.path() / kTitleFile);
  EXPECT_EQ(Trimmed(RunWithTitle(kTitleFile).rows[0]), "linked art");
}

// Of a file of 10 MB only the start is read: what it draws after that never shows.
TEST_F(SysopTitle, OfATenMegabyteFileOnlyTheStartIsRead) {
  std::string art = "early";
  art += std::string(10 * 1024 * 1024, ' ');
  art += "\x1b[Hlate";
  folder.Write(kTitleFile, art);
  const TitleScreen screen = RunWithTitle(kTitleFile);
  EXPECT_EQ(Trimmed(screen.rows[0]).substr(0, 5), "early");
  EXPECT_EQ(screen.rows[0].find("late", 1), std::string::npos);
}

}  // namespace
