// Whole remote sessions over each UART a serial card may carry, chosen as the sysop chooses
// it (WALLNOTE_UART2): an 8250 or a 16450, without FIFOs, takes the caller's bytes in one at a
// time where the 16550A takes up to 16, and the caller and the sysop must not tell: the
// caller's bytes with their times, every local screen and the wall are those of the 16550A.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "door/chat_test_support.h"
#include "door/drop_test_support.h"
#include "harness/session.h"
#include "wall/program.h"

namespace {

using namespace chat_testing;
using testing_support::DosLines;

// What a session left: the caller's bytes, each with the time it was sent, every local
// screen the sysop was shown (cells and cursor), the wall file and the exit code.
struct SessionRecord {
  std::vector<std::string> sent;
  std::vector<std::string> screens;
  std::string wall;
  int code = -1;
  std::string error_line;
};

using Script = std::function<void(host::FakeHost&)>;

// The DOOR.SYS caller JOHN DOE on COM2 at 38400, with a wall of `posts` posts, on a card
// whose UART WALLNOTE_UART2 names.
SessionRecord RunOn(const std::string& uart, int posts, const Script& script) {
  using namespace drop_testing;
  testing_support::TempFolder folder;
  host::FakeHost host;
  host.SetHasTerminal(true);
  host.AttachLine(true);
  SessionRecord record;
  host.on_present = [&record](const host::FakeHost& h) {
    const auto& cells = h.LastScreen();
    std::string screen(reinterpret_cast<const char*>(cells.data()), cells.size());
    screen += " cursor " + std::to_string(h.CursorColumn()) + "," + std::to_string(h.CursorRow()) +
              (h.CursorVisible() ? " shown" : " hidden");
    if (record.screens.empty() || record.screens.back() != screen) record.screens.push_back(std::move(screen));
  };
  folder.Write("wall.cfg", DosLines({"GAP", ".", "Test BBS", "unused", "0", "IN", "OUT", "NET", "0", "9", "11", "14",
                                     "15", "20", "N"}));
  folder.Write("DOOR.SYS", JoinLines(DoorSysLines(), LineEnds::kCrLf));
  std::vector<std::string> wall;
  for (int n = 1; n <= posts; ++n) {
    wall.push_back("Poster " + std::to_string(n));
    wall.push_back("Line one of post " + std::to_string(n));
    wall.push_back("and its second line");
  }
  folder.Write("wnote.dat", DosLines(wall));
  script(host);

  pc::PcSettings settings;
  settings.arguments = {"wall.cfg"};
  settings.working_directory = folder.path().string();
  settings.environment["WALLNOTE_UART2"] = uart;
  pc::ApplyEnvironmentSettings(settings);
  record.code = wall::RunWallnote(host, std::move(settings), &record.error_line);
  host.on_present = nullptr;
  for (const host::ScriptedLine::SentByte& byte : host.line().Sent())
    record.sent.push_back(std::to_string(byte.at_us) + " " + std::to_string(byte.byte));
  record.wall = folder.Read("wnote.dat");
  return record;
}

struct UartSessionCase {
  const char* name;
  int posts;
  Script script;
};
void PrintTo(const UartSessionCase& c, std::ostream* out) { *out << c.name; }

class UartSession : public ::testing::TestWithParam<UartSessionCase> {};

TEST_P(UartSession, TheCallerAndTheSysopCannotTellTheUart) {
  const UartSessionCase& c = GetParam();
  const SessionRecord fifo = RunOn("16550a", c.posts, c.script);
  ASSERT_EQ(fifo.code, 0) << fifo.error_line;
  ASSERT_GT(fifo.sent.size(), 1000u) << "the title and the wall reached the caller";
  for (const char* uart : {"8250", "16450"}) {
    const SessionRecord session = RunOn(uart, c.posts, c.script);
    EXPECT_EQ(session.code, 0) << uart << ": " << session.error_line;
    EXPECT_EQ(session.sent, fifo.sent) << uart << ": the caller's bytes or their times differ";
    EXPECT_EQ(session.screens, fifo.screens) << uart << ": the sysop's screens differ";
    EXPECT_EQ(session.wall, fifo.wall) << uart << ": the wall differs";
  }
}

const std::string kXoff(1, '\x13');
const std::string kXon(1, '\x11');

INSTANTIATE_TEST_SUITE_P(
    Sessions, UartSession,
    ::testing::Values(
        // the whole dialog typed ahead in one burst: a post is saved
        UartSessionCase{"PostTypedAhead", 2,
                        [](host::FakeHost& h) { h.line().ArriveAt(2 * kUsPerSecond, " yHello\rWorld\r\r"); }},
        // the caller's Ctrl-S with the key that starts the wall holds it until Ctrl-Q
        UartSessionCase{"WallHeldByXoff", 11,
                        [](host::FakeHost& h) {
                          h.line().ArriveAt(2 * kUsPerSecond, " " + kXoff);
                          h.line().ArriveAt(3 * kUsPerSecond, kXon);
                          for (int n = 0; n < 2; ++n) h.line().ArriveAt((4 + n) * kUsPerSecond, " ");
                          h.line().ArriveAt(7 * kUsPerSecond, "n");
                        }},
        // the sysop's chat with a caller who types a long line at once
        UartSessionCase{"Chat", 1,
                        [](host::FakeHost& h) {
                          h.TypeExtended(kScanF10, 1000);
                          h.Type("Hello caller", 10);
                          h.line().ArriveAt(3 * kUsPerSecond,
                                            "hi sysop\rand a second line that runs on past the end of the row");
                          h.Type("\x1b", 3000);
                          h.line().ArriveAt(8 * kUsPerSecond, " n");
                        }}),
    [](const ::testing::TestParamInfo<UartSessionCase>& param) { return std::string(param.param.name); });

}  // namespace
