/*
 * Sorts the value by tests in order: empty, the word, a leading slash; whatever is left becomes a
 * failure text with kind still kNone.
 */
#include "pc/shell_setting.h"

#include "host/words.h"

namespace pc {

namespace {
constexpr std::string_view kOnWord = "on";
}  // namespace

ShellSetting ParseShellSetting(std::string_view value) {
  ShellSetting setting;
  if (value.empty()) return setting;
  if (host::SameWord(value, kOnWord)) {
    setting.kind = ShellSetting::Kind::kShellOfComspec;
    return setting;
  }
  // Only the first character is tested, so "/" alone is accepted; whether the path exists is not
  // checked here.
  if (value.front() == '/') {
    setting.kind = ShellSetting::Kind::kProgram;
    setting.program = std::string(value);
    return setting;
  }
  setting.failure = std::string(kShellSettingName) + " is \"" + std::string(value) +
                    "\": it is neither \"on\" (the shell COMSPEC or SHELL names) nor a program's absolute path "
                    "such as /bin/bash; unset or empty, Alt+D runs no shell";
  return setting;
}

}  // namespace pc
