/*
 * Runs the whole wall program on the test's host, or builds its records for tests of one routine.
 * SessionTest hands each run a copy of its settings and then reads the host's last screen, while
 * WallTest puts a full run in place of the door-only one and reads live video memory through its
 * base class.
 */
#include "harness/session_test.h"

#include <cstddef>
#include <utility>

#include "harness/screen_rows.h"
#include "harness/terminal_settings.h"
#include "wall/program.h"

namespace testing_support {

SessionTest::SessionTest() {
  settings.environment = NoTerminalQuestions();
  host.SetHasTerminal(true);
}

int SessionTest::Run(const std::vector<std::string>& arguments) {
  pc::PcSettings run_settings = settings;
  run_settings.arguments = arguments;
  run_settings.working_directory = folder.path().string();
  return wall::RunWallnote(host, std::move(run_settings), &error_line);
}

std::string SessionTest::ScreenRow(int row) const { return ScreenRowOf(host.LastScreen().data(), row); }

std::string SessionTest::ScreenText(int first_row, int last_row) const {
  return ScreenTextOf(host.LastScreen().data(), first_row, last_row);
}

std::vector<std::string> SessionTest::Rows() const {
  constexpr int kLastSessionRow = 23;  // rows 24-25 are the sysop's status line
  std::vector<std::string> rows;
  for (int row = 1; row <= kLastSessionRow; ++row) {
    std::string text = ScreenRow(row);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

void SessionTest::ExpectScreenEndsWith(const std::vector<std::string>& expected) const {
  const std::vector<std::string> rows = Rows();
  // With too few rows this returns here; the iterator below would otherwise start before the
  // beginning of rows.
  ASSERT_GE(rows.size(), expected.size()) << ScreenText();
  const std::vector<std::string> tail(rows.end() - static_cast<std::ptrdiff_t>(expected.size()), rows.end());
  EXPECT_EQ(tail, expected) << ScreenText();
}

std::uint8_t SessionTest::CharacterAt(int column, int row) const {
  return CharacterOf(host.LastScreen().data(), column, row);
}

std::uint8_t SessionTest::AttributeAt(int column, int row) const {
  return AttributeOf(host.LastScreen().data(), column, row);
}

WallTest::WallTest() { Start(); }

void WallTest::Start(const std::vector<std::string>& arguments) {
  // The base constructor has already made a door_run on this host. Both runs go before the new one
  // is built, and door_run then stays empty because wall_run owns the records.
  door_run.reset();
  wall_run.reset();
  wall_run = std::make_unique<wall::WallRun>(host, RunSettings(arguments));
  Attach(wall_run->door_run);
  wall = &wall_run->wall;
}

}  // namespace testing_support
