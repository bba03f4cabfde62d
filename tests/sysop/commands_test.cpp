// The table of commands against what the sysop reads: the man page's synopsis, --help, the
// refusal of a word that does not belong, and which command a command line chooses.
#include "sysop/commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sysop/check/check.h"
#include "sysop/import.h"
#include "sysop/list.h"
#include "sysop/remove.h"
#include "sysop/status.h"

namespace {

// The synopsis of the man page, one line of plain words per form: the font macros and the
// escapes taken off, "[ IBBS ]" as "[IBBS]".
std::vector<std::string> ManSynopsis() {
  std::ifstream file(WALLNOTE_MAN_PAGE);
  EXPECT_TRUE(file.is_open()) << WALLNOTE_MAN_PAGE;
  std::vector<std::string> forms;
  std::string line;
  bool in_synopsis = false;
  std::string form;
  while (std::getline(file, line)) {
    if (line.rfind(".SH", 0) == 0) {
      if (in_synopsis) break;
      in_synopsis = line == ".SH SYNOPSIS";
      continue;
    }
    if (!in_synopsis) continue;
    if (line == ".br") {
      forms.push_back(form);
      form.clear();
      continue;
    }
    line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ ?)"), "");
    line = std::regex_replace(line, std::regex(R"(\\f[IPBR]|")"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    form += (form.empty() ? "" : " ") + line;
  }
  if (!form.empty()) forms.push_back(form);
  for (std::string& each : forms) {
    each = std::regex_replace(each, std::regex(" +"), " ");
    each = std::regex_replace(each, std::regex(R"(\[ )"), "[");
    each = std::regex_replace(each, std::regex(R"( \])"), "]");
  }
  return forms;
}

// The man page's form of a command: "wallnote CONFIG" and its word, or the session's form.
const std::string* ManFormOf(const std::vector<std::string>& forms, const wall::Command& command) {
  const std::string lead = "wallnote CONFIG";
  for (const std::string& form : forms) {
    if (form.rfind(lead, 0) != 0) continue;
    const std::string rest = form.substr(lead.size());
    const bool session_form = rest.empty() || rest.rfind(" [", 0) == 0;
    if (command.word.empty() ? session_form : rest.rfind(" " + std::string(command.word), 0) == 0) return &form;
  }
  return nullptr;
}

TEST(CommandTable, TheManPageShowsEveryCommandAsTheTableHasIt) {
  const std::vector<std::string> forms = ManSynopsis();
  ASSERT_FALSE(forms.empty());
  for (const wall::Command& command : wall::Commands()) {
    const std::string* form = ManFormOf(forms, command);
    ASSERT_NE(form, nullptr) << "the man page's synopsis has no form of " << wall::UsageLine(command);
    const bool shows_mode_word = form->find("[IBBS]") != std::string::npos;
    EXPECT_EQ(shows_mode_word, command.mode_word == wall::ModeWord::kOptional) << *form;
  }
  // and no form of a command the table does not have
  for (const std::string& form : forms) {
    std::smatch word;
    if (!std::regex_search(form, word, std::regex("^wallnote CONFIG (--[a-z]+)"))) continue;
    EXPECT_FALSE(wall::CommandNamed(word[1].str()).word.empty()) << "the table has no command " << word[1];
  }
}

TEST(CommandTable, HelpShowsEachUsageLineOnceAndEachCommandsLines) {
  const std::string help = wall::HelpText();
  for (const wall::Command& command : wall::Commands()) {
    const std::string usage = wall::UsageLine(command) + "\n";
    const std::size_t at = help.find(usage);
    ASSERT_NE(at, std::string::npos) << usage;
    EXPECT_EQ(help.find(usage, at + 1), std::string::npos) << usage;
    if (command.word.empty()) continue;
    EXPECT_EQ(command.help.rfind("  " + std::string(command.word), 0), 0u) << command.word;
    EXPECT_EQ(help.find(command.help), help.find(command.help, 0)) << command.word;
    EXPECT_EQ(help.find(command.help, help.find(command.help) + 1), std::string::npos) << command.word;
  }
  EXPECT_EQ(help.rfind("usage: wallnote CONFIG-FILE [/L | IRQ] [IBBS]\n", 0), 0u);
}

TEST(CommandTable, ACommandLineChoosesItsCommand) {
  struct Case {
    std::vector<std::string> arguments;
    std::string chosen;  // the word; empty for the session
  };
  const Case cases[] = {
      {{"wall.cfg"}, ""},
      {{"wall.cfg", "/L", "IBBS"}, ""},
      {{"--list"}, ""},  // the first word is the configuration file
      {{"wall.cfg", "--list"}, wall::kListWord},
      {{"wall.cfg", "IBBS", "--remove", "3"}, wall::kRemoveWord},
      {{"wall.cfg", "--import"}, wall::kImportWord},
      {{"wall.cfg", "--list", "--check"}, wall::kCheckWord},
      {{"wall.cfg", "--status", "--export", "json"}, "--export"},
      {{"wall.cfg", "--import", "--status"}, wall::kStatusWord},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(std::string(wall::ChosenCommand(each.arguments).word), each.chosen) << each.arguments.back();
  }
}

TEST(CommandTable, AWordThatDoesNotBelongIsRefusedAsTheCommandTakesWords) {
  EXPECT_EQ(wall::WordDoesNotBelong("\"x\"", wall::CommandNamed(wall::kStatusWord)),
            "the word \"x\" does not belong with --status, which takes IBBS only");
  EXPECT_EQ(wall::WordDoesNotBelong("\"x\"", wall::CommandNamed(wall::kCheckWord)),
            "the word \"x\" does not belong with --check, which takes IBBS only");
  EXPECT_EQ(wall::WordDoesNotBelong("\"x\"", wall::CommandNamed(wall::kRemoveWord)),
            "the word \"x\" does not belong with --remove");
}

}  // namespace
