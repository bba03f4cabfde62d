// What a caller of today sees: the title, the wall and the dialog of a whole remote session
// sent to a late-wrapping terminal (libvterm, of the xterm kind), once speaking UTF-8 and once
// code page 437. At each prompt the terminal's rows 1-23 must equal the sysop's local screen
// cell for cell. The ANSI-BBS stream of the default settings stays byte for byte as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "door/drop_test_support.h"
#include "harness/screen_rows.h"
#include "harness/session.h"
#include "harness/temp_folder.h"
#include "harness/vterm_screen.h"
#include "host/fake_host.h"
#include "host/line/utf8_line.h"
#include "wall/program.h"

namespace {

using namespace drop_testing;
using testing_support::CallerCharset;
using testing_support::DosLines;
using testing_support::VtermScreen;

constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr int kLastSessionRow = 23;
constexpr int kTerminalRows = 24;  // an xterm's 80 x 24

// A moment of the session at which the door waits for the caller: the local screen then, and
// how many bytes the caller had been sent.
struct Snapshot {
  std::string name;
  std::vector<std::uint8_t> cells;
  std::size_t sent_bytes = 0;
};

// The prompts at which the screens are compared, each told by what its row shows.
struct Prompt {
  const char* name;
  const char* text;
};
constexpr Prompt kPrompts[] = {
    {"title", "- Any Key -"},
    {"wall and question", "Enter a message? y/N"},
    {"dialog", "Do you wish to save this Wallnote?"},
};

// The scenario: a remote DOOR.SYS caller on COM2 who reads the title, the wall of five posts
// (a pause after the fourth), posts two lines and saves them. A snapshot is kept at each
// prompt.
class Scenario {
 public:
  Scenario(const testing_support::TempFolder& folder, std::map<std::string, std::string> environment, bool utf8_line)
      : folder_(folder), environment_(std::move(environment)) {
    host.AttachLine(true);
    host.UseUtf8Line(utf8_line);
  }

  int Run(const std::string& first_line = "Hello there", const std::string& second_line = "World") {
    if (!title_.empty()) {
      folder_.Write("title.ans", title_);
      environment_["WALLNOTE_TITLE"] = "title.ans";
    }
    folder_.Write("wall.cfg", DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11",
                                        "14", "15", "20", "N"}));
    folder_.Write("DOOR.SYS", JoinLines(DoorSysLines(), LineEnds::kCrLf));
    std::vector<std::string> posts;
    for (int n = 1; n <= 5; ++n) {
      for (const std::string& line : {"Author " + std::to_string(n), "first line \xDB\xB2 " + std::to_string(n),
                                      "second line " + std::string(60, 'x')})
        posts.push_back(line);
    }
    folder_.Write("wnote.dat", DosLines(posts));
    host.line().ArriveAt(2 * kUsPerSecond, " ");  // the title's pause
    host.line().ArriveAt(3 * kUsPerSecond, " ");  // the pause after four posts
    host.line().ArriveAt(4 * kUsPerSecond, "y");
    host.line().ArriveAt(5 * kUsPerSecond, first_line + "\r");
    host.line().ArriveAt(6 * kUsPerSecond, second_line + "\r");
    host.line().ArriveAt(7 * kUsPerSecond, "\r");
    host.on_present = [this](const host::FakeHost& h) { TakeSnapshot(h); };
    pc::PcSettings settings;
    settings.environment = environment_;
    settings.arguments = {"wall.cfg"};
    settings.working_directory = folder_.path().string();
    const int code = wall::RunWallnote(host, std::move(settings), &error_line);
    host.on_present = nullptr;
    return code;
  }

  std::string Sent() { return host.line().SentText(); }

  // Each snapshot's local rows 1-23 against the terminal fed what the caller had been sent.
  void ExpectTheCallerSeesTheLocalScreen(CallerCharset charset) {
    std::string taken;
    for (const Snapshot& snapshot : snapshots) taken += snapshot.name + "; ";
    ASSERT_EQ(snapshots.size(), std::size(kPrompts)) << "a prompt was never shown; taken: " << taken << "\n"
                                                       << testing_support::ScreenTextOf(host.LastScreen().data(), 1, 25);
    const std::string sent = Sent();
    for (const Snapshot& snapshot : snapshots) {
      SCOPED_TRACE(snapshot.name);
      VtermScreen terminal(kTerminalRows, host::kScreenColumns, charset);
      terminal.Feed(std::string_view(sent).substr(0, snapshot.sent_bytes));
      EXPECT_EQ(testing_support::ScreenDifferences(terminal, snapshot.cells.data(), 1, kLastSessionRow), "");
    }
  }

  // The sysop's title file for the next Run, none when empty.
  void UseTitle(std::string bytes) { title_ = std::move(bytes); }

  host::FakeHost host;
  std::vector<Snapshot> snapshots;
  std::string error_line;

 private:
  void TakeSnapshot(const host::FakeHost& h) {
    const std::uint8_t* cells = h.LastScreen().data();
    // the prompt stands on the cursor's row, or just above it when it ended with a line end
    const std::string cursor_row = testing_support::ScreenRowOf(cells, h.CursorRow() + 1) +
                                   (h.CursorRow() > 0 ? testing_support::ScreenRowOf(cells, h.CursorRow()) : "");
    for (const Prompt& prompt : kPrompts) {
      if (cursor_row.find(prompt.text) == std::string::npos) continue;
      for (const Snapshot& taken : snapshots) {
        if (taken.name == prompt.name) return;
      }
      snapshots.push_back(Snapshot{prompt.name, std::vector<std::uint8_t>(cells, cells + host::kScreenBytes),
                                   const_cast<host::FakeHost&>(h).line().SentText().size()});
    }
  }

  const testing_support::TempFolder& folder_;
  std::map<std::string, std::string> environment_;
  std::string title_;
};

TEST(CallerTerminal, AUtf8CallerOnALateWrappingTerminalSeesTheLocalScreen) {
  testing_support::TempFolder folder;
  Scenario session(folder, {{"WALLNOTE_WRAP", "vt"}, {"WALLNOTE_CHARSET", "utf8"}}, true);
  ASSERT_EQ(session.Run("Gr\xC3\xBC\xC3\x9F" "e \xE2\x96\x88", "World"), 0) << session.error_line;
  session.ExpectTheCallerSeesTheLocalScreen(CallerCharset::kUtf8);
  // what the caller typed in UTF-8 is kept in code page 437
  EXPECT_NE(folder.Read("wnote.dat").find("Gr\x81\xE1" "e \xDB\r\nWorld\r\n"), std::string::npos);
}

TEST(CallerTerminal, ACp437CallerOnALateWrappingTerminalSeesTheLocalScreen) {
  testing_support::TempFolder folder;
  Scenario session(folder, {{"WALLNOTE_WRAP", "VT"}, {"WALLNOTE_CHARSET", "cp437"}}, false);
  ASSERT_EQ(session.Run(), 0) << session.error_line;
  session.ExpectTheCallerSeesTheLocalScreen(CallerCharset::kCp437);
}

// Without the rewrite the same terminal shows the title misplaced: the oracle sees it.
TEST(CallerTerminal, TheAnsiBbsStreamIsMisplacedOnALateWrappingTerminal) {
  testing_support::TempFolder folder;
  Scenario session(folder, {{"WALLNOTE_WRAP", "bbs"}, {"WALLNOTE_CHARSET", "cp437"}}, false);
  ASSERT_EQ(session.Run(), 0) << session.error_line;
  ASSERT_FALSE(session.snapshots.empty());
  VtermScreen terminal(kTerminalRows, host::kScreenColumns, CallerCharset::kCp437);
  terminal.Feed(std::string_view(session.Sent()).substr(0, session.snapshots[0].sent_bytes));
  EXPECT_NE(testing_support::ScreenDifferences(terminal, session.snapshots[0].cells.data(), 1, kLastSessionRow), "");
}

// The explicit ANSI-BBS settings send the door's own bytes, as the Parts send them; UTF-8
// alone transcodes those bytes.
TEST(CallerTerminal, TheAnsiBbsStreamIsByteForByteTheDoorsOwn) {
  testing_support::TempFolder folder;
  Scenario explicit_bbs(folder, {{"WALLNOTE_WRAP", "bbs"}, {"WALLNOTE_CHARSET", "cp437"}}, false);
  ASSERT_EQ(explicit_bbs.Run(), 0) << explicit_bbs.error_line;
  const std::string parts_bytes = explicit_bbs.Sent();
  ASSERT_NE(parts_bytes.find("\x1b[s"), std::string::npos) << "the title as the Parts send it";

  Scenario utf8(folder, {{"WALLNOTE_WRAP", "bbs"}, {"WALLNOTE_CHARSET", "utf8"}}, true);
  ASSERT_EQ(utf8.Run(), 0) << utf8.error_line;
  std::string transcoded;
  for (const char c : parts_bytes) host::AppendCp437AsUtf8(static_cast<std::uint8_t>(c), transcoded);
  EXPECT_EQ(utf8.Sent(), transcoded);
}

// A sysop's title of full rows in colours, rows wider than 80 columns, and sequences that
// clear, scroll, set a region, move below row 23 and save and restore the cursor.
std::string SysopTitle() {
  std::string art = "\x1b[2J\x1b[0;1;33;44m" + std::string(80, '\xDB') + "\x1b[0;31m" + std::string(30, '\xB1') +
                    "\x1b[1;23r\x1b[5S\x1b[30;1Hbelow\x1b[3;1H\x1b[0;1;32;41m" + std::string(100, 'w') + "\r\n";
  for (int row = 5; row <= 20; ++row) {
    art += "\x1b[0;3" + std::to_string(row % 8) + "mrow " + std::to_string(row) + "\x1b[s\x1b[24;80H!\x1b[u" +
           std::string(static_cast<std::size_t>(row * 3), '\xDC') + "\x1b[K\r\n";
  }
  return art + "\x1b[?25l\x1b[99A\x1b[99C\x1b[7mZ\x1b]0;owned\x07\x1b" "c";
}

TEST(CallerTerminal, TheSysopsTitleIsTheLocalScreenOnALateWrappingTerminal) {
  testing_support::TempFolder folder;
  Scenario session(folder, {{"WALLNOTE_WRAP", "vt"}, {"WALLNOTE_CHARSET", "utf8"}}, true);
  session.UseTitle(SysopTitle());
  ASSERT_EQ(session.Run(), 0) << session.error_line;
  session.ExpectTheCallerSeesTheLocalScreen(CallerCharset::kUtf8);
  ASSERT_FALSE(session.snapshots.empty());
  const std::string title_rows = testing_support::ScreenTextOf(session.snapshots[0].cells.data(), 1, 17);
  EXPECT_NE(title_rows.find("row 17"), std::string::npos) << title_rows;
  EXPECT_EQ(testing_support::ScreenTextOf(session.snapshots[0].cells.data(), 1, kLastSessionRow).find("row 18"),
            std::string::npos)
      << "rows below the title's 17 were shown";
}

// The door's own stream of the title ends each full row with a move to the next, so even a
// terminal that wraps late and gets no rewrite shows the title where the sysop sees it, and
// nothing of it below row 23.
TEST(CallerTerminal, TheSysopsTitleIsPlacedRightWithoutTheRewrite) {
  testing_support::TempFolder folder;
  Scenario session(folder, {{"WALLNOTE_WRAP", "bbs"}, {"WALLNOTE_CHARSET", "cp437"}}, false);
  session.UseTitle(SysopTitle());
  ASSERT_EQ(session.Run(), 0) << session.error_line;
  ASSERT_FALSE(session.snapshots.empty());
  VtermScreen terminal(kTerminalRows, host::kScreenColumns, CallerCharset::kCp437);
  terminal.Feed(std::string_view(session.Sent()).substr(0, session.snapshots[0].sent_bytes));
  EXPECT_EQ(testing_support::ScreenDifferences(terminal, session.snapshots[0].cells.data(), 1, kLastSessionRow), "");
  EXPECT_EQ(terminal.Row(kTerminalRows), std::string(host::kScreenColumns, ' '));
}

}  // namespace
