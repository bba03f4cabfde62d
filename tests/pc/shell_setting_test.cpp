// WALLNOTE_SHELL: the values it takes, the plain failure for any other, and the program the
// sysop's Alt+D then runs with COMSPEC and SHELL around it.
#include "pc/shell_setting.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

using Kind = pc::ShellSetting::Kind;

// The outcome expected for one value of the setting. An empty value and a rejected one both give
// kNone, so ok is what tells "no shell asked for" from "value not understood".
struct ParseCase {
  const char* name;
  const char* value;
  Kind kind;
  const char* program;
  bool ok;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ShellSettingParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ShellSettingParse, TakesOnAndAbsolutePathsOnly) {
  const ParseCase& c = GetParam();
  const pc::ShellSetting setting = pc::ParseShellSetting(c.value);
  EXPECT_EQ(setting.kind, c.kind);
  // Empty for "on" as well: that value names no program itself, and the choice is left to the
  // environment.
  EXPECT_EQ(setting.program, c.program);
  EXPECT_EQ(setting.Ok(), c.ok) << setting.failure;
}

// Capitals are accepted but blanks are not trimmed: "ON" passes and "on " fails. A blank inside a
// path belongs to it, so "/opt/my shell" stays one program. Each name becomes part of a test name,
// so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Values, ShellSettingParse,
    ::testing::Values(ParseCase{"Empty", "", Kind::kNone, "", true},
                      ParseCase{"On", "on", Kind::kShellOfComspec, "", true},
                      ParseCase{"OnInCapitals", "ON", Kind::kShellOfComspec, "", true},
                      ParseCase{"AbsolutePath", "/bin/bash", Kind::kProgram, "/bin/bash", true},
                      ParseCase{"PathWithBlanks", "/opt/my shell", Kind::kProgram, "/opt/my shell", true},
                      ParseCase{"RelativePath", "bin/bash", Kind::kNone, "", false},
                      ParseCase{"BareName", "bash", Kind::kNone, "", false},
                      ParseCase{"Yes", "yes", Kind::kNone, "", false},
                      ParseCase{"Off", "off", Kind::kNone, "", false},
                      ParseCase{"OnWithABlank", "on ", Kind::kNone, "", false},
                      ParseCase{"DosPath", "C:\\COMMAND.COM", Kind::kNone, "", false}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

TEST(ShellSettingFailure, NamesTheSettingAndTheValuesItTakes) {
  // The whole message is compared, the rejected value in quotes included, so any rewording has to
  // be made here too.
  EXPECT_EQ(pc::ParseShellSetting("yes").failure,
            "WALLNOTE_SHELL is \"yes\": it is neither \"on\" (the shell COMSPEC or SHELL names) nor a program's "
            "absolute path such as /bin/bash; unset or empty, Alt+D runs no shell");
}

struct ProgramCase {
  const char* name;
  std::map<std::string, std::string> environment;
  // nullopt when no shell may be run.
  std::optional<std::string> program;
};
void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class ShellProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ShellProgram, IsTheOneTheSysopTurnedOn) {
  host::FakeHost host;
  pc::PcSettings settings;
  // Filled in before the machine is built, since the constructor is what receives the settings.
  settings.environment = GetParam().environment;
  pc::Pc machine(host, settings);
  EXPECT_EQ(machine.dos.ShellProgram(), GetParam().program);
}

using Env = std::map<std::string, std::string>;

// With "on", COMSPEC's /bin/dash beats SHELL's /bin/zsh, SHELL serves when COMSPEC is absent, and
// /bin/sh is the last resort. Unset, empty or junk gives no program even though COMSPEC names one.
INSTANTIATE_TEST_SUITE_P(
    Settings, ShellProgram,
    ::testing::Values(
        ProgramCase{"UnsetRunsNone", Env{{"COMSPEC", "/bin/dash"}, {"SHELL", "/bin/zsh"}}, std::nullopt},
        ProgramCase{"EmptyRunsNone", Env{{"WALLNOTE_SHELL", ""}, {"COMSPEC", "/bin/dash"}}, std::nullopt},
        ProgramCase{"JunkRunsNone", Env{{"WALLNOTE_SHELL", "yes"}, {"COMSPEC", "/bin/dash"}}, std::nullopt},
        ProgramCase{"OnTakesComspec", Env{{"WALLNOTE_SHELL", "on"}, {"COMSPEC", "/bin/dash"}, {"SHELL", "/bin/zsh"}},
                    "/bin/dash"},
        ProgramCase{"OnThenTheLoginShell", Env{{"WALLNOTE_SHELL", "on"}, {"SHELL", "/bin/zsh"}}, "/bin/zsh"},
        ProgramCase{"OnThenBinSh", Env{{"WALLNOTE_SHELL", "on"}}, "/bin/sh"},
        ProgramCase{"APathWinsOverComspec", Env{{"WALLNOTE_SHELL", "/bin/bash"}, {"COMSPEC", "/bin/dash"}},
                    "/bin/bash"}),
    [](const ::testing::TestParamInfo<ProgramCase>& param) { return std::string(param.param.name); });

}  // namespace
