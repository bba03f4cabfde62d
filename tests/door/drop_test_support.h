// Support for the drop-file reader tests: drop files written as BBS packages write them (CR LF
// or LF alone or both mixed), the session fields a reader fills, and a fixture that runs a
// reader on a drop folder of real files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "door/drop_files.h"
#include "door/input.h"
#include "door/startup.h"
#include "harness/door_test.h"
#include "harness/screen_rows.h"

namespace drop_testing {

// How the lines of a text drop file end.
enum class LineEnds { kCrLf, kLf, kMixed };
inline constexpr LineEnds kAllLineEnds[] = {LineEnds::kCrLf, LineEnds::kLf, LineEnds::kMixed};

inline const char* NameOf(LineEnds ends) {
  switch (ends) {
    case LineEnds::kCrLf: return "CR LF";
    case LineEnds::kLf: return "LF";
    case LineEnds::kMixed: return "CR LF and LF mixed";
  }
  return "?";
}

// Every line ended; kMixed ends odd lines with CR LF and even lines with LF alone, but an
// empty line after a CR LF with CR LF too (an LF right after a CR LF is a character).
inline std::string JoinLines(const std::vector<std::string>& lines, LineEnds ends) {
  std::string text;
  bool after_crlf = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool crlf = ends == LineEnds::kCrLf ||
                      (ends == LineEnds::kMixed && (i % 2 == 0 || (lines[i].empty() && after_crlf)));
    text += lines[i] + (crlf ? "\r\n" : "\n");
    after_crlf = crlf;
  }
  return text;
}

// One line of a layout replaced (1-based); lines past the end are added, blank in between.
struct LineChange {
  int line;
  std::string text;
};
inline std::vector<std::string> WithChanges(std::vector<std::string> lines, const std::vector<LineChange>& changes) {
  for (const LineChange& change : changes) {
    const auto index = static_cast<std::size_t>(change.line - 1);
    if (index >= lines.size()) lines.resize(index + 1);
    lines[index] = change.text;
  }
  return lines;
}
// The first `count` lines.
inline std::vector<std::string> FirstLines(std::vector<std::string> lines, std::size_t count) {
  if (count < lines.size()) lines.resize(count);
  return lines;
}

// Drop files of a remote caller as the packages write them.

// The 52-line DOOR.SYS of a caller on COM2 at 38400 with ANSI graphics.
inline std::vector<std::string> DoorSysLines() {
  return {"COM2:",       "38400",        "8",          "1",        "38400", "Y",        "Y",   "Y",
          "Y",           "JOHN DOE",     "ANYTOWN, ST", "555-555-1212", "555-555-1212", "SECRET", "100", "42",
          "12/21/26",    "3600",         "60",         "GR",       "23",    "Y",        "1,2,3,4", "1",
          "12/31/99",    "0",            "0",          "0",        "999",   "C:\\BBS\\FILES.LST", "", "",
          "JOHN DOE",    "",             "",           "12:00",    "Y",     "N",        "Y",   "7",
          "0",           "01/01/80",     "10:00",      "10:05",    "32768", "0",        "0",   "0",
          "Some comment", "0",            "10",         "0"};
}

// The DORINFO1.DEF of a caller on COM1 at 2400 with ANSI graphics.
inline std::vector<std::string> DorinfoLines() {
  return {"MY BBS", "SYSOP", "NAME", "COM1", "2400 BAUD,N,8,1", "0", "JOHN", "DOE", "ANYTOWN, ST", "1", "50", "45",
          "-1"};
}

// The CALLINFO.BBS of a caller on COM1 at 9600 (speed code 3) with ANSI colour.
inline std::vector<std::string> CallinfoLines() {
  return {"JOHN DOE", "3",        "ANYTOWN, ST", "20",       "30",       "COLOR",    "SECRET",   "1234",
          "60",       "1",        "12/21/26",    "10:00",    "10:30",    "0",        "0",        "0",
          "0",        "N",        "Y",           "555-555-1212", "12/21/26", "N",    "Z",        "N",
          "0",        "0",        "0",           "0",        "COM1",     "01/01/70", "10:00",    "ARQ/V42BIS",
          "1",        "MNP",      "1",           "0",        "N"};
}

// The SFDOORS.DAT of a caller on port 1 at 2400 with ANSI graphics.
inline std::vector<std::string> SfdoorsLines() {
  return {"1",     "JOHN DOE", "SECRET", "JOHN",  "2400",  "1",     "60",    "36000", "C:\\SF\\", "TRUE",
          "10",    "0",        "0",      "0",     "0",     "0",     "0",     "0",     "0",        "0",
          "FALSE", "FALSE",    "0",      "19200", "FALSE", "12/21/26", "1"};
}

// The CHAIN.TXT of a caller on port 1 at 2400 with ANSI, 3575 seconds left, written with
// the seconds as a decimal as WWIV does.
inline std::vector<std::string> ChainTxtLines() {
  return {"1",          "JOHNNY",       "JOHN DOE",  "",          "25",     "M",      "    0.00", "12/21/26",
          "80",         "25",           "255",       "0",         "0",      "1",      "1",        "    3575.00",
          "C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\", "050101.LOG", "2400", "1", "MY BBS", "SYSOP", "36000",
          "0",          "0",            "0",         "0",         "0",      "0",      "8N1"};
}

// The TRIBBS.SYS of a caller on port 2 at 14400 with ANSI graphics.
inline std::vector<std::string> TribbsLines() {
  return {"1",  "JOHN DOE", "SECRET", "10",     "N",      "Y",    "60", "555-555-1212", "ANYTOWN, ST", "01/01/70",
          "1",  "2",        "14400",  "38400",  "Y",      "Y",    "MY BBS", "SYSOP", "JOHNNY"};
}

// The DOOR32.SYS of a telnet caller on socket 5 at 38400 with ANSI, on node 3, as Synchronet
// writes it: the real name on line 6, the handle JOHN DOE that the caller goes by on line 7.
inline std::vector<std::string> Door32Lines() {
  return {"2", "5", "38400", "Synchronet 3.19b", "12", "Jonathan Doe", "JOHN DOE", "100", "60", "1", "3"};
}

// The DoorSession fields that drop-file readers fill.
struct Caller {
  std::string UserName;
  std::int16_t SecurityLevel = 0;
  std::int16_t TimeAllowed = 60;
  bool Graphics = true;
  std::int32_t BaudRate = 0;
  std::int16_t ComPort = 0;
  friend bool operator==(const Caller&, const Caller&) = default;
};
inline void PrintTo(const Caller& c, std::ostream* out) {
  *out << "{UserName \"" << c.UserName << "\", SecurityLevel " << c.SecurityLevel << ", TimeAllowed "
       << c.TimeAllowed << ", Graphics " << (c.Graphics ? "true" : "false") << ", BaudRate " << c.BaudRate
       << ", ComPort " << c.ComPort << "}";
}
inline Caller CallerOf(const door::DoorSession& s) {
  return Caller{s.UserName.str(), s.SecurityLevel, s.TimeAllowed, s.Graphics, s.BaudRate, s.ComPort};
}

using Reader = void (*)(door::Door&);

// A door whose drop folder is "d:\bbs\", drive D being the test's temporary folder, so the
// messages show a DOS path; the files lie in <folder>/bbs/.
class DropFileTest : public testing_support::DoorTest {
 protected:
  static constexpr const char* kDropDir = "d:\\bbs\\";
  static constexpr const char* kShownDropDir = "D:\\BBS\\";

  void SetUp() override { Restart(); }

  // Fresh records with the drop folder set.
  void Restart() {
    settings.drive_roots['D'] = folder.path().string();
    Start();
    door->config.DropFileDir = kDropDir;
  }
  void WriteDropFile(const std::string& name, const std::string& bytes) { folder.Write("bbs/" + name, bytes); }
  std::string HostPathOf(const std::string& name) const { return (folder.path() / "bbs" / name).string(); }

  // Runs the reader; true when it returned, false when it ended the program.
  bool ReadsThrough(Reader reader) {
    return !Halts([&] { reader(*door); });
  }
  // The first screen row, where a message of the reader stands, without trailing blanks.
  std::string MessageRow() const { return ScreenText(1, 1); }
  // A message that may have wrapped onto the following rows.
  std::string WrappedMessage() const {
    std::string text = ScreenRow(1) + ScreenRow(2) + ScreenRow(3);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Writes the lines as `file` with each kind of line end in turn, and expects the reader to
  // return with these fields each time.
  void ExpectReads(Reader reader, const std::string& file, const std::vector<std::string>& lines,
                   const Caller& expected) {
    for (LineEnds ends : kAllLineEnds) {
      SCOPED_TRACE(NameOf(ends));
      Restart();
      WriteDropFile(file, JoinLines(lines, ends));
      ASSERT_TRUE(ReadsThrough(reader)) << "ended with: " << MessageRow();
      EXPECT_EQ(CallerOf(door->session), expected);
    }
  }
  // The same, expecting the reader to end the program with exit code 0 and this message.
  void ExpectMessage(Reader reader, const std::string& file, const std::vector<std::string>& lines,
                     const std::string& message) {
    for (LineEnds ends : kAllLineEnds) {
      SCOPED_TRACE(NameOf(ends));
      Restart();
      WriteDropFile(file, JoinLines(lines, ends));
      ASSERT_FALSE(ReadsThrough(reader)) << "read as " << ::testing::PrintToString(CallerOf(door->session));
      EXPECT_EQ(halt_code, 0);
      EXPECT_EQ(MessageRow(), message);
      EXPECT_EQ(pc->bell_count, 2);
    }
  }
};

// A drop file laid out from a package's usual file with some lines changed or cut off.
struct LayoutCase {
  const char* name;
  std::vector<LineChange> changes;
  Caller expected;
  std::size_t kept_lines = static_cast<std::size_t>(-1);  // the file ends after this many lines
};
inline void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// The door's start-up from a command line, run through the program's end path up to its first
// wait for a key, which the sysop's F9 ends a while later; the sysop's status rows as last
// shown are kept.
class StartupToF9Test : public testing_support::DoorTest {
 protected:
  static constexpr std::uint8_t kF9 = 0x43;  // the sysop's quit key
  static constexpr std::int64_t kF9Delay_ms = 2000;
  static constexpr int kStatusRow1 = 24;
  static constexpr int kStatusRow2 = 25;

  // Returns the exit code.
  int RunStartupToF9(const std::vector<std::string>& arguments) {
    host.on_present = [this](const host::FakeHost& h) {
      const std::string row = testing_support::ScreenRowOf(h.LastScreen().data(), kStatusRow1);
      if (row.find_first_not_of(' ') == std::string::npos) return;
      status_row1 = row;
      status_row2 = testing_support::ScreenRowOf(h.LastScreen().data(), kStatusRow2);
    };
    // Pressed after a while, so that the waiting door shows its screen first.
    host.TypeExtended(kF9, kF9Delay_ms);
    Start(arguments);
    return RunToEnd([&] {
      door::DoorStartup(*door);
      door::DoorGetKey(*door);
    });
  }
  std::string status_row1 = std::string(80, ' '), status_row2 = std::string(80, ' ');
};

// The row's name, for parameterised tests.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

}  // namespace drop_testing
