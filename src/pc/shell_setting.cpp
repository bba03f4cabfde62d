#include "pc/shell_setting.h"

namespace pc {

namespace {
constexpr std::string_view kOnWord = "on";

bool SameWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != word[i]) return false;
  }
  return true;
}
}  // namespace

ShellSetting ParseShellSetting(std::string_view value) {
  ShellSetting setting;
  if (value.empty()) return setting;
  if (SameWord(value, kOnWord)) {
    setting.kind = ShellSetting::Kind::kShellOfComspec;
    return setting;
  }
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
