// The program's commands, one entry each: the words that choose it, its usage line, whether it
// takes the mode word IBBS, what it needs of the composition, its lines of --help, and its
// run. The program dispatches through the table; --help, the man page's synopsis and the
// refusal of a word that does not belong come from it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "pc/pc.h"
#include "sysop/check/check.h"

namespace wall {

// How a command takes the mode word IBBS.
enum class ModeWord {
  kNotTaken,  // the words after the command are its own
  kOptional,  // IBBS for InterBBS mode, shown as [IBBS] in its usage line
  kImplied,   // always InterBBS mode; IBBS is taken and changes nothing
};

// What a command's run hands back for the composition to show once the host is finished.
struct CommandOutput {
  std::string output;      // for standard output
  std::string error_line;  // a run-time error's line, for standard error
  std::string notice;      // the door's last message (code page 437), for standard error
};

struct Command {
  // The word after the configuration file that chooses it; empty for the caller's session.
  std::string_view word;
  // Its words after `word` in the usage line.
  std::string_view arguments;
  ModeWord mode_word = ModeWord::kNotTaken;
  // Its refusal of a word says that it takes IBBS only.
  bool takes_mode_word_only = false;
  // Of two command words on a command line the one of lower precedence runs.
  int precedence = 0;
  // A WALLNOTE_ setting the door does not take refuses the command before it runs.
  bool settings_checked = true;
  // It runs the caller's session: the caller's line, the sysop's terminal and console.
  bool session_host = false;
  // It is given what the composition knows of the host (the check).
  bool host_facts = false;
  // Its lines of --help below the usage, each ending in a line end.
  std::string_view help;
  int (*run)(host::Host& host, pc::PcSettings settings, const HostFacts& facts, CommandOutput& out) = nullptr;
};

// Every command, in the order --help shows them, the session first.
std::span<const Command> Commands();
// The command that the command line chooses: of the command words after the configuration
// file, the one of lowest precedence; the session when there is none.
const Command& ChosenCommand(const std::vector<std::string>& arguments);
// The command of a word; the session for a word that is none.
const Command& CommandNamed(std::string_view word);

// "wallnote CONFIG-FILE" and the command's words, as the usage shows it.
std::string UsageLine(const Command& command);
// The refusal of a word on the command line (`quoted` as the sysop is to see it).
std::string WordDoesNotBelong(std::string_view quoted, const Command& command);

// The text of --help.
std::string HelpText();

}  // namespace wall
