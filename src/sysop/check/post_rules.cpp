/*
 * Gives each list in kListSettings a section of its own in the report. CheckPostRules looks up the
 * list's path in the environment and CheckList does the rest: an empty path means the list is off,
 * a list that cannot be read becomes a problem, and otherwise each pattern is shown with the role
 * EntryRole finds for it.
 */
#include "sysop/check/post_rules.h"

#include <string>

#include "wall/pattern_list.h"
#include "wall/post_rules.h"

namespace wall::check {

namespace {

// What an entry does, as the sysop wrote it.
std::string EntryRole(const ListEntry& entry, ListKind kind) {
  // Comes before the kind is looked at, so an exception is called that in every list.
  if (entry.exception) return "exception";
  if (kind == ListKind::kWords) return entry.masks ? "mask" : "refuse";
  return kind == ListKind::kCallers ? "may not post" : "not imported";
}

void CheckList(Report& report, const ListSetting& list, const std::string& path, pc::Dos& dos) {
  report.Line("");
  std::string title = list.title;
  // Plain ASCII arithmetic, which needs a title that starts with a lower-case letter.
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  report.Line(title + " (" + list.setting + ")");
  if (path.empty()) {
    report.Line("  (not set: off)");
    return;
  }
  pc::PathState file;
  dos.Examine(path, file);
  report.Line("  file  " + PathShown(file));
  const ListReadResult read = ReadPatternList(dos, path, list.kind);
  if (read.problem != ListProblem::kNone) {
    report.Line("  (not taken)");
    report.Problem(std::string(list.setting) + " names " + PathShown(file) + ": " + ListProblemText(read) +
                   "; the door would end every session with this message");
    return;
  }
  if (read.list.entries.empty()) report.Line("  (no patterns: nothing is matched)");
  std::size_t shown = 0;
  for (const ListEntry& entry : read.list.entries) {
    // With 130 patterns the loop stops at 100 and says "30 more"; with exactly 100 it ends by
    // itself and says nothing.
    if (shown == kListLinesShown) {
      report.Line("  (and " + std::to_string(read.list.entries.size() - shown) + " more patterns)");
      break;
    }
    const std::string line = std::to_string(entry.line);
    const std::string role = EntryRole(entry, list.kind);
    report.Line("  line " + line + std::string(line.size() < 6 ? 6 - line.size() : 1, ' ') + role +
                std::string(role.size() < 13 ? 13 - role.size() : 1, ' ') + report.Quoted(entry.text));
    ++shown;
  }
}

}  // namespace

void CheckPostRules(Report& report, const pc::PcSettings& settings, pc::Dos& dos) {
  for (const ListSetting& list : kListSettings) CheckList(report, list, ListPath(settings.environment, list), dos);
}

}  // namespace wall::check
