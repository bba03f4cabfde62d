/*
 * Turns a command line into one row of a constant table and gives every row the same call shape.
 * ChosenCommand looks up each word with CommandNamed and keeps the row of lowest precedence; that
 * row's run function adapts the common parameters to the function that does the work, which leaves
 * its texts in CommandOutput and returns the exit code. Usage lines, help and refusals are built
 * from the same rows, so a changed row changes them too. The session must stay the first row,
 * because both lookups fall back on index 0.
 */
#include "sysop/commands.h"

#include <algorithm>
#include <utility>

#include "host/settings/setting_keys.h"
#include "sysop/export/export_command.h"
#include "sysop/export/wall_export.h"
#include "sysop/import.h"
#include "sysop/list.h"
#include "sysop/remove.h"
#include "sysop/status.h"
#include "sysop/wall_command.h"
#include "wall/program.h"
#include "wall/wall.h"

namespace wall {

namespace {

// Leaves out.output empty: a session hands back only an error line, a notice and its exit code.
// ExportAfterChange goes in as a function, so RunWallnote can have the export files rewritten
// without including the export code here.
int RunSession(host::Host& host, pc::PcSettings settings, const HostFacts&, CommandOutput& out) {
  return RunWallnote(host, std::move(settings), &out.error_line, &out.notice, ExportAfterChange);
}

// Unlike the wall commands, the import gets its settings without the word that chose it, so
// RunImport never meets that word among the arguments it reads.
int RunImportCommand(host::Host& host, pc::PcSettings settings, const HostFacts&, CommandOutput& out) {
  // A reference, so the erase below changes the settings that are passed on; it has to happen
  // before they are moved away.
  auto& words = settings.arguments;
  // The word must be in the list: find gives end() when it is absent, and erasing end() is
  // undefined. Only the first occurrence goes, so a word given twice stays once among the
  // arguments.
  words.erase(std::find(words.begin(), words.end(), kImportWord));
  return RunImport(host, std::move(settings), &out.error_line, &out.notice);
}

// Shared by the list, remove and export rows. The command word stays in settings.arguments,
// because nothing else passed on tells which of the three was chosen.
int RunOnTheWall(host::Host& host, pc::PcSettings settings, const HostFacts&, CommandOutput& out) {
  return RunWallCommand(host, std::move(settings), &out.output, &out.error_line, &out.notice);
}

// The one run function that uses the host facts; its row alone sets host_facts. RunCheck gets no
// place for an error line or a notice, so what it finds goes to standard output and into the exit
// code.
int RunCheckCommand(host::Host& host, pc::PcSettings settings, const HostFacts& facts, CommandOutput& out) {
  return RunCheck(host, settings, facts, out.output);
}

// Passes on all three outputs, as the wall commands do, and drops the facts.
int RunStatusCommand(host::Host& host, pc::PcSettings settings, const HostFacts&, CommandOutput& out) {
  return RunStatus(host, std::move(settings), &out.output, &out.error_line, &out.notice);
}

// As wide as kUsageIndent, seven characters, so the first usage line and the ones below it start
// in the same column. A change of one needs the same change of the other, and of the indent
// written out in kOptionsUsage.
constexpr std::string_view kUsageLead = "usage: ";
constexpr std::string_view kUsageIndent = "       ";
// UsageLine takes the name from here, but kOptionsUsage and the help texts spell it out
// themselves, so a new name has to be put in each.
constexpr std::string_view kProgram = "wallnote";
constexpr std::string_view kConfigFile = "CONFIG-FILE";

// The program's options without a configuration file, which the composition takes first.
constexpr std::string_view kOptionsUsage =
    "       wallnote --console PATH\n"
    "       wallnote --help | --version\n";

// Explains words that UsageLine shows or that belong to no command row. The text is fixed, so an
// argument added to a row of kCommands needs its explanation added here by hand.
constexpr std::string_view kParametersHelp =
    "  CONFIG-FILE     the door's configuration file: fifteen lines, or a settings file\n"
    "  /L              local logon: the sysop types the caller's name\n"
    "  IRQ             the serial port's interrupt line (0-15), in place of the drop file's\n"
    "  IBBS            InterBBS mode: share the wall with the systems in NODE.DAT\n"
    "  --node N        after a settings file: the node (1-99999), for [node N] and %N\n"
    "  --drop PATH     after a settings file: the drop file's folder, or the drop file\n"
    "                  itself, whose name then gives the BBS type\n"
    "  --settings-file after a fifteen-line configuration file: print a settings file\n"
    "                  that stands for it and the WALLNOTE_ settings in force, and end\n";

// The settings file's rule and keys; the keys come from the door's own list.
constexpr std::string_view kSettingsFileHelp =
    "\n"
    "The configuration file is a settings file (INI: [wallnote] for every node, [node N]\n"
    "for one, ; comments) when the first word from its line 5 on is not a whole number;\n"
    "else it is the fifteen-line configuration, read as always. A value on the command\n"
    "line wins over the environment (WALLNOTE_<KEY>), that over the file, that over the\n"
    "default. Its keys:\n";

// The exit codes told here are RunImport's own, since RunImportCommand returns its result
// unchanged; a new code there needs a change here.
constexpr std::string_view kImportHelp =
    "  --import        import the inbound InterBBS packets into the wall and end, without a\n"
    "                  caller or a screen (for the mail program to run after it received\n"
    "                  files); exit code 0 when done, 1 when the configuration file or\n"
    "                  NODE.DAT cannot be used, a run-time error's code otherwise\n";
// HelpText joins the commands' texts with nothing between them, so each must end in a line end of
// its own or the next would run on in the same line.
constexpr std::string_view kListHelp =
    "  --list          print the wall, oldest first, each post with its number\n";
constexpr std::string_view kRemoveHelp =
    "  --remove N ...  take those posts off the wall (numbers as --list shows them)\n";
// "These three" means list, remove and export. It reads rightly only while their rows stand next
// to each other in kCommands with export last, as the help follows the table's order.
constexpr std::string_view kExportHelp =
    "  --export FORMAT [PATH]  the wall as json, html (a web page) or ans (a logon\n"
    "                  bulletin), to PATH or to standard output\n"
    "                  These three need no caller or screen; exit code 0 when done, 1 when\n"
    "                  the configuration file cannot be opened or the command is refused\n"
    "                  (a number not on the wall, a wall that does not fit the mode, a\n"
    "                  PATH that is a link or read-only: nothing changed), a run-time\n"
    "                  error's code otherwise\n";
constexpr std::string_view kCheckHelp =
    "  --check         read the settings, the drop file, the folders, NODE.DAT (IBBS) and\n"
    "                  the WALLNOTE_ settings as a session would, change nothing, and print\n"
    "                  them with one line for each problem; exit code 0 when all is well,\n"
    "                  1 otherwise\n";
// Printed after the check's text, because the status row is the last in the table; the closing
// help follows it directly.
constexpr std::string_view kStatusHelp =
    "  --status        the InterBBS network as this system sees it, changing nothing: for\n"
    "                  each system of NODE.DAT the posts waiting for it (packets in the\n"
    "                  outbound, messages the mail program has not taken, the oldest's\n"
    "                  age) and the last post received from it (when, and its author);\n"
    "                  then what the import leaves in the inbound (links, FIFOs, names\n"
    "                  that are not packets); exit code 0 when done, 1 when the\n"
    "                  configuration file or NODE.DAT cannot be used\n";

// The options without a configuration file, and the settings of the Linux host.
constexpr std::string_view kClosingHelp =
    "  --console PATH  the sysop's console: attaches to the door whose WALLNOTE_CONSOLE is\n"
    "                  PATH, shows its screen and status line and sends it the sysop's keys\n"
    "                  (F6, F7, F9, F10, HOME, ...); Ctrl-] detaches, the door goes on\n"
    "  --version       print the version and end\n"
    "\n"
    "Settings of the Linux host, from the environment:\n"
    "  WALLNOTE_DRIVE_<letter>=FOLDER  the host folder that a DOS drive letter names;\n"
    "                                  C: is / unless WALLNOTE_DRIVE_C says otherwise\n"
    "  WALLNOTE_COM<n>=LINE            what stands behind serial port COM<n> (1-4);\n"
    "                                  unset, the serial device /dev/ttyS<n-1>:\n"
    "      stdio             the caller on standard input and output; the sysop's\n"
    "                        screen is then kept in memory, not shown on the\n"
    "                        terminal (see WALLNOTE_CONSOLE)\n"
    "      fd:N              a connected socket on descriptor N, in telnet\n"
    "      fd:N:raw          the same socket with no telnet\n"
    "      tcp:ADDRESS:PORT  listen there and wait for one caller, then as fd:N\n"
    "                        (IPv6 in brackets: tcp:[::1]:2323; port 0: any free port)\n"
    "      connect:ADDRESS:PORT  connect to a port the BBS listens on (ENiGMA's\n"
    "                        socket doors), then as fd:N; :raw after it: no telnet\n"
    "      /dev/...          a serial device: raw 8N1, RTS/CTS, the port's speed\n"
    "                                  A DOOR32.SYS telnet caller is on COM1: unset, its\n"
    "                                  socket handle, or stdio when the handle is none;\n"
    "                                  a comm type 0 caller with a speed: unset, stdio\n"
    "  WALLNOTE_CHARSET=cp437|utf8|auto  the caller's character set (default auto:\n"
    "                                  utf8 for a stdio caller in a UTF-8 locale, else\n"
    "                                  the terminal is asked; no answer is cp437)\n"
    "  WALLNOTE_WRAP=bbs|vt|auto       how the caller's terminal wraps at column 80:\n"
    "                                  bbs at once; vt for xterm, PuTTY and their kin;\n"
    "                                  auto (default) asks the terminal at the start,\n"
    "                                  no answer is bbs\n"
    "  WALLNOTE_UART<n>=8250|16450|16550a  the UART on the card of serial port COM<n>\n"
    "                                  (1-4; default 16550a, with its FIFOs on); the\n"
    "                                  caller and the sysop see the same on each\n"
    "  WALLNOTE_LOG=PATH               append one line per event to this log file\n"
    "  WALLNOTE_DROP_DIR=FOLDER        the drop file's folder, in place of line 2 of\n"
    "                                  the configuration (one configuration, every node)\n"
    "  WALLNOTE_EXPORT=PATH[:PATH...]  files rewritten after each change of the wall,\n"
    "                                  each in the format of its extension (.json,\n"
    "                                  .html or .htm, .ans)\n"
    "  WALLNOTE_CONSOLE=PATH           listen for the sysop's console on a Unix socket\n"
    "                                  at PATH (mode 0600: the door's user and root),\n"
    "                                  for wallnote --console PATH; unset, none\n"
    "  WALLNOTE_SHELL=on|/PATH         the shell of the sysop's Alt+D: on for COMSPEC,\n"
    "                                  else SHELL, else /bin/sh; or that program. Unset\n"
    "                                  or empty, Alt+D runs nothing: on Linux the door\n"
    "                                  cannot know who holds its terminal (a BBS may give\n"
    "                                  it a caller's pty), so turn it on only where that\n"
    "                                  is the sysop\n"
    "\n"
    "A local session (/L, or a drop file with speed 0) draws on the door's own terminal\n"
    "whatever WALLNOTE_COM<n> says; with no terminal and no console it ends at once with\n"
    "exit code 66 and one line on standard error.\n"
    "\n"
    "A setting with a value the door does not take ends it before the session, with one\n"
    "line on standard error and exit code 78.\n";

// The session comes first; checking the settings before it runs would refuse what the check
// is there to tell of, so the check alone runs whatever they say.
constexpr Command kCommands[] = {
    {"", "[/L | IRQ]", ModeWord::kOptional, false, 9, true, true, false, "", RunSession},
    {kImportWord, "", ModeWord::kImplied, false, 4, true, false, false, kImportHelp, RunImportCommand},
    {kListWord, "", ModeWord::kOptional, false, 2, true, false, false, kListHelp, RunOnTheWall},
    {kRemoveWord, "N [N ...]", ModeWord::kOptional, false, 2, true, false, false, kRemoveHelp, RunOnTheWall},
    {kExportWord, "json|html|ans [PATH]", ModeWord::kOptional, false, 2, true, false, false, kExportHelp, RunOnTheWall},
    {kCheckWord, "", ModeWord::kOptional, true, 1, false, false, true, kCheckHelp, RunCheckCommand},
    {kStatusWord, "", ModeWord::kImplied, true, 3, true, false, false, kStatusHelp, RunStatusCommand},
};

}  // namespace

// The span points into a constant with static storage, so it and references to its rows stay valid
// for the whole run.
std::span<const Command> Commands() { return kCommands; }

// Needs an exact match, upper and lower case included. An unknown word and an empty one both give
// the session, so a caller cannot tell from the result alone that a word was no command.
const Command& CommandNamed(std::string_view word) {
  for (const Command& command : kCommands) {
    // The session's own word is empty; the first test keeps an empty argument from being matched
    // as if it were a command word.
    if (!command.word.empty() && command.word == word) return command;
  }
  return kCommands[0];
}

// Takes the row of lowest precedence wherever its word stands. With CONFIG --import --check it
// starts at the session's 9, goes to the import's 4 and ends at the check's 1; with the two words
// swapped the check is found first and the 4 no longer displaces it.
const Command& ChosenCommand(const std::vector<std::string>& arguments) {
  const Command* chosen = &kCommands[0];
  // Starts at 1 because the first argument is the configuration file, which is not taken for a
  // command even if its name looks like one. With an empty list or the file alone the loop does
  // not run and the session is chosen.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // A word that is no command, such as an IRQ number, comes back as the session, whose 9 is the
    // highest precedence, so it never displaces a choice.
    const Command& command = CommandNamed(arguments[i]);
    // Strictly lower, so between equals the first on the line wins: the list, remove and export
    // rows all have 2, and --list before --export gives the list.
    if (command.precedence < chosen->precedence) chosen = &command;
  }
  return *chosen;
}

// The session's row gives "wallnote CONFIG-FILE [/L | IRQ] [IBBS]", the remove row "wallnote
// CONFIG-FILE --remove N [N ...] [IBBS]".
std::string UsageLine(const Command& command) {
  std::string line = std::string(kProgram) + " " + std::string(kConfigFile);
  for (const std::string_view word : {command.word, command.arguments}) {
    // The session has no word and several commands have no arguments; skipping the empty ones
    // avoids double spaces and a space at the end.
    if (!word.empty()) line += " " + std::string(word);
  }
  // Only kOptional shows the mode word. A kImplied command such as the import accepts it too, but
  // as it changes nothing there the usage leaves it out.
  if (command.mode_word == ModeWord::kOptional) line += " [" + std::string(kInterBbsWord) + "]";
  return line;
}

// Puts `quoted` in as it stands, so the caller has to add the quotation marks and make the word
// fit to print.
std::string WordDoesNotBelong(std::string_view quoted, const Command& command) {
  std::string refusal = "the word " + std::string(quoted) + " does not belong with " + std::string(command.word);
  // Set for the check and the status, the rows whose usage shows no arguments and whose refusal
  // can therefore name the one word they take.
  if (command.takes_mode_word_only) refusal += ", which takes " + std::string(kInterBbsWord) + " only";
  return refusal;
}

// Goes through the table twice, first for the usage lines and then for the explanations, with the
// texts that belong to no command between and after them.
std::string HelpText() {
  std::string text;
  for (const Command& command : kCommands) {
    // The text is empty only on the first pass, so the first row gets the "usage: " lead and the
    // others the indent.
    text += std::string(text.empty() ? kUsageLead : kUsageIndent) + UsageLine(command) + "\n";
  }
  // The extra line end makes the blank line between the usage and the parameters.
  text += std::string(kOptionsUsage) + "\n" + std::string(kParametersHelp);
  for (const Command& command : kCommands) text += std::string(command.help);
  text += std::string(kClosingHelp);
  // Has to come last, with the key table right behind it, because kSettingsFileHelp ends in "Its
  // keys:".
  text += std::string(kSettingsFileHelp) + host::settings::KeyTableForHelp();
  return text;
}

}  // namespace wall
