// Support for the chat and shell tests: a remote caller on COM2 at 38400 started through the
// door's start-up, keys and line bytes scripted at times of the virtual clock, the caller's
// received bytes, and the caller's screen as an ANSI terminal of 23 rows draws those bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/ansi_interpreter.h"
#include "door/door_run.h"
#include "door/drop_test_support.h"
#include "door/startup.h"
#include "harness/door_test.h"
#include "harness/screen_rows.h"
#include "host/fake_host.h"
#include "door/input.h"
#include "machine/com_port.h"

namespace chat_testing {

inline constexpr std::int64_t kUsPerMs = 1000;
inline constexpr std::int64_t kUsPerSecond = 1'000'000;
inline constexpr std::uint8_t kScanF6 = 0x40;
inline constexpr std::uint8_t kScanF9 = 0x43;
inline constexpr std::uint8_t kScanF10 = 0x44;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanAltD = 0x20;
inline constexpr int kGraphicsLine = 20;  // DOOR.SYS: "GR" for ANSI graphics

// Colour sequences as the caller receives them.
inline const std::string kGrey = "\x1b[0;37;40m";
inline const std::string kWhite = "\x1b[0;1;37;40m";
inline const std::string kYellow = "\x1b[0;1;33;40m";
inline const std::string kLightGreen = "\x1b[0;1;32;40m";
inline const std::string kLightCyan = "\x1b[0;1;36;40m";
inline const std::string kLightMagenta = "\x1b[0;1;35;40m";
inline const std::string kCrLf = "\r\n";

inline std::string At(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }
// A line end as DoorWriteLine sends it with `colour` current.
inline std::string LineEnd(const std::string& colour) { return kGrey + kCrLf + colour; }

// What an ANSI terminal of 80 x 23 shows after the bytes: its rows and attributes.
struct TerminalPicture {
  std::vector<std::string> rows;                 // rows 1-23
  std::vector<std::vector<std::uint8_t>> attributes;
  int cursor_column = 0;
  int cursor_row = 0;
};

inline TerminalPicture CallersTerminal(const std::string& bytes) {
  host::FakeHost terminal_host;
  door::DoorRun terminal(terminal_host, pc::PcSettings{});
  terminal.pc.console.Window(1, 1, 80, 23);
  for (const char c : bytes) door::AnsiPutChar(terminal.door.ansi, terminal.pc.console, static_cast<std::uint8_t>(c));
  TerminalPicture picture;
  for (int row = 1; row <= 23; ++row) {
    picture.rows.push_back(testing_support::ScreenRowOf(terminal.pc.video.bytes.data(), row));
    std::vector<std::uint8_t> attributes;
    for (int column = 1; column <= 80; ++column) attributes.push_back(terminal.pc.video.Attribute(column, row));
    picture.attributes.push_back(attributes);
  }
  picture.cursor_column = terminal.pc.console.WhereX();
  picture.cursor_row = terminal.pc.console.WhereY();
  return picture;
}

// The rows of `got` equal those of `wanted`, and so do the attributes, except the last two
// cells of row 23, which a replay leaves blank.
inline void ExpectPictureAsReplayed(const TerminalPicture& got, const TerminalPicture& wanted, const char* whose) {
  std::vector<std::string> rows = wanted.rows;
  rows[22].replace(78, 2, "  ");
  EXPECT_EQ(got.rows, rows) << whose;
  for (std::size_t row = 0; row < 23; ++row)
    for (std::size_t column = 0; column < (row == 22 ? 78u : 80u); ++column)
      ASSERT_EQ(got.attributes[row][column], wanted.attributes[row][column])
          << whose << ": row " << row + 1 << " column " << column + 1;
  EXPECT_EQ(got.cursor_column, wanted.cursor_column) << whose;
  EXPECT_EQ(got.cursor_row, wanted.cursor_row) << whose;
}

class RemoteChatTest : public testing_support::DoorTest {
 protected:
  RemoteChatTest() { host.AttachLine(true); }

  // Starts the door for the DOOR.SYS caller on COM2 at 38400 (graphics unless `graphics`
  // is false).
  void StartRemote(bool graphics = true) {
    using namespace drop_testing;
    folder.Write("door.cfg", testing_support::DosLines({"GAP", "bbs", "Test BBS", "unused", "0"}));
    folder.Write("bbs/DOOR.SYS",
                 JoinLines(WithChanges(DoorSysLines(), {{kGraphicsLine, graphics ? "GR" : "NG"}}), LineEnds::kCrLf));
    Start({"door.cfg"});
    ASSERT_FALSE(Halts([&] { door::DoorStartup(*door); })) << pc->runtime.ErrorLine();
    ASSERT_TRUE(machine->com.PortOpen);
  }

  // The sysop's keys: the first `first_gap_ms` after the key before it was taken, each
  // further one `gap_ms` after the one before.
  void SysopTypes(const std::string& text, std::int64_t first_gap_ms = 10, std::int64_t gap_ms = 10) {
    for (std::size_t n = 0; n < text.size(); ++n) host.Type(text.substr(n, 1), n == 0 ? first_gap_ms : gap_ms);
  }
  void SysopPresses(std::uint8_t scan, std::int64_t gap_ms = 10) { host.TypeExtended(scan, gap_ms); }
  // The caller's bytes at a time after the test's start.
  void CallerSendsAt(std::int64_t at_ms, const std::string& bytes) { host.line().ArriveAt(at_ms * kUsPerMs, bytes); }

  std::string Sent() const { return const_cast<host::FakeHost&>(host).line().SentText(); }
  std::string SentFrom(std::size_t from) const { return Sent().substr(from); }

  // Runs one DoorGetKey (the chat runs inside it on F10); the key it returns, or -1 when the
  // program ended (the exit code is then in halt_code).
  int GetKey() {
    int key = -1;
    if (Halts([&] { key = door::DoorGetKey(*door); })) return -1;
    return key;
  }

  // Rows 1-23 and attributes of the live local screen, as a picture to compare.
  TerminalPicture LocalPicture() const {
    TerminalPicture picture;
    for (int row = 1; row <= 23; ++row) {
      picture.rows.push_back(ScreenRow(row));
      std::vector<std::uint8_t> attributes;
      for (int column = 1; column <= 80; ++column) attributes.push_back(AttributeAt(column, row));
      picture.attributes.push_back(attributes);
    }
    picture.cursor_column = pc->console.WhereX();
    picture.cursor_row = pc->console.WhereY();
    return picture;
  }
};

}  // namespace chat_testing
