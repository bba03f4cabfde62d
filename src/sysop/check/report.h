// The check's report as it is built, and the words it says paths and settings in.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/ascii.h"
#include "host/terminal/cp437.h"
#include "pc/dos.h"
#include "pc/pc.h"
#include "sysop/check/check.h"

namespace wall::check {

// The report as it is built: its lines, then the problems, each said once.
class Report {
 public:
  explicit Report(bool utf8) : utf8_(utf8) {}

  // Code page 437 text for the sysop's terminal: its glyphs in a UTF-8 locale, else the
  // bytes with control bytes as "?", which would act on the terminal.
  std::string Shown(std::string_view cp437) const { return host::Cp437ForTerminal(cp437, utf8_); }
  std::string Quoted(std::string_view cp437) const { return "\"" + Shown(cp437) + "\""; }

  void Line(const std::string& text) { text_ += text + "\n"; }
  void Problem(const std::string& text) {
    if (std::find(problems_.begin(), problems_.end(), text) == problems_.end()) problems_.push_back(text);
  }
  bool Clean() const { return problems_.empty(); }

  std::string Finish() {
    text_ += "\n";
    if (problems_.empty()) {
      text_ += "No problems found.\n";
    } else {
      text_ += std::to_string(problems_.size()) + (problems_.size() == 1 ? " problem" : " problems") + ":\n";
      for (const std::string& problem : problems_) text_ += "problem: " + problem + "\n";
    }
    // Host paths and settings are shown as they are, but no control byte of theirs reaches
    // the terminal.
    for (char& c : text_) {
      if (c != '\n' && host::ascii::IsControlByte(c)) c = host::ascii::kControlStandIn;
    }
    return text_;
  }

 private:
  bool utf8_;
  std::string text_;
  std::vector<std::string> problems_;
};

bool Contains(std::string_view text, std::string_view part);
// A path as the host has it, which a sysop can paste: no DOS backslashes, the case on disk.
std::string PathShown(const pc::PathState& state);
// The door's user, by name when the host gave it.
std::string DoorUser(const HostFacts& facts);
// What names the drop file's folder in force: WALLNOTE_DROP_DIR when it is set, else line 2.
std::string DropDirSource(const pc::PcSettings& settings);
// A door message with the DOS path of a file it names put as the host has it.
std::string WithHostPath(std::string message, std::string_view dos_path, const std::string& host_path);

}  // namespace wall::check
