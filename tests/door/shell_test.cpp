// The drop to DOS (Alt+D) with a remote caller and a fake shell: what the caller is told,
// the sysop's screen during and after the shell, both screens put back, the vectors handed
// back and taken again, the drive and directory restored, the caller's bytes kept for the
// next waits, a shell that cannot start, no sysop's terminal, a directory removed meanwhile;
// and the screen save beneath.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/chat_test_support.h"
#include "door/output.h"
#include "door/screen_save.h"
#include "door/shell.h"
#include "pc/runtime.h"
#include "pc/shell_setting.h"

namespace {

using namespace chat_testing;

const std::string kToldTheCaller = kYellow + LineEnd(kYellow) + "Your sysop has dropped to DOS....." + LineEnd(kYellow);

class ShellTest : public RemoteChatTest {
 protected:
  ShellTest() { settings.environment[std::string(pc::kShellSettingName)] = "on"; }
  void StartWithPicture() {
    StartRemote();
    door::DoorSetColor(*door, 12, 0);
    door::DoorWriteLine(*door, "The wall before the shell");
    door::DoorSetColor(*door, 15, 4);
    door::DoorWrite(*door, "white on red");
    for (int column = 1; column <= 80; ++column) pc->video.Put(column, 23, static_cast<std::uint8_t>('A' + column % 26), 0x1E);
    sent_before_ = Sent().size();
    before_ = LocalPicture();
  }

  std::size_t sent_before_ = 0;
  TerminalPicture before_;
};

// The caller is told in yellow after an empty line; the sysop's output window shows only
// the way back while the shell runs with DOS's vectors; afterwards both screens show rows
// 1-23 as before (row 23 without its last two columns), the cursor and colour are back, the
// status line is current and the run time holds its vectors again.
TEST_F(ShellTest, TheRoundTripPutsBothScreensBack) {
  StartWithPicture();
  std::string during_rows;
  std::string status_during;
  bool dos_had_the_vectors = true;
  host.program_body = [&] {
    during_rows = ScreenText(1, 23);
    status_during = ScreenRow(25);
    for (const std::uint8_t vector : pc::kRuntimeVectors)
      if (pc->cpu.vectors.Get(vector) != pc::BiosHandlerOf(vector)) dos_had_the_vectors = false;
    EXPECT_EQ(SentFrom(sent_before_), kToldTheCaller) << "all the caller sees of the shell";
  };
  host.program_duration_us = 5 * 60 * kUsPerSecond;
  SysopPresses(kScanAltD);
  SysopTypes("z", 100);
  EXPECT_EQ(GetKey(), 'z');

  ASSERT_EQ(host.ProgramsRun().size(), 1u);
  EXPECT_EQ(host.ProgramsRun()[0].program, "/bin/sh");
  EXPECT_TRUE(host.ProgramsRun()[0].arguments.empty());
  EXPECT_EQ(std::filesystem::path(host.ProgramsRun()[0].working_directory), folder.path());
  EXPECT_EQ(during_rows, "Type EXIT to return to the door....." + std::string(22, '\n'));
  EXPECT_NE(status_during.find("Time Left : 60"), std::string::npos) << "the status line stays during the shell";
  EXPECT_TRUE(dos_had_the_vectors);
  EXPECT_TRUE(pc->runtime.HoldsVectors());

  ExpectPictureAsReplayed(LocalPicture(), before_, "the sysop's screen");
  ExpectPictureAsReplayed(CallersTerminal(Sent()), before_, "the caller's screen");
  EXPECT_EQ(pc->console.TextAttr(), 0x4F);
  EXPECT_NE(ScreenRow(24).find("Time On  :   5"), std::string::npos) << "the minutes in the shell count";
  EXPECT_NE(ScreenRow(25).find("Time Left : 55"), std::string::npos);
  const std::string after = SentFrom(sent_before_);
  // the colour back, the clear, then the replay from its first cell's colour
  const std::string way_back = "\x1b[0;1;37;41m\x1b[2J\x1b[0;1;31;40mThe wall";
  EXPECT_EQ(after.substr(kToldTheCaller.size(), way_back.size()), way_back);
  const std::string way_out_end = "\x1b[0;1;37;41m \b" + At(2, 13);
  EXPECT_EQ(after.substr(after.size() - way_out_end.size()), way_out_end);
}

// Whatever the shell did to the current drive and directory, the door's are made current
// again.
TEST_F(ShellTest, TheDriveAndDirectoryAreRestored) {
  StartWithPicture();
  std::filesystem::create_directories(folder.path() / "elsewhere");
  const int drive_before = pc->dos.CurrentDrive();
  const std::string directory_before = pc->dos.CurrentDirectory();
  pc->dos.SetDriveRoot('D', folder.path().string());
  host.program_body = [&] {
    ASSERT_EQ(pc->dos.ChangeDirectory("elsewhere"), 0);
    ASSERT_EQ(pc->dos.SetCurrentDrive(3), 0);
  };
  SysopPresses(kScanAltD);
  SysopTypes("z", 100);
  EXPECT_EQ(GetKey(), 'z');
  EXPECT_EQ(pc->dos.CurrentDrive(), drive_before);
  EXPECT_EQ(pc->dos.CurrentDirectory(), directory_before);
  EXPECT_EQ(std::filesystem::path(pc->dos.HostWorkingDirectory()), folder.path());
}

// Bytes the caller sends while the shell runs, more than the receive ring holds, are read
// by the next waits, in order.
TEST_F(ShellTest, TheCallersBytesWaitForTheNextWaits) {
  StartWithPicture();
  std::string typed;
  for (int n = 0; n < 1500; ++n) typed.push_back(static_cast<char>('a' + n % 26));
  host.program_body = [&] { host.line().ArriveAt(host.ElapsedUs() + kUsPerSecond, typed); };
  host.program_duration_us = 60 * kUsPerSecond;
  SysopPresses(kScanAltD);
  EXPECT_EQ(GetKey(), 'a');
  std::string read = "a";
  while (read.size() < typed.size()) read.push_back(static_cast<char>(GetKey()));
  EXPECT_EQ(read, typed);
}

struct NoShellCase {
  const char* name;
  bool starts;
  bool terminal;
};
void PrintTo(const NoShellCase& c, std::ostream* out) { *out << c.name; }

class NoShell : public ShellTest, public ::testing::WithParamInterface<NoShellCase> {};

// A shell that cannot start: the caller is told, and the door carries on at once with both
// screens put back. No sysop's terminal to start it on: nothing happens at all.
TEST_P(NoShell, TheDoorCarriesOn) {
  StartWithPicture();
  host.program_starts = GetParam().starts;
  host.SetHasTerminal(GetParam().terminal);
  host.program_duration_us = 60 * kUsPerSecond;
  const std::int64_t start_us = host.ElapsedUs();
  const std::string screen_before = ScreenText();
  if (GetParam().terminal) {
    SysopPresses(kScanAltD);
    SysopTypes("z", 100);
    EXPECT_EQ(GetKey(), 'z');
  } else {
    EXPECT_FALSE(Halts([&] { door::DropToDos(*door); }));
  }
  EXPECT_EQ(host.ProgramsRun().size(), GetParam().terminal ? 1u : 0u);
  EXPECT_LT(host.ElapsedUs() - start_us, kUsPerSecond);
  if (GetParam().terminal) {
    ExpectPictureAsReplayed(LocalPicture(), before_, "the sysop's screen");
    ExpectPictureAsReplayed(CallersTerminal(Sent()), before_, "the caller's screen");
    EXPECT_EQ(SentFrom(sent_before_).substr(0, kToldTheCaller.size()), kToldTheCaller);
  } else {
    EXPECT_EQ(ScreenText(), screen_before);
    EXPECT_EQ(SentFrom(sent_before_), "") << "a shell that will not run is not told of";
  }
  EXPECT_TRUE(pc->runtime.HoldsVectors());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoShell,
                         ::testing::Values(NoShellCase{"CannotStart", false, true},
                                           NoShellCase{"NoSysopsTerminal", true, false}),
                         [](const ::testing::TestParamInfo<NoShellCase>& param) { return std::string(param.param.name); });

struct SettingCase {
  const char* name;
  const char* value;  // nullptr: WALLNOTE_SHELL unset
  const char* program;  // nullptr: no shell runs
};
void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }

class ShellSetting : public ShellTest, public ::testing::WithParamInterface<SettingCase> {};

// The shell is the sysop's to turn on: without WALLNOTE_SHELL (or with a value the door does
// not know) Alt+D does nothing and the caller is told of no shell; with it the shell named
// runs.
TEST_P(ShellSetting, AltDRunsOnlyTheShellTheSysopNamed) {
  const SettingCase& c = GetParam();
  settings.environment.erase(std::string(pc::kShellSettingName));
  if (c.value != nullptr) settings.environment[std::string(pc::kShellSettingName)] = c.value;
  settings.environment["COMSPEC"] = "/bin/dash";
  StartWithPicture();
  const std::string screen_before = ScreenText();
  SysopPresses(kScanAltD);
  SysopTypes("z", 100);
  EXPECT_EQ(GetKey(), 'z');
  if (c.program == nullptr) {
    EXPECT_TRUE(host.ProgramsRun().empty());
    EXPECT_EQ(SentFrom(sent_before_), "") << "a shell that will not run is not told of";
    EXPECT_EQ(ScreenText(), screen_before);
  } else {
    ASSERT_EQ(host.ProgramsRun().size(), 1u);
    EXPECT_EQ(host.ProgramsRun()[0].program, c.program);
    EXPECT_EQ(SentFrom(sent_before_).substr(0, kToldTheCaller.size()), kToldTheCaller);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ShellSetting,
                         ::testing::Values(SettingCase{"Unset", nullptr, nullptr}, SettingCase{"Empty", "", nullptr},
                                           SettingCase{"Junk", "yes", nullptr},
                                           SettingCase{"RelativePath", "bin/bash", nullptr},
                                           SettingCase{"OnTakesComspec", "on", "/bin/dash"},
                                           SettingCase{"AnAbsolutePath", "/bin/bash", "/bin/bash"}),
                         [](const ::testing::TestParamInfo<SettingCase>& param) { return std::string(param.param.name); });

// A directory removed while the shell ran ends the program with the run-time error of the
// failed change and a plain line; the shutdown still runs.
TEST_F(ShellTest, ARemovedDirectoryEndsWithARunTimeError) {
  std::filesystem::create_directories(folder.path() / "doors");
  settings.working_directory = (folder.path() / "doors").string();
  folder.Write("doors/door.cfg", testing_support::DosLines({"GAP", "..\\bbs", "Test BBS", "unused", "0"}));
  folder.Write("bbs/DOOR.SYS", drop_testing::JoinLines(drop_testing::DoorSysLines(), drop_testing::LineEnds::kCrLf));
  door_run.reset();
  door_run = std::make_unique<door::DoorRun>(host, [&] {
    pc::PcSettings run_settings = settings;
    run_settings.arguments = {"door.cfg"};
    return run_settings;
  }());
  Attach(*door_run);
  host.program_body = [&] { std::filesystem::remove_all(folder.path() / "doors"); };
  SysopPresses(kScanAltD);
  const int code = RunToEnd([&] {
    door::DoorStartup(*door);
    door::DoorGetKey(*door);
  });
  EXPECT_EQ(code, pc::runtime_error::kPathNotFound);
  EXPECT_NE(pc->runtime.ErrorLine().find("run-time error 3 (path not found): the door's directory "), std::string::npos)
      << pc->runtime.ErrorLine();
  EXPECT_NE(pc->runtime.ErrorLine().find("DOORS cannot be entered again after the shell"), std::string::npos);
  EXPECT_FALSE(machine->com.PortOpen) << "the shutdown ran";
  EXPECT_FALSE(pc->runtime.HoldsVectors());
}

// --- the screen save

TEST_F(ShellTest, SaveAndRestoreCopyRectanglesRowByRow) {
  StartRemote();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      pc->video.Put(column, row, static_cast<std::uint8_t>(row * 3 + column), static_cast<std::uint8_t>(row));
  std::array<std::uint8_t, 3 * 2 * 2> buffer{};
  door::SaveScreenRect(*door, door::ScreenRect{79, 24, 80, 25}, buffer);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 12>{72 + 79, 24, 72 + 80, 24, 75 + 79, 25, 75 + 80, 25, 0, 0, 0, 0}));
  door::RestoreScreenRect(*door, door::ScreenRect{1, 1, 2, 2}, buffer);
  EXPECT_EQ(CharacterAt(1, 1), 72 + 79);
  EXPECT_EQ(AttributeAt(2, 1), 24);
  EXPECT_EQ(CharacterAt(1, 2), 75 + 79);
  EXPECT_EQ(AttributeAt(2, 2), 25);
  EXPECT_EQ(CharacterAt(3, 1), 1 * 3 + 3) << "outside the rectangle";
  // a rectangle off the screen or longer than the buffer copies only what fits
  std::array<std::uint8_t, 4> small{9, 9, 9, 9};
  door::SaveScreenRect(*door, door::ScreenRect{80, 25, 81, 26}, small);
  EXPECT_EQ(small, (std::array<std::uint8_t, 4>{75 + 80, 25, 9, 9}));
  door->session.VideoSegment = pc::kMonoTextSegment;
  door::SaveScreenRect(*door, door::ScreenRect{80, 25, 80, 25}, small);
  EXPECT_EQ(small[0], 75 + 80) << "the monochrome segment names the same screen";
}

}  // namespace
