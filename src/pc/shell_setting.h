// WALLNOTE_SHELL: whether the sysop's Alt+D runs a shell, and which. On Linux the door cannot
// know who holds its terminal (a BBS may hand it a caller's pty and still call the session
// local), so no program runs unless the sysop has named one here.
//
//   unset or empty   no shell: Alt+D does nothing
//   on               the shell COMSPEC names, else the login shell (SHELL), else /bin/sh
//   /an/absolute/path  that program
//
// `on` may be written in any letter case. Pure: nothing here reads the environment.
#pragma once

#include <string>
#include <string_view>

namespace pc {

inline constexpr std::string_view kShellSettingName = "WALLNOTE_SHELL";

struct ShellSetting {
  enum class Kind { kNone, kShellOfComspec, kProgram };
  Kind kind = Kind::kNone;
  std::string program;  // kProgram: the path as given
  std::string failure;  // empty when the value is good; a junk value leaves kind kNone
  bool Ok() const { return failure.empty(); }
};

// Reads the setting's value; a value that is neither `on` nor an absolute path gives kNone
// and a one-line failure naming the setting and the values it takes.
ShellSetting ParseShellSetting(std::string_view value);

}  // namespace pc
