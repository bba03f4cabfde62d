/*
 * The environment's settings are held against a table of checks, each a name or name prefix with a
 * function that returns a failure line or "". LinuxSettingChecks builds the table, and the caller
 * may add to it before passing it on. SettingFailures and UnknownSettingWarnings both look names
 * up with CheckOf, so a prefixed name is either checked by the first or reported by the second,
 * not both. Both return lines in name order, because the environment is a sorted map.
 */
#include "host/system/settings_check.h"

#include <cctype>
#include <span>

#include "host/line/line_settings.h"
#include "host/console/linux_console_socket.h"
#include "host/line/utf8_line.h"
#include "host/terminal/escaped_text.h"
#include "host/uart_kinds.h"
#include "host/words.h"

namespace host {

namespace {

constexpr std::string_view kWrapSettingName = "WALLNOTE_WRAP";
constexpr std::string_view kLogSettingName = "WALLNOTE_LOG";
constexpr std::string_view kConsoleSettingName = "WALLNOTE_CONSOLE";
constexpr std::string_view kComFamily = "WALLNOTE_COM";
constexpr std::string_view kDriveFamily = "WALLNOTE_DRIVE_";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Starts a failure line: WALLNOTE_WRAP is "x", or WALLNOTE_WRAP is empty, where a pair of bare
// quotes would be easy to overlook.
std::string Is(const std::string& name, std::string_view value) {
  return value.empty() ? name + " is empty" : name + " is " + Quoted(value);
}

// A setting of a few words, in any letter case.
SettingCheck WordCheck(std::string_view name, std::vector<std::string_view> known, std::string accepted) {
  // The lambda copies the list, but the views in it still point at the caller's text, so the words
  // must outlive the check, as string literals do.
  return {std::string(name), false,
          [known, accepted](const std::string& setting, std::string_view value) -> std::string {
            for (const std::string_view word : known) {
              if (SameWord(value, word)) return "";
            }
            return Is(setting, value) + ": it takes " + accepted;
          }};
}

// CheckOf has matched the prefix already, so substr cannot run past the name. WALLNOTE_COM3 leaves
// "3", passed on as port 3; WALLNOTE_COM and WALLNOTE_COM12 leave "" and "12", which the size test
// refuses before the digit is looked at.
std::string CheckCom(const std::string& name, std::string_view value) {
  const std::string_view number = std::string_view(name).substr(kComFamily.size());
  if (number.size() != 1 || number[0] < '1' || number[0] > '0' + kComPorts) {
    return name + " names no serial port: the settings are WALLNOTE_COM1 to WALLNOTE_COM4";
  }
  return ParseLineSetting(number[0] - '0', value).failure;
}

std::string CheckDrive(const std::string& name, std::string_view value) {
  const std::string_view letter = std::string_view(name).substr(kDriveFamily.size());
  // The cast matters: isalpha is undefined for a negative char, which a byte above 0x7F may be.
  if (letter.size() != 1 || std::isalpha(static_cast<unsigned char>(letter[0])) == 0) {
    return name + " names no drive: write WALLNOTE_DRIVE_ and one letter A-Z, as in WALLNOTE_DRIVE_D";
  }
  // Only the form is checked here; whether the folder exists is not looked at.
  if (value.empty() || value.front() != '/') {
    return Is(name, value) + ": it takes a host folder's full path, starting with /, such as /srv/bbs";
  }
  return "";
}

// Any path passes, as the file is not opened here.
std::string CheckLog(const std::string& name, std::string_view value) {
  if (!value.empty()) return "";
  return name + " is empty: it takes the path of the log file (unset it for no log)";
}

std::string CheckConsole(const std::string& name, std::string_view value) {
  if (value.empty()) return name + " is empty: it takes the path of a Unix socket (unset it for no console)";
  // Bytes are counted, not characters, so a path with UTF-8 letters reaches the limit sooner.
  if (value.size() > LongestUnixSocketPath()) {
    return Is(name, value) + ": it takes the path of a Unix socket, at most " +
           std::to_string(LongestUnixSocketPath()) + " bytes long";
  }
  return "";
}

// The first match wins. A family matches by prefix, so WALLNOTE_COM9 finds the COM check and is
// refused there instead of passing as an unknown name. The pointer is into `checks` and holds only
// while that vector is unchanged.
const SettingCheck* CheckOf(const std::string& name, const SettingChecks& checks) {
  for (const SettingCheck& check : checks) {
    if (check.family ? name.compare(0, check.name.size(), check.name) == 0 : name == check.name) return &check;
  }
  return nullptr;
}

// The words as a sentence lists them: "a, b or c".
std::string ListedWords(std::span<const std::string_view> words) {
  std::string listed;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // With three words, the second is preceded by ", " and the third, where i + 1 is 3, by " or ".
    if (i > 0) listed += i + 1 == words.size() ? " or " : ", ";
    listed += words[i];
  }
  return listed;
}

// A name shorter than the prefix simply compares unequal.
bool IsSettingName(const std::string& name) { return name.compare(0, kSettingPrefix.size(), kSettingPrefix) == 0; }

}  // namespace

SettingChecks LinuxSettingChecks() {
  SettingChecks checks = {
      {std::string(kComFamily), true, CheckCom},
      {std::string(kDriveFamily), true, CheckDrive},
      WordCheck(kCharsetSettingName, {"cp437", "utf8", "utf-8", "auto"}, "cp437, utf8 or auto"),
      WordCheck(kWrapSettingName, {"bbs", "vt", "auto"}, "bbs, vt or auto"),
  };
  for (int com_number = 1; com_number <= kComPorts; ++com_number) {
    // One exact name for each port, not a family, so these entries match no other number.
    checks.push_back(WordCheck(std::string(kUartSettingPrefix) + std::to_string(com_number),
                               {kUartKindWords.begin(), kUartKindWords.end()}, ListedWords(kUartKindWords)));
  }
  checks.push_back({std::string(kLogSettingName), false, CheckLog});
  checks.push_back({std::string(kConsoleSettingName), false, CheckConsole});
  return checks;
}

std::vector<std::string> SettingFailures(const std::map<std::string, std::string>& environment,
                                         const SettingChecks& checks) {
  std::vector<std::string> failures;
  for (const auto& [name, value] : environment) {
    if (!IsSettingName(name)) continue;
    const SettingCheck* check = CheckOf(name, checks);
    // Left to UnknownSettingWarnings.
    if (check == nullptr) continue;
    std::string failure = check->check(name, value);
    if (failure.empty()) continue;
    // The value as it is shown wherever the line quotes it whole; then whatever is left of it
    // (a part that a check quotes) written out too.
    std::string shown;
    // `from` is where the text not yet copied starts. For WALLNOTE_WRAP set to x the value is
    // found at 18, behind the opening quote; the text before it is escaped, the value is added as
    // ShownValue gives it, and `from` becomes 19. The closing quote and the rest follow after the
    // loop.
    std::size_t from = 0;
    // An empty value would be found at `from` again and again without moving on, hence the test
    // before find.
    for (std::size_t at; !value.empty() && (at = failure.find(value, from)) != std::string::npos; from = at + value.size()) {
      shown += EscapedText(failure.substr(from, at - from)) + ShownValue(value);
    }
    shown += EscapedText(std::string_view(failure).substr(from));
    failures.push_back(std::move(shown));
  }
  return failures;
}

std::vector<std::string> UnknownSettingWarnings(const std::map<std::string, std::string>& environment,
                                                const SettingChecks& checks) {
  std::vector<std::string> warnings;
  for (const auto& [name, value] : environment) {
    // A family name with a bad ending has a check, so it is not warned about here; SettingFailures
    // reports it.
    if (!IsSettingName(name) || CheckOf(name, checks) != nullptr) continue;
    warnings.push_back(ShownValue(name) + " is no setting of this door (see wallnote --help); it is ignored");
  }
  return warnings;
}

}  // namespace host
